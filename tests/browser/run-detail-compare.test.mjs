// Two stored runs side by side, and a run that is still "running".
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import {
  appFixture, clickText, closeSession, pageText, screenshot, waitFor, waitForText,
} from "./harness.mjs";
import {
  clickContaining, holdCommand, openInWorkspace, openOnHub, openTab, releaseCommand, saveRun, screenshotAtBothSizes,
  setStoredStatus, textOf, traceStep, waitUntilInView,
} from "./runDetailHelpers.mjs";

const fixture = appFixture();

describe("two runs compared", () => {
  let client;
  let primary;
  let compared;
  before(async () => {
    client = await openOnHub(fixture.driver);
    const shared = (extra = {}) => [
      traceStep(1, "search", { duration_ms: 300 }),
      traceStep(2, "llm", { duration_ms: 900 }),
      traceStep(3, "parse", { duration_ms: 400, ...extra }),
    ];
    const failing = shared({ status: "failed", error_message: "Response parsing failed: invalid JSON format" });
    failing.push(traceStep(4, "output", { duration_ms: undefined }));
    primary = await saveRun(client, { title: "Parser regression", status: "failed", steps: failing });
    compared = await saveRun(client, { title: "Parser baseline", status: "completed", steps: shared() });
  });
  after(() => closeSession(client));

  it("shows the diagnosis and the comparison on their way until their replies arrive", async () => {
    await holdCommand(client, "analyze_run");
    await holdCommand(client, "analyze_compare");
    await openInWorkspace(client, primary.id, compared.id);
    await waitForText(client, "Loading comparison...", { selector: ".divergence-card" });
    const summary = await textOf(client, ".compare-summary");
    assert.doesNotMatch(summary, /Healthy run|No primary issue detected|What changed between the runs|side-by-side/);
    assert.match(await textOf(client, "[aria-label='Primary run']"), /FAILED\s*Loading diagnosis\.\.\./);
    assert.match(await textOf(client, "[aria-label='Compared run']"), /COMPLETED\s*Loading diagnosis\.\.\./);
    assert.match(summary, /TRACE DURATION\s*Primary\s*1600 ms/);
    await screenshotAtBothSizes(client, "run-detail-compare-loading");

    // Each block waits for its own reply.
    assert.ok((await releaseCommand(client, "analyze_run")) >= 1);
    await waitFor(client, "!document.querySelector(\"[aria-label='Primary run']\").innerText.includes('Loading')");
    assert.match(await textOf(client, ".divergence-card"), /Loading comparison\.\.\./);
    assert.ok((await releaseCommand(client, "analyze_compare")) >= 1);
    await waitForText(client, "First clear difference at step 2", { selector: ".divergence-card" });
    assert.doesNotMatch(await textOf(client, ".compare-summary"), /Loading/);
    await clickText(client, "Back");
    await waitFor(client, "document.querySelector('.run-detail') === null");
  });

  it("opens on the compare summary with the divergence and the recommendation", async () => {
    await openInWorkspace(client, primary.id, compared.id);
    await waitForText(client, "Compare Runs");
    const header = await textOf(client, ".run-header");
    assert.match(header, new RegExp(`Run #${primary.id}[\\s\\S]*Comparing with Run #${compared.id}`));
    assert.match(header, /Primary run[\s\S]*Parser regression[\s\S]*Compared run[\s\S]*Parser baseline/);
    assert.deepEqual(
      await client.executeScript("return [...document.querySelectorAll('[role=tab]')].map((t) => t.innerText);", []),
      ["Compare Summary", "Step Comparison"],
    );
    // The engine's comparison names where the runs diverge (its own count
    // of aligned steps, from 0).
    await waitForText(client, "First clear difference at step 2", { selector: ".divergence-card" });
    await waitForText(client, "Compare recommendation", { selector: ".compare-summary" });
    const summary = await textOf(client, ".compare-summary");
    assert.match(summary, /FAILED[\s\S]*COMPLETED/);
    assert.match(summary, /TRACE DURATION\s*Primary\s*1600 ms\s*Compared\s*1600 ms/);
    assert.match(summary, /MISSING STEPS\s*Primary\s*1\s*Compared\s*1/);
    assert.match(summary, /TYPE MISMATCHES\s*Primary\s*0\s*Compared\s*0/);
    assert.match(summary, /STATUS MISMATCHES\s*Primary\s*1\s*Compared\s*1/);
    assert.match(summary, /The primary run failed where the compared run succeeded on the same step type\./);
    assert.match(summary, /Recommended actions[\s\S]*What changed[\s\S]*Instrument next/);
    await screenshot(client, "run-detail-compare-summary");
  });

  it("lays the steps side by side, opened at the first clear difference", async () => {
    await openTab(client, "Step Comparison");
    await waitForText(client, "Follow both runs step by step");
    await waitFor(client, "document.querySelector('.pair-card-focused .pair-card-head')?.getAttribute('aria-expanded') === 'true'");
    // The pair the engine named is opened and marked, even where it matches.
    const focused = await textOf(client, ".pair-card-focused");
    assert.match(focused, /^\s*Step 2\s*Matched\s*First clear difference\s*Time delta 0 ms/);
    assert.match(await textOf(client, ".step-comparison"), /Difference: Outcome divergence: .* at step 2/);
    await waitUntilInView(client, ".pair-card-focused");
    await screenshot(client, "run-detail-step-comparison");

    await clickContaining(client, ".pair-card-head", "Step 3");
    await waitForText(client, "Same result", { selector: ".pair-card[data-step-index='3']" });
    const mismatch = await textOf(client, ".pair-card[data-step-index='3']");
    assert.match(mismatch, /Status mismatch[\s\S]*Primary FAILED -> Compared SUCCESS/);
    assert.match(mismatch, /Error: Response parsing failed: invalid JSON format/);
    assert.match(mismatch, /Same kind of step\s*Yes\s*Same result\s*No/);
    await client.executeScript("document.querySelector(\".pair-card[data-step-index='3']\").scrollIntoView();", []);
    await screenshot(client, "run-detail-step-comparison-mismatch");

    // A step only one run has; its duration is missing, so no bare unit.
    await clickContaining(client, ".pair-card-head", "Step 4");
    await waitForText(client, "Step not present", { selector: ".pair-card[data-step-index='4']" });
    const lone = await textOf(client, ".pair-card[data-step-index='4']");
    assert.match(lone, /Structure change[\s\S]*Time delta -[\s\S]*Primary SUCCESS -> Compared MISSING/);
    assert.match(lone, /Duration\s*-\s*Cost/);
    assert.doesNotMatch(lone, /^\s*ms$/m);
    // Nothing to compare a missing step with: neither fact says "Yes".
    const showListEnd = async () => {
      for (let i = 0; i < 2; i++) {
        await client.executeScript(
          `const list = document.querySelector('.step-comparison .virtual-list');
           list.scrollTop = list.scrollHeight;
           list.scrollIntoView({ block: 'end' });`,
          [],
        );
        await new Promise((r) => setTimeout(r, 100));
      }
    };
    assert.match(lone, /Same kind of step\s*-\s*Same result\s*-\s*Primary type\s*Output\s*Compared type\s*-/);
    await screenshotAtBothSizes(client, "run-detail-step-comparison-missing", showListEnd);

    // Runs compared from the runs list lead back to it.
    await clickText(client, "Back");
    await waitFor(client, "document.querySelector('.workspace')?.dataset.view === 'runs'");
  });
});

