// What a user meets first: the start screen, the agreement, and the order in
// which the page reports to the backend.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import {
  closeSession, openApp, pageText, screenshot, startAppDriver, startBackend, waitFor, waitForText, clickText,
} from "./harness.mjs";

let backend;
let driver;

before(async () => {
  backend = await startBackend();
  driver = await startAppDriver({ backend });
});

after(async () => {
  driver?.stop();
  await backend?.close();
});

describe("first start", () => {
  it("asks for the agreement, keeps the answer and reports in order", async () => {
    const client = await openApp(driver, { acceptAgreement: false });
    try {
      await waitForText(client, "I Agree and Continue");
      await waitForText(client, "End User License Agreement (EULA)");
      await screenshot(client, "startup-agreement");
      assert.deepEqual(backend.paths(), ["/record-release-install", "/update-check", "/get-notifications"]);
      const install = backend.requests[0];
      assert.equal(install.method, "POST");
      assert.match(install.body.deviceIdHash, /^quorvel-device-[0-9a-f]{64}$/);
      assert.deepEqual(backend.requests[1].query, { version: "0.2.1", platform: "linux", channel: "stable" });
      assert.equal(backend.requests[1].authorization, "Bearer test-anon-key");

      await clickText(client, "I Agree and Continue");
      await waitFor(client, "!document.querySelector('.agreement')");
      assert.equal(await client.executeScript("return localStorage.getItem('quorvel:eula-accepted-v1');", []), "1");
      await waitForText(client, "Recent Runs");
      await screenshot(client, "startup-hub");

      await client.refresh();
      await waitFor(client, "document.querySelector('.workspace') !== null");
      assert.doesNotMatch(await pageText(client), /I Agree and Continue/);
    } finally {
      await closeSession(client);
    }
  });
});
