// The runs list: every stored run with its real metrics, search, the status
// filter, the order, and picking two runs to compare; and the hub's recent
// runs after an import.
import assert from "node:assert/strict";
import { before, describe, it } from "node:test";
import {
  appFixture, clickText, fillField, screenshot, setWindowSize, storeRun, waitFor, waitForText,
} from "./harness.mjs";

const ids = {};

const steps = [{ role: "user", content: "hello" }];

const fixture = appFixture({ open: true });

async function cardTitles() {
  return fixture.client.executeScript("return [...document.querySelectorAll('.run-card-title')].map((n) => n.innerText);", []);
}

describe("the runs list", () => {
  before(async () => {
    const client = fixture.client;
    const runs = [
      { key: "checkout", title: "Checkout agent", status: "failed", summary: "Payment tool timed out", total_tokens: 1520, total_cost: 0.0342, wall_time_ms: 8450 },
      { key: "refund", title: "Refund helper", status: "completed", summary: "Answered from policy docs", total_tokens: 640, total_cost: 0.0061, started_at: "2026-01-05T10:00:00.000Z", ended_at: "2026-01-05T10:00:02.500Z" },
      { key: "search", title: "Search agent", status: "running", summary: null },
      { key: "untitled", title: "", status: "", summary: "A run that failed to parse" },
      { key: "capital", title: "Capital Status", status: "Completed", summary: null },
    ];
    for (const { key, ...fields } of runs) {
      const run = await storeRun(client, { messages: steps }, fields);
      ids[key] = run.id;
    }
  });

  it("shows every run, highest id first, with its stored metrics", async () => {
    await clickText(fixture.client, "View all runs");
    await waitFor(fixture.client, "document.querySelectorAll('.run-card').length === 5");
    assert.deepEqual(await cardTitles(), [
      `#${ids.capital} — Capital Status`,
      `#${ids.untitled} — Run ${ids.untitled}`,
      `#${ids.search} — Search agent`,
      `#${ids.refund} — Refund helper`,
      `#${ids.checkout} — Checkout agent`,
    ]);
    const metrics = await fixture.client.executeScript(
      "return Object.fromEntries([...document.querySelectorAll('.run-card')].map((c) => [c.getAttribute('aria-label'), c.querySelector('.run-card-metrics').innerText]));",
      [],
    );
    // A stored wall time without start and end times is not shown; figures
    // read as on the run's Summary cards.
    assert.equal(metrics[`Run ${ids.checkout}`], "Tokens: 1520 | Cost: $0.0342 | Wall Time: -");
    assert.equal(metrics[`Run ${ids.refund}`], "Tokens: 640 | Cost: $0.006100 | Wall Time: 2500 ms");
    assert.equal(metrics[`Run ${ids.search}`], "Tokens: 0 | Cost: $0.0000 | Wall Time: -");
    await waitForText(fixture.client, "COMPLETED", { selector: `[aria-label="Run ${ids.untitled}"]` });
    await screenshot(fixture.client, "runs-list");
  });

  it("opens a run whose Summary cards read the list's figures", async () => {
    await fixture.client.executeScript(
      `[...document.querySelectorAll('[aria-label="Run ${ids.refund}"] button')].find((b) => b.innerText === 'Open').click();`,
      [],
    );
    await waitFor(fixture.client, "document.querySelectorAll('.summary-panel .figure-card').length === 5");
    const cards = await fixture.client.executeScript(
      `return Object.fromEntries([...document.querySelectorAll('.summary-panel .figure-card')]
         .map((card) => [card.querySelector('.caption').innerText, card.querySelector('.figure-value').innerText]));`,
      [],
    );
    assert.deepEqual([cards.Tokens, cards.Cost], ["640", "$0.006100"]);
    await clickText(fixture.client, "Back");
    await waitFor(fixture.client, "document.querySelectorAll('.run-card').length === 5");
  });

  const searches = [
    { search: "  FAIL ", expect: ["checkout", "untitled"] },
    { search: "refund", expect: ["refund"] },
    // "run" finds the untitled run by its "Run <id>" title and the running one by its status.
    { search: "run", expect: ["untitled", "search"] },
    { search: "nothing like this", expect: [] },
  ];
  for (const { search, expect } of searches) {
    it(`searches "${search}"`, async () => {
      await fillField(fixture.client, "Search runs...", search);
      const wanted = expect.map((key) => ids[key]).sort((a, b) => b - a);
      await waitFor(fixture.client, `document.querySelectorAll('.run-card').length === ${wanted.length}`);
      const shown = (await cardTitles()).map((t) => Number(/^#(\d+)/.exec(t)[1]));
      assert.deepEqual(shown, wanted);
      if (wanted.length === 0) await waitForText(fixture.client, "No runs found.");
    });
  }

  const filters = [
    { label: "Completed", expect: ["untitled", "refund"] },
    { label: "Failed", expect: ["checkout"] },
    { label: "Running", expect: ["search"] },
    { label: "All", expect: ["capital", "untitled", "search", "refund", "checkout"] },
  ];
  for (const { label, expect } of filters) {
    it(`filters by ${label}`, async () => {
      await fillField(fixture.client, "Search runs...", "");
      await clickText(fixture.client, label, ".runs-filters button");
      const wanted = expect.map((key) => ids[key]);
      await waitFor(fixture.client, `document.querySelectorAll('.run-card').length === ${wanted.length}`);
      const shown = (await cardTitles()).map((t) => Number(/^#(\d+)/.exec(t)[1]));
      assert.deepEqual(shown, wanted);
      if (label === "Completed") await screenshot(fixture.client, "runs-filter-completed");
    });
  }

  it("keeps the last two picks and compares them in pick order", async () => {
    const pick = (key) =>
      fixture.client.executeScript(`document.querySelector('[aria-label="Run ${ids[key]}"] input[type=checkbox]').click();`, []);
    const compareEnabled = () =>
      fixture.client.executeScript("return [...document.querySelectorAll('button')].find((b) => b.innerText === 'Compare Selected').disabled === false;", []);
    await pick("checkout");
    await pick("refund");
    await pick("search");
    await waitForText(fixture.client, `Selected for compare: ${ids.refund} vs ${ids.search}`);
    assert.equal(await compareEnabled(), true);
    await screenshot(fixture.client, "runs-compare-selection");
    await pick("refund");
    await waitForText(fixture.client, `Selected for compare: ${ids.search}`);
    assert.equal(await compareEnabled(), false);
    await pick("checkout");
    await clickText(fixture.client, "Compare Selected");
    await waitFor(fixture.client, "document.querySelector('.workspace')?.dataset.view === 'run-detail'");
    assert.deepEqual(
      await fixture.client.executeScript("const n = document.querySelector('[data-run-id]'); return [n.dataset.runId, n.dataset.compareRunId];", []),
      [String(ids.search), String(ids.checkout)],
    );
    // Back leads to a fresh runs list.
    await clickText(fixture.client, "Back");
    await waitFor(fixture.client, "document.querySelectorAll('.run-card').length === 5");
    assert.equal(await fixture.client.executeScript("return document.body.innerText.includes('Selected for compare');", []), false);
  });

  it("reads well maximised", async () => {
    await setWindowSize(fixture.client, 1280, 1024);
    await screenshot(fixture.client, "runs-list-maximised");
    await clickText(fixture.client, "Back");
    await waitForText(fixture.client, "Recent Runs");
    await screenshot(fixture.client, "hub-maximised");
    await setWindowSize(fixture.client, 800, 600);
  });
});

describe("the hub", () => {
  it("shows the three latest runs again after an import", async () => {
    await waitFor(fixture.client, "document.querySelectorAll('.hub-tile').length === 3");
    await clickText(fixture.client, "Analyze Logs", ".hub-way .hub-way-title");
    await fillField(fixture.client, "Paste raw logs here", "fresh trace line");
    await fillField(fixture.client, "Optional title", "Fresh import");
    await clickText(fixture.client, "Analyze Logs", "button");
    // The loading screen's Back goes when the run arrives: leave from the run.
    await waitFor(fixture.client, "document.querySelector('.run-header') !== null");
    await clickText(fixture.client, "Back");
    await waitFor(fixture.client, "document.querySelector('.import-view') !== null");
    await clickText(fixture.client, "Back");
    await waitFor(fixture.client, "document.querySelector('.hub-tile-title')?.innerText === 'Fresh import'");
    assert.deepEqual(
      await fixture.client.executeScript("return [...document.querySelectorAll('.hub-tile-line')].map((n) => n.innerText);", []),
      ["Imported from message transcript", "messages", "A run that failed to parse"],
    );
    await screenshot(fixture.client, "hub-recent-runs");
  });
});
