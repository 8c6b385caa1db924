// A stored run of 5,000 steps with 8 KiB raw fields (about 82 MB as JSON),
// saved through the developer tool into a test host's data folder.
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { artifactsDir } from "./harness.mjs";

export const largeRunTitle = "Five thousand steps";
const replyMark = "quorvel:get_run_detail-reply";
const types = ["search", "llm", "tool_call", "parse", "output"];

export function largeRunRequest() {
  const steps = [];
  for (let i = 0; i < 5000; i++) {
    steps.push({
      id: i,
      step_index: i,
      step_type: types[i % types.length],
      display_name: `step ${i}`,
      summary: "s".repeat(200),
      status: i === 4321 ? "failed" : "completed",
      duration_ms: 10 + (i % 7),
      error_message: i === 4321 ? "Tool timeout after retry" : null,
      raw_input: { q: "x".repeat(8000) },
      raw_output: { a: "y".repeat(8000) },
      metadata: { k: i },
    });
  }
  return {
    request: {
      title: largeRunTitle,
      status: "failed",
      summary: "A large run",
      source_schema: "native",
      adapter_name: "native",
      support_level: "native",
      import_warnings: [],
      store_raw_payload: false,
      steps,
    },
  };
}

// The developer tool sits at the top of the build folder, beside artifacts/.
function invokeTool() {
  const tool = join(dirname(artifactsDir), "quorvel-invoke");
  if (!existsSync(tool)) throw new Error(`quorvel-invoke not found at ${tool}`);
  return tool;
}

// Saves the run into `dataHome`; answers its id.
export function saveLargeRun(dataHome) {
  const folder = mkdtempSync(join(tmpdir(), "quorvel-large-"));
  const file = join(folder, "save.json");
  try {
    writeFileSync(file, JSON.stringify(largeRunRequest()));
    const reply = execFileSync(invokeTool(), ["save_imported_run", `@${file}`], {
      env: { ...process.env, XDG_DATA_HOME: dataHome },
      maxBuffer: 512 * 1024 * 1024,
    });
    const text = reply.toString("utf8");
    const match = /"run":\{"id":(\d+)/.exec(text);
    if (!match) throw new Error(`unexpected reply: ${text.slice(0, 200)}`);
    return Number(match[1]);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

// Times, in the page, from the `get_run_detail` reply reaching the page
// (the view's User Timing mark) to the first frame painted with the detail
// view. Install before opening the run.
export async function watchFirstPaint(client) {
  await client.executeScript(
    `performance.clearMarks(${JSON.stringify(replyMark)});
     const timing = (window.__runDetailTiming = {});
     const painted = () => requestAnimationFrame(() => setTimeout(() => {
       timing.paintAt = performance.now();
       timing.replyAt = performance.getEntriesByName(${JSON.stringify(replyMark)}).at(-1)?.startTime ?? null;
     }, 0));
     const observer = new MutationObserver(() => {
       if (document.querySelector('.run-detail .run-tabs')) { observer.disconnect(); painted(); }
     });
     observer.observe(document.body, { childList: true, subtree: true });`,
    [],
  );
}

// Clicks a tab and times, in the page, from the click to the first frame
// painted with the tab's panel.
export async function timeTabSwitch(client, label, readySelector) {
  return client.executeAsyncScript(
    `const [label, readySelector, done] = arguments;
     const tab = [...document.querySelectorAll('[role=tab]')].find((t) => t.innerText.trim() === label);
     const start = performance.now();
     tab.click();
     const finish = () => requestAnimationFrame(() => setTimeout(() => done(performance.now() - start), 0));
     const poll = () => (document.querySelector(readySelector) ? finish() : setTimeout(poll, 0));
     poll();`,
    [label, readySelector],
  );
}

export const tabReady = [
  ["Phase Timeline", ".phase-timeline .timeline-step"],
  ["Reasoning Graph", ".reasoning-graph .graph-node"],
  ["Step Details", ".step-details .step-card"],
  ["Summary", ".summary-panel .figure-card"],
];
