// One run in the real window: a sample run and stored runs, every tab of
// the single-run view, focus handed between tabs, filters, raw JSON, and
// trace texts shown as text only.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import {
  appFixture, clickText, closeSession, fillField, invoke, pageText, screenshot, setWindowSize, storeRun,
  waitFor, waitForText,
} from "./harness.mjs";
import {
  clickContaining, holdCommand, openInWorkspace, openOnHub, openRecentRun, openTab, releaseCommand, saveRun,
  screenshotAtBothSizes, textOf, traceStep, waitUntilInView,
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

// The raw JSON section's heading lies in the window, clear of the sticky tab
// strip.
const rawJsonHeadingInView = `(() => {
  const heading = document.querySelector('.raw-json h3');
  const tabs = document.querySelector('.run-tabs');
  if (!heading || !tabs) return false;
  const box = heading.getBoundingClientRect();
  return box.top >= tabs.getBoundingClientRect().bottom - 1 && box.bottom <= window.innerHeight;
})()`;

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

  it("draws the diagnostic summary as a box, in the look of the failure reason figure", async () => {
    await clickContaining(client, ".hub-way", "Sample Runs");
    await waitForText(client, "Open in full analysis");
    // The frame and background of the box captioned `caption` in the
    // selected demo, with its text.
    const box = (caption) =>
      client.executeScript(
        `const node = [...document.querySelectorAll('.sample-selected .caption')]
           .find((c) => c.textContent.trim() === arguments[0])?.parentElement;
         if (!node) return null;
         const s = getComputedStyle(node);
         return { look: [s.backgroundColor, s.borderTopWidth, s.borderTopStyle, s.borderTopColor,
                         s.borderBottomWidth, s.borderRadius, s.paddingLeft, s.paddingTop],
                  text: node.innerText };`,
        [caption],
      );
    const failure = await box("Failure reason");
    const summary = await box("Diagnostic summary");
    assert.match(failure.text, /Response parsing failed: invalid JSON format/);
    assert.match(summary.text, /The run failed because the model response could not be parsed as valid JSON\./);
    assert.equal(summary.look[1], "1px");
    assert.notEqual(summary.look[0], "rgba(0, 0, 0, 0)");
    assert.deepEqual(summary.look, failure.look);
    await screenshot(client, "sample-runs");
    for (const [width, height] of [
      [1280, 800],
      [1800, 1000],
    ]) {
      await setWindowSize(client, width, height);
      await waitFor(client, `window.innerWidth === ${width}`);
      assert.deepEqual((await box("Diagnostic summary")).look, (await box("Failure reason")).look);
      await screenshot(client, `sample-runs-${width}x${height}`);
    }
    await setWindowSize(client, 800, 600);
    await waitFor(client, "window.innerWidth === 800");
    await clickText(client, "Back");
    await waitForText(client, "Recent Runs");
  });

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
    await fillField(client, "1200", "300", { selector: ".number-field" });
    await waitFor(client, "[...document.querySelectorAll('.timeline-step .chip')].some((c) => c.innerText === 'SLOW')");
    await screenshot(client, "run-detail-timeline-threshold");
    await clickText(client, "Reset");
    await waitFor(client, "document.querySelector('.number-field').value === '1200'");
    assert.equal(await slowChips(), 0);
  });

  it("shows the raw JSON scrolled into view, and hides it", async () => {
    // Opened under the long timeline tab, far below the window.
    await openTab(client, "Phase Timeline");
    await client.executeScript("document.querySelector('.run-actions').scrollIntoView({ block: 'start' });", []);
    await clickText(client, "Show Raw JSON");
    await waitForText(client, "Hide Raw JSON");
    await waitFor(client, rawJsonHeadingInView);
    const raw = await textOf(client, ".raw-json");
    assert.match(raw, /Raw JSON[\s\S]*Primary run[\s\S]*"run": \{/);
    await screenshot(client, "run-detail-raw-json");
    await clickText(client, "Hide Raw JSON");
    await waitFor(client, "document.querySelector('.raw-json') === null");
  });

  it("fits a maximised window", async () => {
    await setWindowSize(client, 1600, 1000);
    await openTab(client, "Summary");
    await clickText(client, "Show Raw JSON");
    await waitFor(client, rawJsonHeadingInView);
    await screenshot(client, "run-detail-raw-json-maximised");
    await clickText(client, "Hide Raw JSON");
    await waitFor(client, "document.querySelector('.raw-json') === null");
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

describe("a run of mixed step statuses", () => {
  let client;
  let run;
  const longName = "Parse the regional weather forecast service reply";
  before(async () => {
    client = await openOnHub(fixture.driver);
    run = await saveRun(client, {
      title: "Mixed statuses",
      status: "failed",
      steps: [
        traceStep(1, "search", { metadata: { execution_kind: "tool", prompt_tokens: 12 } }),
        traceStep(2, "llm", { status: undefined }),
        traceStep(3, "tool_call", { status: "running" }),
        // The engine's primary issue points here.
        traceStep(4, "parse", { status: "error", display_name: longName }),
        traceStep(5, "llm", { duration_ms: 1500, display_name: "Summarise every forecast for the trip planner" }),
        traceStep(6, "tool_call", {
          status: "failed",
          display_name: "Fetch the hourly forecast from the regional weather API",
          error_message: "Tool timeout while calling the weather API",
          raw_output: "",
        }),
      ],
    });
  });
  after(() => closeSession(client));

  const opened = async () => {
    await openInWorkspace(client, run.id);
    await waitForText(client, "Status: Failed");
  };
  const leave = async () => {
    await clickText(client, "Back");
    await waitFor(client, "document.querySelector('.run-detail') === null");
  };

  it("shows the diagnosis on its way until the first reply arrives", async () => {
    await holdCommand(client, "analyze_run");
    await opened();
    await waitForText(client, "Loading diagnosis...", { selector: ".diagnosis-card" });
    const text = await pageText(client);
    assert.match(text, /Outcome: Loading\.\.\./);
    assert.doesNotMatch(text, /Healthy run|No primary issue detected|Successful|Outcome: Failed|impact/);
    assert.match(await textOf(client, ".outcome-banner"), /Loading diagnosis\.\.\./);
    assert.match(await textOf(client, ".secondary-card"), /Loading\.\.\./);
    assert.match(await textOf(client, ".suggested-fix"), /Suggested fix\s*Loading\.\.\./);
    // The figures do not wait for the diagnosis.
    assert.match(await textOf(client, ".summary-panel .figure-cards"), /2500 ms/);
    await screenshotAtBothSizes(client, "run-detail-diagnosis-loading");

    assert.ok((await releaseCommand(client, "analyze_run")) >= 1);
    await waitFor(client, "document.querySelector('.diagnosis-card h3') !== null");
    assert.doesNotMatch(await textOf(client, ".diagnosis-card h3"), /Healthy run/);
    assert.match(await textOf(client, ".diagnosis-card"), /Related step: #4/);
    assert.match(await pageText(client), /Outcome: Failed/);
    await screenshot(client, "run-detail-diagnosis-arrived");
    await leave();
  });

  it("keeps the defaults after a failed diagnosis", async () => {
    await holdCommand(client, "analyze_run");
    await opened();
    await waitForText(client, "Outcome: Loading...");
    assert.ok((await releaseCommand(client, "analyze_run", { error: "Run contains too many steps" })) >= 1);
    await waitForText(client, "Healthy run", { selector: ".diagnosis-card" });
    const diagnosis = await textOf(client, ".diagnosis-card");
    assert.match(diagnosis, /No primary issue detected\.[\s\S]*Related step:\s*—/);
    assert.match(diagnosis, /High impact/);
    assert.match(await pageText(client), /Outcome: Failed/);
    assert.match(await textOf(client, ".secondary-card"), /No secondary issues detected for this run\./);
    await screenshot(client, "run-detail-diagnosis-failed");
    await leave();
  });

  it("labels the timeline's step rows as the step details do", async () => {
    await opened();
    await openTab(client, "Phase Timeline");
    await waitFor(client, "document.querySelectorAll('.timeline-step').length === 6");
    const rows = await client.executeScript(
      `return Object.fromEntries([...document.querySelectorAll('.timeline-step')].map((row) => {
         const chip = row.querySelector('.chip');
         return [row.dataset.stepIndex, chip.innerText + ' ' + [...chip.classList].find((c) => c.startsWith('tone-'))];
       }));`,
      [],
    );
    assert.deepEqual(rows, {
      1: "SUCCESS tone-emerald",
      2: "UNKNOWN tone-emerald",
      3: "RUNNING tone-emerald",
      4: "ERROR tone-emerald",
      5: "SLOW tone-amber",
      6: "FAILED tone-red",
    });
    await screenshotAtBothSizes(client, "run-detail-timeline-statuses", () =>
      client.executeScript("document.querySelector('.phase-timeline .virtual-list').scrollIntoView({ block: 'end' });", []),
    );

    await openTab(client, "Step Details");
    await waitFor(client, "document.querySelectorAll('.step-row').length === 6");
    const pills = await client.executeScript(
      `return Object.fromEntries([...document.querySelectorAll('.step-row')].map((row) => {
         const chips = row.querySelectorAll('.step-card-head .chip');
         return [row.dataset.stepIndex, chips[chips.length - 1].innerText];
       }));`,
      [],
    );
    // The same words, but for the slow step, which the timeline calls SLOW.
    assert.deepEqual(pills, { 1: "SUCCESS", 2: "UNKNOWN", 3: "RUNNING", 4: "ERROR", 5: "SUCCESS", 6: "FAILED" });
  });

  it("notes a tool step's token usage even when it has a count", async () => {
    await openTab(client, "Step Details");
    await clickContaining(client, ".step-card-head", "Step 1: Search");
    await waitForText(client, "Tokens In: 12", { selector: ".step-card-body" });
    assert.match(await textOf(client, ".step-card-body"), /Tool step · token usage may be unavailable for this step type/);
  });

  it("cuts a root node's title short of its Root chip", async () => {
    await openTab(client, "Reasoning Graph");
    await waitFor(client, "document.querySelector('.node-root-chip') !== null");
    const measure = () =>
      client.executeScript(
        `return [...document.querySelectorAll('.graph-node')].map((node) => {
           const title = node.querySelector('.node-title');
           const box = node.querySelector('.node-box').getBBox();
           const chip = node.querySelector('.node-root-chip rect');
           const end = title.getBBox().x + title.getBBox().width;
           return { step: node.dataset.stepIndex, title: title.textContent, end,
                    limit: chip ? chip.getBBox().x : box.x + box.width };
         });`,
        [],
      );
    const nodes = await measure();
    const rootNode = nodes.find((n) => n.step === "4");
    assert.ok(await client.executeScript("return document.querySelector('.graph-node[data-step-index=\"4\"] .node-root-chip') !== null;", []));
    assert.match(rootNode.title, /^4\. Parse the r.*…$/);
    assert.ok(longName.startsWith(rootNode.title.slice(3, -1)));
    for (const node of nodes) assert.ok(node.end <= node.limit - 4, `${node.title} ends at ${node.end}, past ${node.limit}`);

    const showRootNode = () =>
      client.executeScript(
        `document.querySelector('.graph-node[data-step-index="4"] .node-box').scrollIntoView({ block: 'center', inline: 'center' });
         document.querySelector('.graph-scroller').dispatchEvent(new Event('scroll'));`,
        [],
      );
    await screenshotAtBothSizes(client, "run-detail-reasoning-root-title", showRootNode);
  });
});
