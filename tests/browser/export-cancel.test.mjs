// Cancelling the save dialog of "Export JSON" writes nothing and shows
// nothing.
import assert from "node:assert/strict";
import { readdirSync } from "node:fs";
import { after, before, describe, it } from "node:test";
import { clickText, closeSession, openApp, startAppDriver } from "./harness.mjs";
import { hostEvents, openStoredRun, saveFailingRun, waitForEvents } from "./ratingAndExport.mjs";

describe("cancelling the save dialog", () => {
  let driver;
  let client;

  before(async () => {
    // Without a scripted path the save dialog answers as a user who cancels.
    driver = await startAppDriver();
    client = await openApp(driver);
    await saveFailingRun(client, "Cancelled export");
    await openStoredRun(client, "Cancelled export");
  });

  after(async () => {
    await closeSession(client);
    driver?.stop();
  });

  it("writes nothing and shows nothing", async () => {
    await clickText(client, "Export JSON");
    const saves = await waitForEvents(client, "save", 0);
    assert.equal(saves[0].text, "Cancelled_export_report.json");
    await new Promise((r) => setTimeout(r, 500));
    assert.deepEqual(await hostEvents(client, "message"), []);
    const reports = readdirSync(driver.dataHome, { recursive: true }).filter((name) => name.endsWith(".json"));
    assert.deepEqual(reports, []);
  });
});
