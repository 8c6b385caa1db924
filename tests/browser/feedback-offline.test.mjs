// Rating a diagnosis while the backend cannot be reached: the rating is
// stored on this machine and the panel thanks the user all the same.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { closeSession, fillField, invoke, openApp, screenshot, startAppDriver, waitForText } from "./harness.mjs";
import { openStoredRun, press, saveFailingRun, storedRatings } from "./ratingAndExport.mjs";

describe("rating while the backend is unreachable", () => {
  let driver;
  let client;

  before(async () => {
    driver = await startAppDriver();
    client = await openApp(driver);
    await saveFailingRun(client, "Offline rating");
    await openStoredRun(client, "Offline rating");
    await waitForText(client, "Timeout or stalled execution");
  });

  after(async () => {
    await closeSession(client);
    driver?.stop();
  });

  it("stores the rating and thanks the user", async () => {
    await press(client, "Leave feedback");
    await press(client, "Partly correct");
    await fillField(client, "Optional note about what looked wrong or missing", "Right step, wrong cause.");
    await press(client, "Save Feedback");
    await waitForText(client, "Feedback submitted for this run", { timeoutMs: 40_000 });
    await waitForText(client, "Thanks - your feedback was saved.");
    await screenshot(client, "feedback-backend-down");
    const rows = await storedRatings(client);
    assert.equal(rows.length, 1);
    assert.equal(rows[0].verdict, "partly_correct");
    assert.equal(rows[0].payload.feedback.note, "Right step, wrong cause.");
    // The remote submission did fail: the backend is not there.
    const remote = await invoke(client, "submit_diagnosis_feedback_remote", { payload: rows[0].payload });
    assert.match(remote.error, /^Failed to reach remote feedback backend: /);
  });
});
