// What a user meets first: the start screen, the agreement, and the order in
// which the page reports to the backend.
import assert from "node:assert/strict";
import { renameSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, it } from "node:test";
import {
  appFixture, clickText, closeSession, openApp, pageText, pressKeys, screenshot, waitFor, waitForSplash, waitForText,
} from "./harness.mjs";

const fixture = appFixture();

describe("first start", () => {
  it("asks for the agreement, keeps the answer and reports in order", async () => {
    // The notification fetch waits for the update check's reply.
    fixture.backend.route("GET /update-check", () => ({ delayMs: 400, json: { updateAvailable: false, mandatory: false } }));
    const client = await openApp(fixture.driver, { acceptAgreement: false });
    try {
      await waitForText(client, "I Agree and Continue");
      await waitForText(client, "End User License Agreement (EULA)");
      await screenshot(client, "startup-agreement");
      const paths = fixture.backend.paths();
      assert.deepEqual(paths.slice(0, 2).sort(), ["/record-release-install", "/update-check"]);
      assert.equal(paths[2], "/get-notifications");
      const at = Object.fromEntries(fixture.backend.requests.map((r) => [r.path, r.at]));
      assert.ok(at["/get-notifications"] - at["/update-check"] >= 400);
      const install = fixture.backend.requests.find((r) => r.path === "/record-release-install");
      assert.equal(install.method, "POST");
      assert.match(install.body.deviceIdHash, /^quorvel-device-[0-9a-f]{64}$/);
      const check = fixture.backend.requests.find((r) => r.path === "/update-check");
      assert.deepEqual(check.query, { version: "0.2.1", platform: "linux", channel: "stable" });
      assert.equal(check.authorization, "Bearer test-anon-key");

      // Keyboard focus stays in the agreement, going round its scrolling
      // text and its button, and Escape does not close it.
      const tab = "\uE004";
      const focused = () =>
        client.executeScript(
          `const active = document.activeElement;
           if (!document.querySelector('[role=dialog]').contains(active)) return "outside";
           return active.tagName === "BUTTON" ? active.innerText : active.getAttribute("role") + ": " + active.getAttribute("aria-label");`,
          [],
        );
      const body = "region: End User License Agreement (EULA)";
      const cycle = [];
      for (let i = 0; i < 4; i++) {
        await pressKeys(client, tab);
        cycle.push(await focused());
      }
      assert.deepEqual(cycle, [body, "I Agree and Continue", body, "I Agree and Continue"]);
      // On its text, the keyboard scrolls it.
      await pressKeys(client, tab);
      assert.equal(await focused(), body);
      await pressKeys(client, "\uE00F");  // Page Down
      await waitFor(client, "document.querySelector('.agreement .dialog-body').scrollTop > 0");
      await screenshot(client, "startup-agreement-text-focused");
      await pressKeys(client, "\uE00C");
      await waitForText(client, "I Agree and Continue");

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

describe("start-up trouble", () => {
  it("opens the workspace within a few seconds when the backend never answers", async () => {
    fixture.backend.reset();
    fixture.backend.route("GET /update-check", () => ({ hang: true }));
    const client = await openApp(fixture.driver, { until: "start" });
    try {
      await waitForText(client, "Starting Quorvel");
      await waitForSplash(client);
      await screenshot(client, "startup-start-screen");
      await waitFor(client, "document.querySelector('.workspace') !== null");
      // Time since the page began loading, as the page measured it: the
      // fallback opens it after 3 s, long before the backend's 30 s time-out.
      const elapsed = await client.executeScript(
        "return performance.getEntriesByName('quorvel:workspace-opened')[0].startTime;",
        [],
      );
      assert.ok(elapsed >= 3000 && elapsed < 20000, `the workspace opened after ${elapsed} ms`);
      await waitForText(client, "Recent Runs");
      await screenshot(client, "startup-offline-workspace");
    } finally {
      fixture.backend.dropHanging();
      await closeSession(client);
    }
  });

  it("says what went wrong when the device cannot be identified, and tries again on request", async () => {
    fixture.backend.reset();
    // A file where the device identifier's folder belongs.
    const folder = join(fixture.driver.dataHome, "Quorvel");
    const saved = join(fixture.driver.dataHome, "Quorvel.saved");
    renameSync(folder, saved);
    writeFileSync(folder, "not a folder");
    const client = await openApp(fixture.driver, { until: "start" });
    try {
      await waitForText(client, "Startup needs attention");
      await waitForText(client, "Failed to resolve this device identity.");
      await waitForSplash(client);
      await screenshot(client, "startup-needs-attention");
      assert.deepEqual(fixture.backend.paths(), []);
      rmSync(folder);
      renameSync(saved, folder);
      await clickText(client, "Try again");
      await waitFor(client, "document.querySelector('.workspace') !== null");
      assert.deepEqual(fixture.backend.paths().slice(0, 2).sort(), ["/record-release-install", "/update-check"]);
    } finally {
      await closeSession(client);
    }
  });
});
