// One run in the real window: a sample run and stored runs, every tab of
// the single-run view, focus handed between tabs, filters, raw JSON, and
// trace texts shown as text only.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import {
  appFixture, clickText, closeSession, invoke, pageText, screenshot, setWindowSize, storeRun,
  waitFor, waitForText,
} from "./harness.mjs";
import {
  clickContaining, openInWorkspace, openOnHub, openRecentRun, openTab, saveRun, textOf, traceStep, waitUntilInView,
} from "./runDetailHelpers.mjs";

const fixture = appFixture();

// Clicks a graph node as a pointer would: the node is an SVG group, which
// the driver does not click itself.
function clickGraphNode(client, stepIndex) {
  return client.executeScript(
    `document.querySelector('.graph-node[data-step-index="' + arguments[0] + '"] .node-box')
       .dispatchEvent(new MouseEvent('click', { bubbles: true }));`,
    [stepIndex],
  );
}

// The figure cards in order as [caption, value].
function figureCards(client) {
  return client.executeScript(
    `return [...document.querySelectorAll('.summary-panel .figure-card')]
       .map((card) => [card.querySelector('.caption').innerText, card.querySelector('.figure-value').innerText]);`,
    [],
  );
}

describe("a sample run", () => {
  let client;
  before(async () => {
    client = await openOnHub(fixture.driver);
  });
  after(() => closeSession(client));

  it("lists the demo catalogue and opens Tool Timeout in full analysis", async () => {
    await clickContaining(client, ".hub-way", "Sample Runs");
    await waitForText(client, "Open in full analysis");
    assert.match(await textOf(client, ".sample-selected"), /Sample Run — Invalid JSON Parse Failure[\s\S]*1098/);
    await clickContaining(client, ".sample-entry", "Tool Timeout");
    await waitForText(client, "Sample Run — Tool Timeout", { selector: ".sample-selected" });
    await screenshot(client, "run-detail-sample-catalog");

    await clickText(client, "Open in full analysis");
    await waitForText(client, "Demo run");
    const text = await pageText(client);
    assert.match(text, /Status: Failed/);
    assert.match(text, /Run #9002/);
    assert.doesNotMatch(text, /\bRefresh\b|\bReplay\b/);
    assert.deepEqual(await figureCards(client), [
      ["Trace Duration", "6900 ms"],
      ["Wall Time", "6900 ms"],
      ["Tokens", "684"],
      ["Cost", "$0.006100"],
      ["Steps", "3"],
    ]);
  });

  it("shows the engine's diagnosis, the outcome and the suggested fix", async () => {
    // The diagnosis arrives from `analyze_run` after the first paint.
    await waitFor(client, "!document.querySelector('.diagnosis-card h3')?.innerText.includes('Healthy run')");
    const diagnosis = await textOf(client, ".diagnosis-card");
    assert.match(diagnosis, /Primary diagnosis/);
    assert.match(diagnosis, /High impact/);
    assert.match(diagnosis, /Related step: #2 • /);
    assert.match(await textOf(client, ".outcome-banner"), /Outcome[\s\S]*Primary phase/);
    assert.match(await textOf(client, ".suggested-fix"), /priority[\s\S]*Show/);
    await screenshot(client, "run-detail-sample-summary");

    await clickContaining(client, ".suggested-fix-head", "Show");
    await waitForText(client, "Recommended actions", { selector: ".suggested-fix" });
    await client.executeScript("document.querySelector('.suggested-fix').scrollIntoView();", []);
    await screenshot(client, "run-detail-sample-suggested-fix");
  });

  it("jumps from the related step to the phase timeline", async () => {
    await clickContaining(client, ".related-step .link-button", "#2");
    await waitForText(client, "Focused step: #2");
    assert.equal(
      await client.executeScript("return document.querySelector('[role=tab][aria-selected=true]').innerText;", []),
      "Phase Timeline",
    );
    await waitFor(client, "document.querySelector('.timeline-step-focused')?.dataset.stepIndex === '2'");
    await waitUntilInView(client, ".timeline-step-focused");
    assert.match(await textOf(client, ".phase-bar"), /#1 · Retrieve[\s\S]*#2 · Tool[\s\S]*#3 · Reason/);
    await screenshot(client, "run-detail-sample-timeline-focus");

    // The expansion of the suggested fix lives with the view.
    await openTab(client, "Summary");
    await waitForText(client, "Recommended actions", { selector: ".suggested-fix" });
  });

  it("returns to the catalogue with Parse Failure selected", async () => {
    await clickText(client, "Back");
    await waitForText(client, "Open in full analysis");
    assert.match(await textOf(client, ".sample-catalog [aria-pressed=true]"), /Parse Failure/);
  });
});

describe("a stored run", () => {
  let client;
  const hostile = '<img src=x onerror="window.__injected=1">';
  before(async () => {
    client = await openOnHub(fixture.driver);
    // Imported through the importer's catch-all adapter, with its warnings.
    await storeRun(
      client,
      { agent: "weather", items: [{ text: "look up weather" }, { text: "it rains" }] },
      { title: "Imported weather run" },
    );
    const steps = [];
    for (let i = 1; i <= 60; i++) {
      const type = ["search", "llm", "tool_call", "parse"][i % 4];
      steps.push(traceStep(i, type, { duration_ms: 100 + i * 10 }));
    }
    steps[2] = traceStep(3, "llm", { display_name: `<b>bold</b>`, summary: hostile, raw_output: hostile });
    steps[40] = traceStep(41, "tool_call", {
      status: "failed",
      duration_ms: 2400,
      error_message: "Tool timeout while calling the weather API",
      raw_output: "",
    });
    await saveRun(client, { title: "Sixty step run", status: "failed", summary: "A long run with one failure.", steps });
  });
  after(() => closeSession(client));

  it("shows how an imported run entered the store", async () => {
    await openRecentRun(client, "Imported weather run");
    const panel = await textOf(client, ".import-details");
    assert.match(panel, /^Best-effort import using generic_json\. Review raw JSON before trusting analysis\./);
    await clickText(client, "View import details", "summary");
    await waitForText(client, "Adapter: generic_json", { selector: ".import-details" });
    assert.match(await textOf(client, ".import-details"), /Support: Best Effort[\s\S]*Schema: generic_json/);
    assert.ok(await client.executeScript("return document.querySelectorAll('.import-warnings li').length > 0;", []));
    await screenshot(client, "run-detail-import-details");
  });

  it("draws every single-run tab", async () => {
    await openRecentRun(client, "Sixty step run");
    await waitForText(client, "Status: Failed");
    assert.match(await textOf(client, ".import-details"), /^Native schema import\.\s*View import details/);
    await screenshot(client, "run-detail-summary");

    await openTab(client, "Phase Timeline");
    await waitForText(client, "Timeline overview");
    assert.match(await pageText(client), /60 steps · Total timeline 2\d{4} ms/);
    await screenshot(client, "run-detail-timeline");

    await openTab(client, "Reasoning Graph");
    await waitForText(client, "Decision and evidence flow");
    await client.executeScript("document.querySelector('.graph-scroller').scrollIntoView({ block: 'end' });", []);
    await screenshot(client, "run-detail-reasoning");

    await openTab(client, "Step Details");
    await waitForText(client, "Execution Timeline");
    await screenshot(client, "run-detail-steps");
  });

  it("shows trace texts as text, in the graph too", async () => {
    await openTab(client, "Step Details");
    await clickContaining(client, ".step-card-head", "Step 3: Llm");
    await waitForText(client, hostile, { selector: ".step-card-body" });
    await openTab(client, "Reasoning Graph");
    await waitFor(client, "document.querySelector('.graph-node[data-step-index=\"3\"]') !== null");
    const titles = await client.executeScript(
      "return document.querySelector('.graph-node[data-step-index=\"3\"] .node-title').textContent;",
      [],
    );
    assert.equal(titles, "3. <b>bold</b>");
    assert.equal(await client.executeScript("return document.querySelectorAll('.run-detail img, .run-detail b').length;", []), 0);
    assert.equal(await client.executeScript("return window.__injected ?? null;", []), null);
  });

  it("opens a graph node's step in Step Details, scrolled to and marked", async () => {
    await openTab(client, "Reasoning Graph");
    await client.executeScript(
      "const s = document.querySelector('.graph-scroller'); s.scrollLeft = 42 + 40 * 236 - 200; s.dispatchEvent(new Event('scroll'));",
      [],
    );
    await waitFor(client, "document.querySelector('.graph-node[data-step-index=\"41\"]')");
    await clickGraphNode(client, 41);
    await waitForText(client, "Tool timeout while calling the weather API", { selector: ".inspector" });
    assert.match(await textOf(client, ".inspector"), /Timeout signal/);
    await client.executeScript("document.querySelector('.inspector').scrollIntoView({ block: 'end' });", []);
    await screenshot(client, "run-detail-reasoning-inspector");

    await clickText(client, "Open in Step Details", "button");
    await waitForText(client, "Focused step: #41");
    await waitFor(client, "document.querySelector('.step-row-focused')?.dataset.stepIndex === '41'");
    await waitFor(client, "document.querySelector('.step-row-focused .step-card-head')?.getAttribute('aria-expanded') === 'true'");
    await waitUntilInView(client, ".step-row-focused .step-card-head");
    assert.match(await textOf(client, ".step-row-focused"), /no output[\s\S]*FAILED/i);
    await screenshot(client, "run-detail-steps-focused");

    // The same step stays focused on the timeline until focus is cleared.
    await openTab(client, "Phase Timeline");
    await waitForText(client, "Focused step: #41");
    await clickText(client, "Clear focus");
    await waitFor(client, "!document.body.innerText.includes('Focused step:')");
  });

  it("filters the step details by type without changing the trace share", async () => {
    await openTab(client, "Step Details");
    const before = await textOf(client, ".virtual-list-row");
    await clickText(client, "Parse", ".filter-chip");
    await waitFor(client, "[...document.querySelectorAll('.step-card-title')].every((t) => t.innerText.endsWith(': Parse'))");
    assert.equal(
      await client.executeScript("return document.querySelector('.filter-chip-active').innerText;", []),
      "Parse",
    );
    await client.executeScript("document.querySelector('.step-details .virtual-list').scrollTop = 0;", []);
    await waitFor(client, "document.querySelector('.virtual-list-row .step-card-title')?.innerText === 'Step 7: Parse'");
    const first = await textOf(client, ".virtual-list-row");
    assert.match(first, /Step 7: Parse[\s\S]*% trace/);
    assert.notEqual(first, before);
    await screenshot(client, "run-detail-steps-filtered");
    await clickText(client, "all", ".filter-chip");
  });

  it("recolours the timeline with its own threshold", async () => {
    await openTab(client, "Phase Timeline");
    const slowChips = () =>
      client.executeScript(
        "return [...document.querySelectorAll('.timeline-step .chip')].filter((c) => c.innerText === 'SLOW').length;",
        [],
      );
    assert.equal(await slowChips(), 0);
    const field = await waitFor(client, "document.querySelector('.number-field')");
    await client.elementClear(Object.values(field)[0]);
    await client.elementSendKeys(Object.values(field)[0], "300");
    await waitFor(client, "[...document.querySelectorAll('.timeline-step .chip')].some((c) => c.innerText === 'SLOW')");
    await screenshot(client, "run-detail-timeline-threshold");
    await clickText(client, "Reset");
    await waitFor(client, "document.querySelector('.number-field').value === '1200'");
    assert.equal(await slowChips(), 0);
  });

  it("shows and hides the raw JSON", async () => {
    await clickText(client, "Show Raw JSON");
    await waitForText(client, "Hide Raw JSON");
    await client.executeScript("document.querySelector('.raw-json').scrollIntoView();", []);
    const raw = await textOf(client, ".raw-json");
    assert.match(raw, /Raw JSON[\s\S]*Primary run[\s\S]*"run": \{/);
    await screenshot(client, "run-detail-raw-json");
    await clickText(client, "Hide Raw JSON");
    await waitFor(client, "document.querySelector('.raw-json') === null");
  });

  it("fits a maximised window", async () => {
    await setWindowSize(client, 1600, 1000);
    await openTab(client, "Summary");
    await screenshot(client, "run-detail-summary-maximised");
    await openTab(client, "Reasoning Graph");
    await screenshot(client, "run-detail-reasoning-maximised");
    await setWindowSize(client, 800, 600);
  });

  it("says when the run cannot be loaded", async () => {
    const missing = await invoke(client, "get_run_detail", { runId: 987654 });
    assert.ok(missing.error);
    await openInWorkspace(client, 987654);
    assert.equal(await textOf(client, ".run-detail .error-text"), "Failed to load run");
    await screenshot(client, "run-detail-failed");
  });
});
