// Captions, labels and chips read as they are written; only the few texts
// meant to stand in capital letters (the compare summary's captions, figure
// labels and priority chip, the step comparison's caption, the reasoning
// graph's captions, labels and inspector rows, the step cards' chips) are
// shown so. What is read here is `innerText`, which is what the window shows.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import {
  appFixture, clickText, closeSession, openApp, screenshot, setWindowSize, updateReply, waitFor, waitForText,
} from "./harness.mjs";
import {
  clickContaining, openInWorkspace, openOnHub, openTab, saveRun, traceStep,
} from "./runDetailHelpers.mjs";

const fixture = appFixture();

// The shown text of every element matching `selector`, trimmed.
function shown(client, selector) {
  return client.executeScript(
    "return [...document.querySelectorAll(arguments[0])].map((n) => n.innerText.trim());",
    [selector],
  );
}

async function shownOne(client, selector) {
  const [text] = await shown(client, selector);
  return text;
}

describe("start-up texts", () => {
  let client;
  before(async () => {
    fixture.backend.route("GET /update-check", () =>
      updateReply({ updateAvailable: true, latestVersion: "0.3.0", releaseNotes: "Faster imports." }));
    client = await openApp(fixture.driver, { acceptAgreement: false });
  });
  after(async () => {
    await closeSession(client);
    fixture.backend.reset();
  });

  it("shows the agreement's caption and the update banner's caption as written", async () => {
    await waitForText(client, "I Agree and Continue");
    assert.equal(await shownOne(client, ".agreement .dialog-caption"), "Legal");
    assert.equal(await shownOne(client, ".banner-caption"), "Update Available");
    await screenshot(client, "texts-agreement");
    await clickText(client, "I Agree and Continue");
    await waitFor(client, "!document.querySelector('.agreement')");
  });

  it("shows the hub's caption as written", async () => {
    await waitForText(client, "Recent Runs");
    assert.equal(await shownOne(client, ".hub .caption"), "Agent workspace");
    await screenshot(client, "texts-hub");
  });
});

describe("run-detail texts", () => {
  let client;
  let primary;
  let compared;
  before(async () => {
    client = await openOnHub(fixture.driver);
    const steps = (extra = {}) => [
      traceStep(1, "search", { duration_ms: 300 }),
      traceStep(2, "llm", { duration_ms: 2500 }),
      traceStep(3, "parse", { duration_ms: 400, ...extra }),
    ];
    primary = await saveRun(client, {
      title: "Parser regression",
      status: "failed",
      steps: steps({ status: "failed", error_message: "Response parsing failed: invalid JSON format" }),
    });
    compared = await saveRun(client, { title: "Parser baseline", status: "completed", steps: steps() });
  });
  after(() => closeSession(client));

  it("writes the summary's captions and the outcome chip as the run detail names them", async () => {
    await clickContaining(client, ".hub-way", "Sample Runs");
    await clickContaining(client, ".sample-entry", "Tool Timeout");
    await clickText(client, "Open in full analysis");
    await waitForText(client, "Demo run");
    await waitFor(client, "!document.querySelector('.diagnosis-card h3')?.innerText.includes('Healthy run')");
    assert.deepEqual(await shown(client, ".summary-panel .figure-card .caption"), [
      "Trace Duration", "Wall Time", "Tokens", "Cost", "Steps",
    ]);
    assert.equal(await shownOne(client, ".diagnosis-card .caption"), "Primary diagnosis");
    assert.equal(await shownOne(client, ".outcome-banner .chip"), "Failed");
    assert.deepEqual(await shown(client, ".outcome-banner .caption"), ["Outcome", "Primary phase"]);
    assert.equal(await shownOne(client, ".feedback-panel .caption"), "Feedback");
    await screenshot(client, "texts-run-summary");
    await setWindowSize(client, 1600, 1000);
    await screenshot(client, "texts-run-summary-wide");
    await setWindowSize(client, 800, 600);
  });

  it("writes the step cards' captions as written and their chips in capitals", async () => {
    await openInWorkspace(client, primary.id);
    await openTab(client, "Step Details");
    await clickContaining(client, ".step-card-head", "Step 2");
    await waitForText(client, "Copy Input");
    const card = ".step-card:has(.step-card-body)";
    assert.deepEqual(await shown(client, `${card} .caption`), ["Input", "Output", "Metadata"]);
    assert.deepEqual(await shown(client, `${card} .step-card-head .chip`), ["SLOW", "SUCCESS"]);
    await client.executeScript("document.querySelector(arguments[0]).scrollIntoView({ block: 'start' });", [card]);
    await screenshot(client, "texts-step-details");
  });

  it("writes the reasoning graph's captions, labels and inspector rows in capitals, its status chip as stored", async () => {
    await openTab(client, "Reasoning Graph");
    await waitForText(client, "Decision and evidence flow");
    assert.equal(await shownOne(client, ".graph-header .caption"), "REASONING GRAPH");
    assert.deepEqual(await shown(client, ".graph-figure .caption"), ["STEPS", "WARNINGS", "FAILURES"]);
    assert.equal(await shownOne(client, ".inspector > .caption"), "INSPECT STEP");
    assert.deepEqual(await shown(client, ".inspector dt"), ["DURATION", "STEP TYPE", "STATUS DETAIL", "REASONING SIGNALS"]);
    const statusChip = await shownOne(client, ".inspector .row .chip:nth-of-type(2)");
    assert.equal(statusChip, statusChip.toLowerCase());
    await client.executeScript("document.querySelector('.inspector').scrollIntoView({ block: 'start' });", []);
    await screenshot(client, "texts-reasoning-inspector");
  });

  it("keeps the compare summary's captions, figure labels and priority chip in capitals, the rest as written", async () => {
    await openInWorkspace(client, primary.id, compared.id);
    await waitForText(client, "First clear difference at step", { selector: ".divergence-card" });
    assert.deepEqual(await shown(client, ".run-header .run-box .caption"), ["Primary run", "Compared run"]);
    assert.equal(await shownOne(client, ".divergence-card .caption"), "COMPARE SUMMARY");
    assert.deepEqual(await shown(client, ".compare-summary .two-columns .caption"), ["PRIMARY RUN", "COMPARED RUN"]);
    assert.deepEqual(await shown(client, ".compare-figure .caption"), [
      "TRACE DURATION", "WALL TIME", "MISSING STEPS", "TYPE MISMATCHES", "STATUS MISMATCHES",
    ]);
    assert.deepEqual(await shown(client, ".compare-figure:first-child .faint"), ["Primary", "Compared"]);
    await screenshot(client, "texts-compare-summary");
    await setWindowSize(client, 1600, 1000);
    await screenshot(client, "texts-compare-summary-wide");
    await setWindowSize(client, 800, 600);
    await openTab(client, "Step Comparison");
    await waitForText(client, "Follow both runs step by step");
    assert.equal(await shownOne(client, ".step-comparison .caption"), "STEP COMPARISON");
    await screenshot(client, "texts-step-comparison");
  });
});
