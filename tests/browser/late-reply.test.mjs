// Replies that reach the page long after their call, while the page has sent
// nothing else: a held command released after the quiet, a backend that takes
// its time over a rating and over everything asked at start-up. The page
// gets each reply and the window lives on.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import {
  acceptAgreementIfShown, appFixture, closeSession, hostLog, invoke, openApp, screenshot, startAppDriver,
  startBackend, updateReply, waitFor, waitForText,
} from "./harness.mjs";
import { openInWorkspace, saveRun, textOf, traceStep } from "./runDetailHelpers.mjs";
import { openStoredRun, press, saveFailingRun, storedRatings } from "./ratingAndExport.mjs";

// The web engine lets a page's script context go 10 s after its last use
// (a page message, or a reply sent).
const quietMs = 13_000;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function heldCalls(client, command) {
  const reply = await invoke(client, "test_host_held", { command });
  if (reply.error) throw new Error(reply.error);
  return reply.ok;
}

async function waitUntilHeld(client, command, count) {
  const deadline = Date.now() + 20_000;
  while ((await heldCalls(client, command)) < count) {
    if (Date.now() > deadline) throw new Error(`the page never called ${command} ${count} times`);
    await sleep(50);
  }
}

// Hands the held calls of `command` to the dispatcher: one page call.
async function release(client, command) {
  const reply = await invoke(client, "test_host_release", { command });
  if (reply.error) throw new Error(reply.error);
  return reply.ok;
}

describe("a held call released after the page has been quiet", () => {
  const fixture = appFixture({ open: true });
  let client;
  let primary;
  let compared;
  before(async () => {
    client = fixture.client;
    await waitForText(client, "Recent Runs");
    // Steps with raw texts of some size, so the replies are more than a few
    // bytes long.
    const long = (n) => ({ text: `${"evidence ".repeat(400)}${n}` });
    const steps = (failing) =>
      Array.from({ length: 40 }, (_, i) =>
        traceStep(i, i % 3 === 0 ? "search" : i % 3 === 1 ? "llm" : "parse", {
          raw_input: long(i),
          raw_output: long(i + 1),
          ...(failing && i === 2
            ? { status: "failed", error_message: "Response parsing failed: invalid JSON format" }
            : {}),
        }),
      );
    primary = await saveRun(client, { title: "Parser regression", status: "failed", steps: steps(true) });
    compared = await saveRun(client, { title: "Parser baseline", status: "completed", steps: steps(false) });
  });

  // One round: both analyses held while the compare view waits, the quiet,
  // then the release. With `reload`, a page that called them first is
  // reloaded away while its calls are held.
  async function lateRound(name, { reload }) {
    const { pid } = await hostLog(client);
    await invoke(client, "test_host_hold", { command: "analyze_run" });
    await invoke(client, "test_host_hold", { command: "analyze_compare" });
    if (reload) {
      await openInWorkspace(client, primary.id, compared.id);
      await waitUntilHeld(client, "analyze_compare", 1);
      await client.refresh();
      await waitFor(client, "document.querySelector('.workspace') !== null");
    }
    await openInWorkspace(client, primary.id, compared.id);
    await waitForText(client, "Loading comparison...", { selector: ".divergence-card" });
    const calls = reload ? 2 : 1;
    await waitUntilHeld(client, "analyze_run", calls);
    await waitUntilHeld(client, "analyze_compare", calls);

    await sleep(quietMs);

    assert.ok((await release(client, "analyze_run")) >= calls);
    assert.equal(await release(client, "analyze_compare"), calls);
    await waitForText(client, "First clear difference at step 2", { selector: ".divergence-card", timeoutMs: 30_000 });
    await waitFor(client, "!document.querySelector(\"[aria-label='Primary run']\").innerText.includes('Loading')");
    assert.doesNotMatch(await textOf(client, ".compare-summary"), /Loading/);
    // The window goes on answering and drawing.
    for (let i = 0; i < 3; i += 1) assert.equal((await invoke(client, "list_runs")).ok.length, 2);
    await screenshot(client, name);
    assert.equal((await hostLog(client)).pid, pid);
    await client.refresh();
    await waitFor(client, "document.querySelector('.workspace') !== null");
  }

  it("reaches the page, round 1", () => lateRound("late-reply-1", { reload: false }));
  it("reaches the page after a reload while it was held, round 2", () => lateRound("late-reply-2", { reload: true }));
  it("reaches the page, round 3", () => lateRound("late-reply-3", { reload: false }));
  it("reaches the page after a reload while it was held, round 4", () => lateRound("late-reply-4", { reload: true }));

  it("reaches the page for each of many calls held through the quiet", async () => {
    const { pid } = await hostLog(client);
    await invoke(client, "test_host_hold", { command: "get_run_detail" });
    await client.executeScript(
      `window.__lateSteps = [];
       for (let i = 0; i < 10; i += 1) {
         window.__quorvelShell.invoke("get_run_detail", { runId: arguments[0] }).then(
           (detail) => window.__lateSteps.push(detail.steps.length),
           (error) => window.__lateSteps.push(String(error)));
       }`,
      [primary.id],
    );
    await waitUntilHeld(client, "get_run_detail", 10);

    await sleep(quietMs);

    assert.equal(await release(client, "get_run_detail"), 10);
    await waitFor(client, "window.__lateSteps.length === 10", 30_000);
    assert.deepEqual(await client.executeScript("return window.__lateSteps;", []), Array(10).fill(40));
    for (let i = 0; i < 3; i += 1) assert.equal((await invoke(client, "list_runs")).ok.length, 2);
    assert.equal((await hostLog(client)).pid, pid);
  });
});