// The `analyze_compare` reply the run-detail view holds, read from its
// hooks (an expression for `waitFor`): null until the reply has arrived.
describe("two runs that do not diverge", () => {
  let client;
  let primary;
  let compared;
  before(async () => {
    client = await openOnHub(fixture.driver);
    // The same step types and statuses in the same order and the same run
    // status; only the time spent differs.
    const steps = (durations) => durations.map((duration_ms, i) =>
      traceStep(i + 1, ["search", "llm", "output"][i], { duration_ms }));
    primary = await saveRun(client, { title: "Nightly answer", steps: steps([300, 900, 200]) });
    compared = await saveRun(client, { title: "Nightly answer, slower model", steps: steps([300, 1400, 200]) });
  });
  after(() => closeSession(client));

  it("asks what changed between the runs once the comparison has answered", async () => {
    // Held, so that what follows reads the page after the reply, not the
    // defaults it shows before one.
    await holdCommand(client, "analyze_compare");
    await openInWorkspace(client, primary.id, compared.id);
    await waitForText(client, "Loading comparison...", { selector: ".divergence-card" });
    assert.ok((await releaseCommand(client, "analyze_compare")) >= 1);
    await waitFor(client, "!document.querySelector('.divergence-card').innerText.includes('Loading')");
    // The engine finds no divergence: the reply holds no difference,
    // diagnosis or recommendation, only the time the compared run spent more.
    await waitForText(client, "What changed between the runs", { selector: ".divergence-card" });
    assert.doesNotMatch(await textOf(client, ".compare-summary"), /No major divergence detected/);
    const divergence = await textOf(client, ".divergence-card");
    assert.match(divergence, /Use the side-by-side step view below to see where the two runs started behaving differently\./);
    assert.doesNotMatch(divergence, /First clear difference/);
    const summary = await textOf(client, ".compare-summary");
    assert.match(summary, /TRACE DURATION\s*Primary\s*1400 ms\s*Compared\s*1900 ms/i);
    assert.match(summary, /TYPE MISMATCHES\s*Primary\s*0\s*Compared\s*0/i);
    assert.match(summary, /STATUS MISMATCHES\s*Primary\s*0\s*Compared\s*0/i);
    assert.doesNotMatch(summary, /Compare recommendation/i);
    await screenshot(client, "run-detail-compare-aligned");
  });
});

describe("a running run", () => {
  let client;
  let run;
  before(async () => {
    client = await openOnHub(fixture.driver);
    run = await saveRun(client, {
      title: "Still running",
      status: "running",
      steps: [traceStep(1, "search"), traceStep(2, "llm", { status: "running" })],
    });
  });
  after(() => closeSession(client));

  it("reloads every two seconds until the run is no longer running", async () => {
    await openInWorkspace(client, run.id);
    await waitForText(client, "Status: Running");
    await screenshot(client, "run-detail-running");
    setStoredStatus(fixture.driver, run.id, "completed");
    await waitForText(client, "Status: Completed", { timeoutMs: 8000 });
    await screenshot(client, "run-detail-running-done");

    // The poll that saw the run done was the last one.
    setStoredStatus(fixture.driver, run.id, "running");
    await new Promise((r) => setTimeout(r, 5000));
    assert.match(await pageText(client), /Status: Completed/);
  });

  it("reloads on Refresh through the loading screen", async () => {
    await clickText(client, "Refresh");
    await waitForText(client, "Status: Running");
  });
});
