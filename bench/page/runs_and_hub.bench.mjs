// Page figures in the real window: the runs list with 1,000 stored runs (time
// from the list_runs reply to the painted list, and frame times while
// scrolling it), and the hub's recent runs (time from the list_runs reply to
// the painted tiles). Prints JSON and writes it to the artifacts folder.
//
//   cmake --build build --target page_bench
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import {
  artifactsDir, clickText, closeSession, openApp, startAppDriver, startBackend, waitFor,
} from "../../tests/browser/harness.mjs";

const runCount = 1000;

const backend = await startBackend();
const driver = await startAppDriver({ backend });
const client = await openApp(driver);

// 1,000 runs stored through the real commands, with varied metrics, 100 per
// script call.
for (let first = 0; first < runCount; first += 100) {
  const failure = await client.executeAsyncScript(
  `const [first, count, done] = arguments;
   const invoke = window.__quorvelShell.invoke;
   (async () => {
     const imported = await invoke("import_trace", { request: { payload: { messages: [{ role: "user", content: "hi" }] } } });
     for (let i = first; i < first + count; i++) {
       await invoke("save_imported_run", { request: {
         title: "Bench run " + i, status: ["completed", "failed", "running"][i % 3],
         summary: i % 2 ? "Tool call timed out after retries on step " + i : null,
         total_tokens: 100 + i, total_cost: i / 1000, wall_time_ms: 1000 + i,
         source_schema: "messages", adapter_name: "messages", support_level: "high",
         import_warnings: [], payload_sha256: imported.payload_sha256, provenance_status: "unverified",
         steps: imported.run.steps } });
     }
   })().then(() => done(null), (e) => done(String(e)));`,
  [first, 100],
  );
  if (failure) throw new Error(failure);
}

// Times from the page's mark of the next list_runs reply to the first frame
// painted after the page shows `readySelector`.
async function timeFromListRuns(navigate, mark, readySelector) {
  await client.executeScript("performance.clearMarks(arguments[0]);", [mark]);
  await navigate();
  return client.executeAsyncScript(
    `const [mark, selector, done] = arguments;
     const check = () => {
       const [reply] = performance.getEntriesByName(mark);
       if (!reply || !document.querySelector(selector)) return requestAnimationFrame(check);
       // The frame after the DOM holds the content is the one that paints it.
       requestAnimationFrame(() => done(performance.now() - reply.startTime));
     };
     check();`,
    [mark, readySelector],
  );
}

const figures = {};

// Runs list: reply to painted list, 5 openings.
const listTimes = [];
for (let i = 0; i < 5; i++) {
  listTimes.push(
    await timeFromListRuns(() => clickText(client, "View all runs"), "quorvel:runs-list-reply", ".run-card"),
  );
  if (i === 0) {
    figures.renderedCardsOf1000 = await client.executeScript("return document.querySelectorAll('.run-card').length;", []);
  }
  if (i < 4) {
    await clickText(client, "Back");
    await waitFor(client, "document.querySelector('.hub') !== null");
  }
}
figures.runsListReplyToPaintMs = listTimes.map((t) => Math.round(t * 10) / 10);

// Frame times of the window doing nothing, for scale: the virtual display
// paints in software.
figures.idle = await client.executeAsyncScript(
  `const done = arguments[0];
   const frames = [];
   let last = null;
   const tick = (now) => {
     if (last !== null) frames.push(now - last);
     last = now;
     if (frames.length < 120) return requestAnimationFrame(tick);
     frames.sort((a, b) => a - b);
     done({ p50FrameMs: Math.round(frames[60] * 10) / 10, p95FrameMs: Math.round(frames[114] * 10) / 10 });
   };
   requestAnimationFrame(tick);`,
  [],
);

// Scrolling, one step per frame: `pixels` a frame, or the whole list in
// 240 frames (a fling, every frame showing new cards).
function scrollFrames(pixels) {
  return client.executeAsyncScript(
    `const [pixels, done] = arguments;
     const list = document.querySelector(".runs-list");
     list.scrollTop = 0;
     const frames = [];
     let last = performance.now();
     let step = 0;
     const steps = 240;
     const tick = (now) => {
       frames.push(now - last);
       last = now;
       list.scrollTop = pixels ? step * pixels : (list.scrollHeight - list.clientHeight) * (step / steps);
       step += 1;
       if (step <= steps) return requestAnimationFrame(tick);
       frames.sort((a, b) => a - b);
       const pick = (q) => Math.round(frames[Math.min(frames.length - 1, Math.floor(q * frames.length))] * 10) / 10;
       done({ frames: frames.length, p50FrameMs: pick(0.5), p95FrameMs: pick(0.95),
              maxFrameMs: Math.round(frames[frames.length - 1] * 10) / 10,
              renderedCards: document.querySelectorAll(".run-card").length });
     };
     requestAnimationFrame((now) => { last = now; requestAnimationFrame(tick); });`,
    [pixels],
  );
}
figures.scrollWheel40px = await scrollFrames(40);
figures.scrollWheel120px = await scrollFrames(120);
figures.scrollFling = await scrollFrames(0);

// The same cards moved by hand in a static copy of the list, without React:
// what painting alone costs per frame on this display.
figures.scrollPaintOnly120px = await client.executeAsyncScript(
  `const done = arguments[0];
   const list = document.querySelector(".runs-list");
   const copy = list.cloneNode(true);
   const box = list.getBoundingClientRect();
   Object.assign(copy.style, { position: "fixed", left: box.left + "px", top: box.top + "px",
     width: box.width + "px", height: box.height + "px", background: "var(--surface-0)", zIndex: 5 });
   const cards = [...copy.firstChild.children];
   document.body.appendChild(copy);
   const frames = [];
   let last = performance.now();
   let step = 0;
   const tick = (now) => {
     frames.push(now - last);
     last = now;
     step += 1;
     copy.scrollTop = step * 120;
     const first = Math.floor(copy.scrollTop / 156);
     cards.forEach((card, i) => { card.style.transform = "translateY(" + (first + i) * 156 + "px)"; });
     if (step < 240) return requestAnimationFrame(tick);
     copy.remove();
     frames.sort((a, b) => a - b);
     done({ frames: frames.length, p50FrameMs: Math.round(frames[120] * 10) / 10, p95FrameMs: Math.round(frames[228] * 10) / 10 });
   };
   requestAnimationFrame(tick);`,
  [],
);
await waitFor(client, "document.body.innerText.includes('Bench run 0')");
await new Promise((r) => setTimeout(r, 300));
figures.scrollFling.lastCardShown = await client.executeScript("return document.body.innerText.includes('Bench run 0');", []);

// Hub: reply to painted recent runs, 5 returns to the hub.
const hubTimes = [];
for (let i = 0; i < 5; i++) {
  hubTimes.push(
    await timeFromListRuns(async () => {
      await clickText(client, "Back");
    }, "quorvel:recent-runs-reply", ".hub-tile"),
  );
  await clickText(client, "View all runs");
  await waitFor(client, "document.querySelector('.run-card') !== null");
}
figures.hubReplyToPaintMs = hubTimes.map((t) => Math.round(t * 10) / 10);

const text = JSON.stringify(figures, null, 2);
console.log(text);
writeFileSync(join(artifactsDir, "page-bench.json"), text + "\n");
await closeSession(client);
driver.stop();
await backend.close();
process.exit(0);
