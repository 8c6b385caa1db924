// Helpers of the feedback and export tests, on top of the run-detail ones.
import { clickText, findElement, invoke, waitForText } from "./harness.mjs";
import {
  clickContaining, openInWorkspace, openRecentRun, saveRun, traceStep, waitForRunDetail,
} from "./runDetailHelpers.mjs";

// A failing run stored through the real store: a retrieval, then a tool call
// that timed out.
export function saveFailingRun(client, title, extra = {}) {
  return saveRun(client, {
    title,
    status: "failed",
    steps: [
      traceStep(0, "retrieval", { duration_ms: 300 }),
      traceStep(1, "tool", {
        status: "failed",
        duration_ms: 5000,
        error_message: "Timeout after 5000 ms calling shipment_status_api",
        raw_output: null,
      }),
    ],
    ...extra,
  });
}

// Opens a stored run on its Summary tab.
export const openStoredRun = openRecentRun;

// Opens two stored runs side by side, as the runs list hands them over.
export const openComparedRuns = openInWorkspace;

// Opens a built-in sample from the hub's "Sample Runs".
export async function openSample(client, label) {
  await client.refresh();
  await clickContaining(client, ".hub-way", "Sample Runs");
  await clickContaining(client, ".sample-entry", label);
  await waitForText(client, label, { selector: ".sample-selected" });
  await clickText(client, "Open in full analysis");
  await waitForRunDetail(client);
}

// Clicks the button showing `text` (or named so), first scrolled to the middle
// of the view: at the top of the scrolled view the tab bar, which stays in
// view, would cover it.
export async function press(client, text) {
  const element = await findElement(client, "button", { text });
  await client.executeScript("arguments[0].scrollIntoView({ block: 'center' });", [element]);
  await client.elementClick(Object.values(element)[0]);
}

// Shows the Summary tab afresh: the feedback panel starts from its initial
// state whenever the tab is shown again.
export async function freshSummary(client) {
  await clickText(client, "Phase Timeline", "[role=tab]");
  await clickText(client, "Summary", "[role=tab]");
  await waitForText(client, "Leave feedback");
}

// The page's alerts and save dialogs as the test host recorded them.
export async function hostEvents(client, kind) {
  const reply = await invoke(client, "test_host_log");
  if (reply.error) throw new Error(reply.error);
  return reply.ok.events.filter((e) => e.kind === kind);
}

// Waits until the test host has recorded more than `count` events of `kind`.
export async function waitForEvents(client, kind, count) {
  const deadline = Date.now() + 20_000;
  for (;;) {
    const events = await hostEvents(client, kind);
    if (events.length > count) return events;
    if (Date.now() > deadline) throw new Error(`no ${kind} event after ${count}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

// The ratings stored on this machine, newest first.
export async function storedRatings(client) {
  const reply = await invoke(client, "list_diagnosis_feedback", {});
  if (reply.error) throw new Error(reply.error);
  return reply.ok;
}