describe("a backend that answers a rating late", () => {
  const fixture = appFixture({ open: true });
  let client;
  before(async () => {
    client = fixture.client;
    await saveFailingRun(client, "Slow backend rating");
    await openStoredRun(client, "Slow backend rating");
    await waitForText(client, "Timeout or stalled execution");
  });

  it("shows the rating as submitted once the backend answers after 15 s", async () => {
    const { pid } = await hostLog(client);
    fixture.backend.route("POST /submit-feedback", () => ({ delayMs: 15_000, json: { ok: true, message: null } }));
    await press(client, "Leave feedback");
    await press(client, "Diagnosis was correct");
    await press(client, "No, send feedback");
    await waitFor(client, "document.querySelector('.feedback-panel button[disabled]') !== null");
    await waitForText(client, "Feedback submitted for this run", { timeoutMs: 40_000 });
    const sent = fixture.backend.requests.filter((r) => r.path === "/submit-feedback");
    assert.equal(sent.length, 1);
    assert.ok(Date.now() - sent[0].at >= 14_000);
    assert.equal((await storedRatings(client)).length, 1);
    await screenshot(client, "late-reply-feedback");
    assert.equal((await hostLog(client)).pid, pid);
  });
});

describe("a backend that answers everything late at start-up", () => {
  let backend;
  let driver;
  let client;
  before(async () => {
    backend = await startBackend();
    const late = (json) => () => ({ delayMs: 15_000, json });
    backend.route("GET /update-check", late(updateReply().json));
    backend.route("GET /get-notifications", late({ items: [], message: null }));
    backend.route("POST /record-release-install", late({ ok: true, countedInstall: true, message: null }));
    driver = await startAppDriver({ backend });
  });
  after(async () => {
    await closeSession(client);
    driver?.stop();
    await backend?.close();
  });

  it("keeps the window while the agreement waits, and after", async () => {
    client = await openApp(driver, { acceptAgreement: false });
    const { pid } = await hostLog(client);
    // The page waits on the agreement. The update check and the install
    // count answer after 15 s of quiet; the notifications are asked for only
    // once the update check's reply has reached the page.
    await waitForText(client, "I Agree and Continue");
    await sleep(18_000);
    const asked = backend.paths();
    assert.ok(asked.includes("/update-check") && asked.includes("/record-release-install"));
    assert.ok(asked.includes("/get-notifications"));
    assert.equal((await hostLog(client)).pid, pid);
    await acceptAgreementIfShown(client);
    await waitForText(client, "Recent Runs");
    await screenshot(client, "late-reply-start-up");
    assert.equal((await hostLog(client)).pid, pid);
  });
});
