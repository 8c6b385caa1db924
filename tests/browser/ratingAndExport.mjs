// Helpers of the feedback and export tests: stored runs made through the
// real store, and ways to open a run's Summary tab as a user would.
import { clickText, invoke, waitFor, waitForText } from "./harness.mjs";

// A failing trace: a retrieval, then a tool call that timed out.
export function failingSteps() {
  return [
    {
      step_index: 0,
      step_type: "retrieval",
      display_name: "Order context",
      summary: "Fetch the order",
      status: "completed",
      duration_ms: 300,
      raw_input: { order: 48291 },
      raw_output: { carrier: "RapidShip" },
      metadata: { execution_kind: "tool" },
    },
    {
      step_index: 1,
      step_type: "tool",
      display_name: "Shipment status API",
      summary: "Call the carrier",
      status: "failed",
      duration_ms: 5000,
      error_message: "Timeout after 5000 ms calling shipment_status_api",
      raw_input: { tracking: "RS-118" },
      raw_output: null,
      metadata: { execution_kind: "tool" },
    },
  ];
}

// Saves a run straight through `save_imported_run`; answers the stored run.
export async function saveRun(client, { title, status = "failed", steps = failingSteps(), ...rest }) {
  const reply = await invoke(client, "save_imported_run", {
    request: {
      title,
      status,
      summary: null,
      source_schema: "native",
      adapter_name: "native",
      support_level: "native",
      import_warnings: [],
      store_raw_payload: false,
      steps,
      ...rest,
    },
  });
  if (reply.error) throw new Error(reply.error);
  return reply.ok.run;
}

// Waits until the run detail view shows its tabs and "Export JSON".
export async function waitForRunDetail(client) {
  await waitFor(
    client,
    "[...document.querySelectorAll('button')].some((b) => b.innerText.trim() === 'Export JSON')",
    60_000,
  );
}

// Opens a stored run from the hub's recent runs, reloading the page so the
// hub lists runs stored behind its back.
export async function openStoredRun(client, title) {
  await client.refresh();
  await waitFor(client, "document.querySelector('.workspace') !== null");
  const tile = await waitFor(
    client,
    `[...document.querySelectorAll('.hub-tile')].find((t) => t.innerText.includes(${JSON.stringify(title)})) ?? null`,
  );
  await client.elementClick(Object.values(tile)[0]);
  await waitForRunDetail(client);
}

// Opens two stored runs side by side, as the runs list hands them to the
// workspace when the user compares them.
export async function openComparedRuns(client, runId, compareRunId) {
  await client.executeScript(
    `const [runId, compareRunId] = arguments;
     const node = document.querySelector('.workspace');
     const fiberKey = Object.keys(node).find((k) => k.startsWith('__reactFiber$'));
     node[fiberKey].return.memoizedState.queue.dispatch({ kind: 'open-run', runId, compareRunId, from: 'runs' });`,
    [runId, compareRunId],
  );
  await waitForRunDetail(client);
}

// Opens a built-in sample from the hub's "Sample Runs".
export async function openSample(client, label) {
  await client.refresh();
  await waitFor(client, "document.querySelector('.workspace') !== null");
  await clickContaining(client, ".hub-way", "Sample Runs");
  await clickContaining(client, "button", label);
  const open = await client.executeScript(
    "return [...document.querySelectorAll('button')].find((b) => b.innerText.trim() === 'Open in full analysis') ?? null;",
    [],
  );
  if (open) await client.elementClick(Object.values(open)[0]);
  await waitForRunDetail(client);
}

// Clicks the first element matching `selector` whose text contains `text`.
export async function clickContaining(client, selector, text) {
  const element = await waitFor(
    client,
    `[...document.querySelectorAll(${JSON.stringify(selector)})].find((n) => n.innerText.includes(${JSON.stringify(text)})) ?? null`,
  );
  await client.elementClick(Object.values(element)[0]);
}

// Shows the Summary tab afresh: the feedback panel starts from its initial
// state whenever the tab is shown again.
export async function freshSummary(client) {
  await clickText(client, "Phase Timeline", "[role=tab], button");
  await clickText(client, "Summary", "[role=tab], button");
  await waitForText(client, "Leave feedback");
}

// The page's alerts and save dialogs as the test host recorded them.
export async function hostEvents(client, kind) {
  const reply = await invoke(client, "test_host_log");
  if (reply.error) throw new Error(reply.error);
  return reply.ok.events.filter((e) => e.kind === kind);
}
