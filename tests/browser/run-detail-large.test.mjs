// A run of 5,000 steps with 8 KiB raw fields opens, and every tab switches
// while the window keeps answering. Timings are taken by the page
// benchmark (bench/page/), not asserted here.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import {
  closeSession, makeDataHome, screenshot, startAppDriver, startBackend, waitFor,
} from "./harness.mjs";
import { diagnosisShown, openLargeRun, saveLargeRun, settle, tabReady, timeTabSwitch } from "./largeRun.mjs";
import { openOnHub, openTab, textOf } from "./runDetailHelpers.mjs";

let backend;
let driver;

before(async () => {
  backend = await startBackend();
  const dataHome = makeDataHome();
  saveLargeRun(dataHome);
  driver = await startAppDriver({ backend, dataHome });
});

after(async () => {
  driver?.stop();
  await backend?.close();
});

describe("a run of 5,000 steps", () => {
  let client;
  before(async () => {
    client = await openOnHub(driver);
  });
  after(() => closeSession(client));

  it("opens and switches every tab", async () => {
    await openLargeRun(client);
    await settle(client, "document.body.innerText.includes('Status: Failed')");
    assert.match(await textOf(client, ".summary-panel"), /Steps\s*5000/);
    await diagnosisShown(client);
    await screenshot(client, "run-detail-large-summary");
    for (const [label, ready] of tabReady) {
      await timeTabSwitch(client, label, ready);
      // Only what is on screen is drawn.
      const drawn = await client.executeScript(
        "return document.querySelectorAll('.timeline-step, .graph-node, .step-card').length;",
        [],
      );
      assert.ok(drawn < 200, `${label} drew ${drawn} rows`);
      await screenshot(client, `run-detail-large-${label.toLowerCase().replace(/ /g, "-")}`);
    }
  });

  it("reaches the last step of the list", async () => {
    await openTab(client, "Step Details");
    await client.executeScript(
      "const list = document.querySelector('.step-details .virtual-list'); list.scrollTop = list.scrollHeight;",
      [],
    );
    await waitFor(client, "[...document.querySelectorAll('.step-card-title')].some((t) => t.innerText.startsWith('Step 4999:'))");
  });
});
