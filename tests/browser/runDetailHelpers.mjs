// Helpers shared by the run-detail browser tests: stored runs made through
// the real store, and ways to open them and read the view.
import { execFileSync } from "node:child_process";
import { join } from "node:path";
import {
  clickText, findElement, invoke, openApp, screenshot, setWindowSize, waitFor, waitForText,
} from "./harness.mjs";

// A native trace step with the members the importer reads.
export function traceStep(step_index, step_type, extra = {}) {
  return {
    step_index,
    step_type,
    display_name: `${step_type} ${step_index}`,
    summary: `Step ${step_index} ${step_type}`,
    status: "completed",
    duration_ms: 200,
    raw_input: { q: `input ${step_index}` },
    raw_output: { a: `output ${step_index}` },
    metadata: { execution_kind: step_type === "llm" ? "llm" : "tool" },
    ...extra,
  };
}

// Saves a run straight through `save_imported_run`; answers the stored run.
export async function saveRun(client, { title, status = "completed", summary = null, steps, ...rest }) {
  const reply = await invoke(client, "save_imported_run", {
    request: {
      title,
      status,
      summary,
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

export function databasePath(driver) {
  return join(driver.dataHome, "quorvel-desktop", "quorvel.db");
}

// Changes a stored run's status behind the page's back, as another writer
// of the store would.
export function setStoredStatus(driver, runId, status) {
  execFileSync("sqlite3", [databasePath(driver), `UPDATE runs SET status = '${status}' WHERE id = ${Number(runId)};`]);
}

// Opens the app on the hub with its recent runs loaded afresh.
export async function openOnHub(driver) {
  const client = await openApp(driver);
  await waitForText(client, "Recent Runs");
  return client;
}

// Opens a stored run from the hub's recent-run tiles, as a user would.
export async function openRecentRun(client, title) {
  await client.refresh();
  await waitFor(client, "document.querySelector('.workspace') !== null");
  const tile = await waitFor(
    client,
    `[...document.querySelectorAll('.hub-tile')].find((t) => t.querySelector('.hub-tile-title')?.innerText.trim() === ${JSON.stringify(title)}) ?? null`,
  );
  await client.elementClick(Object.values(tile)[0]);
  await waitForRunDetail(client);
}

// Opens runs in the workspace the way the runs list hands them over
// (`onOpenRun` with one or two ids). The runs list has tests of its own;
// here the move goes straight to the workspace's navigator.
export async function openInWorkspace(client, runId, compareRunId = null) {
  await client.executeScript(
    `const [runId, compareRunId] = arguments;
     const node = document.querySelector('.workspace');
     const fiberKey = Object.keys(node).find((k) => k.startsWith('__reactFiber$'));
     const screen = node[fiberKey].return;
     screen.memoizedState.queue.dispatch({ kind: 'open-run', runId, compareRunId, from: 'runs' });`,
    [runId, compareRunId],
  );
  await waitForRunDetail(client);
}

export async function waitForRunDetail(client) {
  await waitFor(client, "document.querySelector('.run-detail .run-tabs, .run-detail .error-text') !== null", 60_000);
}

export async function openTab(client, label) {
  await clickText(client, label, "[role=tab]");
  await waitFor(
    client,
    `[...document.querySelectorAll('[role=tab]')].some((t) => t.innerText.trim() === ${JSON.stringify(label)} && t.getAttribute('aria-selected') === 'true')`,
  );
}

export async function textOf(client, selector) {
  const element = await findElement(client, selector);
  return client.executeScript("return arguments[0].innerText;", [element]);
}

// Whether the element with this selector lies inside the visible part of
// its scrolling list and of the window.
export function isInView(client, selector) {
  return client.executeScript(
    `const node = document.querySelector(arguments[0]);
     if (!node) return false;
     const box = node.getBoundingClientRect();
     const list = node.closest('.virtual-list');
     const frame = list ? list.getBoundingClientRect() : { top: 0, bottom: window.innerHeight };
     return box.bottom > frame.top && box.top < frame.bottom && box.top < window.innerHeight && box.bottom > 0;`,
    [selector],
  );
}

// Clicks the first element matching `selector` whose text contains `text`.
export async function clickContaining(client, selector, text) {
  const element = await waitFor(
    client,
    `[...document.querySelectorAll(${JSON.stringify(selector)})].find((n) => n.innerText.includes(${JSON.stringify(text)})) ?? null`,
  );
  // Rows of the long lists sit in their own scrolling boxes, under the
  // sticky tab strip: bring the element to the middle first.
  await client.executeScript("arguments[0].scrollIntoView({ block: 'center' });", [element]);
  await client.elementClick(Object.values(element)[0]);
}

export async function waitUntilInView(client, selector, timeoutMs = 5000) {
  const deadline = Date.now() + timeoutMs;
  while (!(await isInView(client, selector))) {
    if (Date.now() > deadline) throw new Error(`${selector} never came into view`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

// Keeps every later call of `command` waiting in the test host until
// `releaseCommand`, so a test can see the page before the reply comes.
export async function holdCommand(client, command) {
  const reply = await invoke(client, "test_host_hold", { command });
  if (reply.error) throw new Error(reply.error);
}

// Answers the calls of `command` kept since `holdCommand`, once the page
// has made one (it may ask a moment after showing that it waits): through
// the dispatcher, or with the failure `error` when it is given. Answers how
// many calls were kept.
export async function releaseCommand(client, command, { error } = {}, timeoutMs = 20_000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const held = await invoke(client, "test_host_held", { command });
    if (held.error) throw new Error(held.error);
    if (held.ok >= 1) break;
    if (Date.now() > deadline) throw new Error(`the page never called ${command}`);
    await new Promise((r) => setTimeout(r, 50));
  }
  const reply = await invoke(client, "test_host_release", error === undefined ? { command } : { command, error });
  if (reply.error) throw new Error(reply.error);
  return reply.ok;
}

// Pictures the window at 800 by 600 as `name` and at 1600 by 1000 as
// `name`-maximised, calling `arrange` (when given) at each size first; the
// window is left at 800 by 600.
export async function screenshotAtBothSizes(client, name, arrange = async () => {}) {
  await arrange();
  await screenshot(client, name);
  await setWindowSize(client, 1600, 1000);
  await arrange();
  await screenshot(client, `${name}-maximised`);
  await setWindowSize(client, 800, 600);
}
