// What the backend can tell the running program: update offers and in-app
// notifications, as banners and blocking dialogs.
import assert from "node:assert/strict";
import { beforeEach, describe, it } from "node:test";
import {
  appFixture, updateReply, clickText, closeSession, hostLog, openApp, pageText, pressKeys, screenshot, setWindowSize, waitFor,
  waitForText,
} from "./harness.mjs";

const fixture = appFixture();

beforeEach(() => fixture.backend.reset());

function update(fields) {
  return () => updateReply({ updateAvailable: true, latestVersion: "0.3.0", ...fields });
}

function notification(id, fields = {}) {
  return { id, kind: "Notice", title: `Title ${id}`, body: `Body ${id}`, severity: "info", ctaLabel: null, ctaUrl: null, dismissible: true, ...fields };
}

async function withApp(test) {
  const client = await openApp(fixture.driver);
  try {
    await test(client);
  } finally {
    await closeSession(client);
  }
}

const escape = "\uE00C";

describe("update offers", () => {
  it("shows an optional update as a banner that installs or falls back to the download page", async () => {
    fixture.backend.route("GET /update-check", update({ downloadUrl: "https://example.com/quorvel-0.3.0", releaseNotes: "Faster imports." }));
    await withApp(async (client) => {
      await waitForText(client, "Version 0.3.0 is ready to install.");
      await waitForText(client, "Faster imports.");
      await screenshot(client, "banner-update");
      await clickText(client, "Download and Install");
      // The loopback backend has no installable package: the page opens the
      // download page instead.
      await waitFor(
        client,
        `window.__quorvelShell.invoke("test_host_log").then((l) => l.events.some((e) => e.kind === "open_url" && e.text === "https://example.com/quorvel-0.3.0"))`,
        40_000,
      );
      await waitForText(client, "Download and Install");
      await clickText(client, "Dismiss");
      await waitFor(client, "!document.body.innerText.includes('Update Available')");
    });
  });

  it("says why an update without a download address was not installed, and offers the install again", async () => {
    fixture.backend.route("GET /update-check", update({ releaseNotes: "Faster imports." }));
    await withApp(async (client) => {
      await waitForText(client, "Version 0.3.0 is ready to install.");
      await clickText(client, "Download and Install");
      // The loopback backend has no installable package and there is no
      // download page to fall back to: the banner says what failed.
      await waitForText(client, "The update could not be installed", { selector: ".banner [role=alert]", timeoutMs: 40_000 });
      await waitForText(client, "Download and Install", { selector: ".banner button" });
      const line = await client.executeScript("return document.querySelector('.banner [role=alert]').innerText;", []);
      assert.match(line, /^The update could not be installed: \S/);
      assert.equal((await hostLog(client)).events.some((e) => e.kind === "open_url"), false);
      await screenshot(client, "banner-update-install-failed");
      await setWindowSize(client, 1600, 1000);
      await screenshot(client, "banner-update-install-failed-wide");
    });
  });

  it("blocks the page for a mandatory update and still offers the install without a download address", async () => {
    fixture.backend.route("GET /update-check", update({ mandatory: true, message: "Security fix." }));
    await withApp(async (client) => {
      await waitForText(client, "Install version 0.3.0 to continue");
      await waitForText(client, "Minimum supported version: latest");
      await waitForText(client, "Security fix.");
      const buttons = await client.executeScript(
        "return [...document.querySelectorAll('[role=dialog] button')].map((b) => b.innerText);",
        [],
      );
      assert.deepEqual(buttons, ["Download and Install"]);
      await pressKeys(client, escape);
      await waitForText(client, "Update Required");
      // The banner under it has no "Dismiss" for a mandatory update.
      assert.equal(await client.executeScript("return [...document.querySelectorAll('.banner button')].some((b) => b.innerText === 'Dismiss');", []), false);
      await screenshot(client, "dialog-update-required");
      // The install fails on the loopback backend: the dialog says so and
      // offers the button again.
      await clickText(client, "Download and Install", "[role=dialog] button");
      await waitForText(client, "The update could not be installed", { selector: "[role=dialog] [role=alert]", timeoutMs: 40_000 });
      await waitForText(client, "Download and Install", { selector: "[role=dialog] button" });
      await screenshot(client, "dialog-update-required-install-failed");
    });
  });

  it("shows nothing when no update is available, even if marked mandatory", async () => {
    fixture.backend.route("GET /update-check", update({ updateAvailable: false, mandatory: true }));
    await withApp(async (client) => {
      await waitForText(client, "Recent Runs");
      const text = await pageText(client);
      assert.doesNotMatch(text, /Update Available|Update Required/);
    });
  });
});

