// Page benchmark of the run-detail view in the real window, on a stored run
// of 5,000 steps with 8 KiB raw fields: from the `get_run_detail` reply
// reaching the page to the first painted frame of the view, and from a tab
// click to the first painted frame of that tab. Goals: 500 ms and 200 ms.
//
// From the build folder, after a build:
//   QUORVEL_TEST_HOST=$PWD/tests/browser/quorvel_test_host QUORVEL_ARTIFACTS_DIR=$PWD/artifacts \
//     xvfb-run -a -s "-screen 0 1280x1024x24" node ../bench/page/run-detail.mjs [rounds]
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import {
  artifactsDir, closeSession, makeDataHome, startAppDriver, startBackend, waitFor,
} from "../../tests/browser/harness.mjs";
import { largeRunTitle, saveLargeRun, tabReady, timeTabSwitch, watchFirstPaint } from "../../tests/browser/largeRun.mjs";
import { openOnHub, openRecentRun } from "../../tests/browser/runDetailHelpers.mjs";

const rounds = Number(process.argv[2] ?? 5);

// Polls a page expression, riding out the stretches in which the window
// does not answer the driver (the native side loading or diagnosing the
// run holds the window's main loop).
async function settle(client, expression, timeoutMs = 300_000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    try {
      const value = await client.executeScript(`return ${expression};`, []);
      if (value) return value;
    } catch (error) {
      if (Date.now() > deadline) throw error;
    }
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${expression}`);
    await new Promise((r) => setTimeout(r, 200));
  }
}
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

const backend = await startBackend();
const dataHome = makeDataHome();
console.log("saving the large run...");
saveLargeRun(dataHome);
const driver = await startAppDriver({ backend, dataHome });
const figures = { firstPaintMs: [], clickToPaintMs: [], tabs: Object.fromEntries(tabReady.map(([label]) => [label, []])) };
try {
  for (let round = 0; round < rounds; round++) {
    const client = await openOnHub(driver);
    try {
      await client.refresh();
      await waitFor(client, "document.querySelector('.hub-tile') !== null");
      await watchFirstPaint(client);
      const clickedAt = await client.executeScript("return performance.now();", []);
      await client.executeScript(
        `[...document.querySelectorAll('.hub-tile')].find((t) => t.innerText.includes(${JSON.stringify(largeRunTitle)})).click();`,
        [],
      );
      const timing = await settle(client, "window.__runDetailTiming.paintAt ? window.__runDetailTiming : null");
      figures.firstPaintMs.push(timing.paintAt - timing.replyAt);
      figures.clickToPaintMs.push(timing.paintAt - clickedAt);
      // Let the diagnosis of the run arrive, as a user reading the summary would.
      await settle(client, "!document.querySelector('.diagnosis-card h3')?.innerText.includes('Healthy run')");
      await new Promise((r) => setTimeout(r, 1000));
      for (const [label, ready] of tabReady) figures.tabs[label].push(await timeTabSwitch(client, label, ready));
    } finally {
      await closeSession(client);
    }
  }
} finally {
  driver.stop();
  await backend.close();
}

const summary = {
  rounds,
  firstPaintMsMedian: Math.round(median(figures.firstPaintMs)),
  clickToPaintMsMedian: Math.round(median(figures.clickToPaintMs)),
  tabSwitchMsMedian: Object.fromEntries(Object.entries(figures.tabs).map(([k, v]) => [k, Math.round(median(v))])),
  raw: figures,
};
writeFileSync(join(artifactsDir, "run-detail-bench.json"), JSON.stringify(summary, null, 2) + "\n");
console.log(JSON.stringify(summary, null, 2));
