// Two stored runs side by side, and a run that is still "running".
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import {
  appFixture, clickText, closeSession, pageText, screenshot, waitFor, waitForText,
} from "./harness.mjs";
import {
  clickContaining, openInWorkspace, openOnHub, openTab, saveRun, setStoredStatus, textOf, traceStep, waitUntilInView,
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
    await screenshot(client, "run-detail-step-comparison-missing");

    // Runs compared from the runs list lead back to it.
    await clickText(client, "Back");
    await waitFor(client, "document.querySelector('.workspace')?.dataset.view === 'runs'");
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