describe("notifications", () => {
  it("shows ordinary ones as banners and critical ones one at a time, acknowledging each dismissal", async () => {
    fixture.backend.route("GET /get-notifications", () => ({
      json: {
        items: [
          notification("n-info", { ctaUrl: "https://example.com/notes", title: "New adapters" }),
          notification("n-warn", { severity: "warning", title: "Backend maintenance", dismissible: false }),
          notification("n-crit-1", { severity: "critical", kind: "Security", title: "Rotate your keys" }),
          notification("n-crit-2", { severity: "critical", kind: "Security", title: "Second notice" }),
          notification("n-caps", { severity: "Critical", title: "Not really critical" }),
        ],
        message: null,
      },
    }));
    await withApp(async (client) => {
      await waitForText(client, "Rotate your keys", { selector: "[role=dialog]" });
      await waitForText(client, "New adapters", { selector: ".banner" });
      await waitForText(client, "Not really critical", { selector: ".banner" });
      const tones = await client.executeScript(
        "return [...document.querySelectorAll('.banner')].map((b) => [b.querySelector('.banner-title').innerText, b.className]);",
        [],
      );
      assert.deepEqual(tones, [
        ["New adapters", "banner tone-cyan"],
        ["Backend maintenance", "banner tone-amber"],
        ["Not really critical", "banner tone-cyan"],
      ]);
      assert.equal(await client.executeScript("return document.querySelector('.banner a')?.innerText;", []), "Open");
      await screenshot(client, "dialog-critical-notification");

      await clickText(client, "Dismiss", "[role=dialog] button");
      await waitForText(client, "Second notice", { selector: "[role=dialog]" });
      const ack = fixture.backend.requests.find((r) => r.path === "/ack-notification");
      assert.equal(ack.body.notificationId, "n-crit-1");
      assert.match(ack.body.deviceIdHash, /^quorvel-device-[0-9a-f]{64}$/);

      // Escape dismisses a dismissible critical notice too.
      await pressKeys(client, escape);
      await waitFor(client, "document.querySelector('[role=dialog]') === null");
      await clickText(client, "Dismiss", ".banner button");
      await waitFor(client, "!document.body.innerText.includes('New adapters')");
      await screenshot(client, "banners-notifications");
      assert.deepEqual(
        fixture.backend.requests.filter((r) => r.path === "/ack-notification").map((r) => r.body.notificationId),
        ["n-crit-1", "n-crit-2", "n-info"],
      );
      // A notification that is not dismissible has no "Dismiss".
      const warn = await client.executeScript(
        "return [...document.querySelectorAll('.banner')].find((b) => b.innerText.includes('Backend maintenance')).querySelectorAll('button').length;",
        [],
      );
      assert.equal(warn, 0);
    });
  });

  it("removes a dismissed notification even when the acknowledgement fails", async () => {
    fixture.backend.route("GET /get-notifications", () => ({ json: { items: [notification("n-1")], message: null } }));
    fixture.backend.route("POST /ack-notification", () => ({ status: 500, text: "down" }));
    await withApp(async (client) => {
      await waitForText(client, "Title n-1");
      await clickText(client, "Dismiss");
      await waitFor(client, "!document.body.innerText.includes('Title n-1')");
      const events = (await hostLog(client)).events.filter((e) => e.kind === "message");
      assert.deepEqual(events, []);
    });
  });
});
