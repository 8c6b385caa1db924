// "Export JSON" in the real window: the report goes through the (scripted)
// save dialog to exactly the file the user confirmed, indented by two
// spaces, and the page says where it went.
import assert from "node:assert/strict";
import { mkdirSync, readFileSync, readdirSync, rmSync } from "node:fs";
import { join } from "node:path";
import { after, before, beforeEach, describe, it } from "node:test";
import { clickText, closeSession, makeDataHome, openApp, screenshot, startAppDriver } from "./harness.mjs";
import { hostEvents, openComparedRuns, openSample, openStoredRun, saveFailingRun, waitForEvents } from "./ratingAndExport.mjs";

// Clicks "Export JSON" and answers the alert the page then shows.
async function exportAndWait(client) {
  const alertsBefore = (await hostEvents(client, "message")).length;
  await clickText(client, "Export JSON");
  return (await waitForEvents(client, "message", alertsBefore)).at(-1).text;
}

describe("exporting to the file chosen in the save dialog", () => {
  let driver;
  let client;
  let exportsDir;
  let savePath;
  let first;
  let second;

  before(async () => {
    const dataHome = makeDataHome();
    exportsDir = join(dataHome, "exports");
    savePath = join(exportsDir, "run 7 ü_report.json");
    driver = await startAppDriver({ dataHome, env: { QUORVEL_TEST_SAVE_PATH: savePath } });
    client = await openApp(driver);
    first = await saveFailingRun(client, "Checkout: retry/backoff");
    second = await saveFailingRun(client, "Checkout second try", { status: "completed" });
  });

  beforeEach(() => {
    rmSync(exportsDir, { recursive: true, force: true });
    mkdirSync(exportsDir);
  });

  after(async () => {
    await closeSession(client);
    driver?.stop();
  });

  it("writes the stored run's report, indented by two spaces, and alerts the path", async () => {
    await openStoredRun(client, "Checkout: retry/backoff");
    const alert = await exportAndWait(client);
    assert.equal(alert, `Exported JSON to:\n${savePath}`);
    assert.deepEqual(readdirSync(exportsDir), ["run 7 ü_report.json"]);
    const saves = await hostEvents(client, "save");
    assert.equal(saves.at(-1).text, "Checkout__retry_backoff_report.json");

    const text = readFileSync(savePath, "utf8");
    const report = JSON.parse(text);
    assert.equal(text, JSON.stringify(report, null, 2));
    assert.ok(text.startsWith('{\n  "exported_at": "'));
    assert.match(report.exported_at, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    assert.equal(report.export_type, "quorvel-run-report");
    assert.deepEqual(report.meta, { run_id: first.id, compare_run_id: null, active_tab: "summary", slow_threshold_ms: 1200 });
    assert.equal(report.metrics.total_steps, 2);
    assert.equal(report.metrics.trace_duration_ms, 5300);
    assert.equal(report.primary.raw.run.title, "Checkout: retry/backoff");
    assert.equal(report.primary.raw.steps.length, 2);
    assert.equal(report.compare, null);
    assert.equal(report.ui_compare_summary, null);
    await screenshot(client, "export-stored-run");
  });

  it("offers a long title cut between characters when an emoji straddles the cut", async () => {
    const run = await saveFailingRun(client, `${"a".repeat(119)}😀 run`);
    await openComparedRuns(client, run.id);
    const alert = await exportAndWait(client);
    assert.equal(alert, `Exported JSON to:\n${savePath}`);
    assert.equal((await hostEvents(client, "save")).at(-1).text, `${"a".repeat(119)}_report.json`);
    assert.equal(JSON.parse(readFileSync(savePath, "utf8")).primary.raw.run.title, `${"a".repeat(119)}😀 run`);
  });

  it("names a compared export after both runs", async () => {
    await openComparedRuns(client, first.id, second.id);
    const alert = await exportAndWait(client);
    assert.equal(alert, `Exported JSON to:\n${savePath}`);
    assert.equal((await hostEvents(client, "save")).at(-1).text, `Checkout__retry_backoff_vs_${second.id}_report.json`);
    const report = JSON.parse(readFileSync(savePath, "utf8"));
    assert.deepEqual(
      [report.meta.run_id, report.meta.compare_run_id, report.meta.active_tab],
      [first.id, second.id, "compare_summary"],
    );
    assert.equal(report.compare.raw.run.id, second.id);
    assert.equal(report.ui_compare_summary.headline, "Compare aligned steps and inspect the first meaningful divergence");
    await screenshot(client, "export-compared-runs");
  });

  it("writes a sample run's own record as the primary raw data", async () => {
    await openSample(client, "Tool Timeout");
    await exportAndWait(client);
    assert.equal((await hostEvents(client, "save")).at(-1).text, "Sample_Run_—_Tool_Timeout_report.json");
    const report = JSON.parse(readFileSync(savePath, "utf8"));
    const { run, steps } = report.primary.raw;
    assert.deepEqual(run, {
      id: 9002,
      title: "Sample Run — Tool Timeout",
      task_input: "Look up the latest shipment status for order 48291 and summarize the delivery risk.",
      status: "failed",
      started_at: "2026-03-21T14:20:00.000Z",
      ended_at: "2026-03-21T14:20:06.900Z",
      total_tokens: 684,
      total_cost: 0.0061,
      diagnostic_summary: "The run failed because an external shipping-status API timed out.",
      failure_reason: "Tool timeout while calling shipment_status_api",
    });
    // Written member for member in the sample's own order.
    assert.deepEqual(Object.keys(run), [
      "id", "title", "task_input", "status", "started_at", "ended_at", "total_tokens", "total_cost",
      "diagnostic_summary", "failure_reason",
    ]);
    assert.equal(steps[0].id, 2001);
    assert.equal(steps[0].raw_input, '{\n  "order_id": 48291\n}');
    assert.deepEqual(report.primary.run, run);
    assert.equal(report.meta.run_id, 9002);
    assert.equal(report.metrics.wall_time_ms, 6900);
    await screenshot(client, "export-sample-run");
  });
});
