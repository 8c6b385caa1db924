// The desktop shell as a user's page meets it: the window, the bridge, the
// invoke key, the grants, the plugins and the content security policy.
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import {
  artifactsDir, closeSession, hostLog, invoke, makeDataHome, openApp, openSession, postRaw, startDriver,
  screenshot, treeResidentKiB, waitFor, waitForText,
} from "./harness.mjs";

let driver;
let savePath;

before(async () => {
  const dataHome = makeDataHome();
  mkdirSync(join(dataHome, "exports"));
  savePath = join(dataHome, "exports", "run 7 ü_report.json");
  // The scripted save dialog answers this path.
  driver = await startDriver({ dataHome, env: { QUORVEL_TEST_SAVE_PATH: savePath } });
});

after(() => driver?.stop());

describe("the window", () => {
  let client;
  before(async () => {
    // The page's own agreement dialog would lie over what these tests click.
    client = await openApp(driver);
  });
  after(() => closeSession(client));

  it("is one 800 by 600 window titled Quorvel showing the page", async () => {
    const log = await hostLog(client);
    // Files dropped on the window never reach the page.
    assert.deepEqual(log.window, {
      title: "Quorvel",
      width: 800,
      height: 600,
      pageAcceptsDrops: false,
      icon: { width: 32, height: 32 },
    });
    assert.equal(await client.getUrl(), "quorvel://localhost/index.html");
    // The picture shows the workspace once the accepted agreement has closed.
    await waitForText(client, "Recent Runs");
    await waitFor(client, "document.querySelector('[role=dialog]') === null");
    await screenshot(client, "quorvel-window");

    // Figures for the record, not a pass mark: start-up to the first painted
    // page, and the memory of the program with its web engine processes.
    const paint = await client.executeScript(
      `const entry = performance.getEntriesByType("paint").find((e) => e.name === "first-contentful-paint");
       return entry ? performance.timeOrigin + entry.startTime : null;`,
      [],
    );
    const figures = {
      startupToFirstPaintMs: paint === null ? null : Math.round(paint - log.startedAtMs),
      residentKiB: treeResidentKiB(log.pid),
    };
    writeFileSync(join(artifactsDir, "startup.json"), JSON.stringify(figures, null, 2) + "\n");
  });

  it("paints a first screen that the page replaces when it mounts", async () => {
    // The window's first frame comes from the page's static markup; the page's
    // own screen must take its place rather than lie beneath it.
    const html = await client.executeScript(
      `return fetch("/index.html").then((r) => r.text());`,
      [],
    );
    assert.match(html, /<div id="root">\s*<div class="first-screen"[^>]*>[\s\S]*Quorvel/);
    await waitFor(
      client,
      `document.querySelector(".first-screen") === null && document.getElementById("root").childElementCount > 0`,
    );
  });

  it("answers the page's calls through the bridge", async () => {
    const schemas = await invoke(client, "list_supported_schemas");
    assert.deepEqual(
      schemas.ok.map((row) => [row.schema, row.supportLevel]),
      [
        ["native", "native"],
        ["messages", "high"],
        ["trace_events", "high"],
        ["otel_openinference", "partial"],
        ["generic_json", "best_effort"],
      ],
    );
    assert.deepEqual(schemas.ok[0], {
      name: "Native",
      schema: "native",
      supportLevel: "native",
      adapterName: "native",
      description: "Canonical run plus steps payload used by the desktop app.",
    });
    assert.deepEqual(await invoke(client, "list_supported_schemas ", {}), {
      error: "Command list_supported_schemas  not found",
    });
    assert.deepEqual(await invoke(client, "import_trace", {}), {
      error: "invalid args `request` for command `import_trace`: command import_trace missing required key request",
    });
  });

  it("never lets a hook of another page script see the invoke key", async () => {
    const result = await client.executeAsyncScript(
      `const done = arguments[0];
       const key = window.__quorvelTestInvokeKey;
       const stringify = JSON.stringify;
       const leaks = [];
       let busy = false;
       const check = (where, value) => {
         if (busy) return;
         busy = true;
         try {
           const text = typeof value === "string" ? value : stringify(value);
           if (text && text.includes(key)) leaks.push(where);
         } catch {
           // not serialisable: holds no key text
         } finally {
           busy = false;
         }
       };
       JSON.stringify = function (...args) {
         check("JSON.stringify", args[0]);
         return stringify.apply(JSON, args);
       };
       Object.defineProperty(Object.prototype, "toJSON", {
         configurable: true,
         get() {
           check("toJSON", this);
           return undefined;
         },
       });
       const members = ["meta", "body", "raw", "key", "headers"];
       for (const name of members) {
         Object.defineProperty(Object.prototype, name, {
           configurable: true,
           set(value) {
             check("setter " + name, this);
             Object.defineProperty(this, name, { value, writable: true, enumerable: true, configurable: true });
           },
         });
       }
       const restore = () => {
         JSON.stringify = stringify;
         delete Object.prototype.toJSON;
         for (const name of members) delete Object.prototype[name];
       };
       const outcome = (p) => p.then((v) => ({ ok: v }), (e) => ({ error: e }));
       Promise.all([
         outcome(window.__quorvelShell.invoke("list_supported_schemas")),
         outcome(window.__quorvelShell.invoke("plugin:fs|write_text_file", new Uint8Array([120]),
             { headers: { path: "%2Fnowhere" } })),
       ]).then((replies) => {
         restore();
         done({ leaks, rows: replies[0].ok?.length ?? replies[0].error, write: replies[1].error });
       });`,
      [],
    );
    assert.deepEqual(result, {
      leaks: [],
      rows: 5,
      write: "Writing to /nowhere is not allowed: choose the file in the save dialog first",
    });
  });

  it("serves the page's own files from memory and nothing else", async () => {
    const statuses = await client.executeAsyncScript(
      `const done = arguments[0];
       const status = (path) => fetch(path).then((r) => r.status, (e) => "failed: " + e.message);
       Promise.all(["/index.html", "/missing.png", "/../../etc/passwd", "file:///etc/passwd"].map(status)).then(done);`,
      [],
    );
    assert.deepEqual(statuses.slice(0, 3), [200, 404, 404]);
    assert.match(String(statuses[3]), /^failed/);
  });

  it("refuses plugin commands outside the window's grants", async () => {
    assert.deepEqual(await invoke(client, "plugin:fs|read_text_file", { path: "/etc/passwd" }), {
      error: "Command plugin:fs|read_text_file not allowed by ACL",
    });
    assert.deepEqual(await invoke(client, "plugin:opener|open_path", { path: "/etc" }), {
      error: "Command plugin:opener|open_path not allowed by ACL",
    });
  });

  it("opens only web, mail and telephone addresses, through the desktop's handler", async () => {
    assert.deepEqual(await invoke(client, "plugin:opener|open_url", { url: "file:///etc/passwd" }), {
      error: "Not allowed to open url file:///etc/passwd",
    });
    assert.deepEqual(await invoke(client, "plugin:opener|open_url", { url: "https://example.com/download" }), {
      ok: null,
    });
    // A link meant for a new window goes to the opener; the page stays.
    await client.executeScript(
      `const a = document.createElement("a");
       a.id = "external"; a.href = "https://example.com/notes"; a.target = "_blank"; a.textContent = "notes";
       document.body.appendChild(a);`,
      [],
    );
    await client.elementClick(await client.findElement("css selector", "#external").then((e) => Object.values(e)[0]));
    const opened = await waitFor(
      client,
      `window.__quorvelShell.invoke("test_host_log").then((l) => l.events.filter((e) => e.kind === "open_url"))`,
    );
    assert.deepEqual(
      opened.map((e) => e.text),
      ["https://example.com/download", "https://example.com/notes"],
    );
    assert.equal(await client.getUrl(), "quorvel://localhost/index.html");
  });

  it("shows alert and confirm as the native dialogs", async () => {
    await client.executeScript(`alert("Export failed"); alert(); return null;`, []);
    const answer = await client.executeAsyncScript(
      `const done = arguments[0]; Promise.resolve(confirm("Replace the file?")).then(done);`,
      [],
    );
    assert.equal(answer, true);
    const events = (await hostLog(client)).events.filter((e) => e.kind !== "open_url");
    assert.deepEqual(events, [
      { kind: "message", text: "Export failed" },
      { kind: "message", text: "" },
      { kind: "confirm", text: "Replace the file?" },
    ]);
  });

  it("writes text only to the file chosen in the save dialog", async () => {
    const write = (path, text) =>
      client.executeAsyncScript(
        `const [path, text, done] = arguments;
         window.__quorvelShell.invoke("plugin:fs|write_text_file", new TextEncoder().encode(text),
             { headers: { path: encodeURIComponent(path) } })
           .then(() => done({ value: null }), (rejected) => done({ rejected }));`,
        [path, text],
      ).then((reply) => ("rejected" in reply ? { error: reply.rejected } : { ok: reply.value }));
    const other = join(driver.dataHome, "other.json");
    assert.match((await write(other, "x")).error, /is not allowed/);
    const chosen = await invoke(client, "plugin:dialog|save", {
      options: { defaultPath: "run_report.json", filters: [{ name: "JSON", extensions: ["json"] }] },
    });
    assert.deepEqual(chosen, { ok: savePath });
    assert.deepEqual(await write(savePath, '{\n  "export_type": "ü"\n}'), { ok: null });
    assert.equal(readFileSync(savePath, "utf8"), '{\n  "export_type": "ü"\n}');
    assert.equal(existsSync(other), false);
  });

  it("runs no inline script injected into the page", async () => {
    const result = await client.executeAsyncScript(
      `const done = arguments[0];
       let violation = null;
       document.addEventListener("securitypolicyviolation", (e) => { violation = e.violatedDirective; });
       const script = document.createElement("script");
       script.textContent = "window.__inlineRan = true;";
       document.body.appendChild(script);
       setTimeout(() => done({ ran: window.__inlineRan === true, violation }), 200);`,
      [],
    );
    assert.equal(result.ran, false);
    assert.match(result.violation, /^script-src/);
  });

  it("keeps the page when something tries to navigate elsewhere", async () => {
    for (const target of ["https://example.com/", "file:///etc/passwd"]) {
      await client.executeScript(`location.href = arguments[0];`, [target]);
      await new Promise((r) => setTimeout(r, 300));
      assert.equal(await client.getUrl(), "quorvel://localhost/index.html");
    }
  });
});

describe("the invoke key", () => {
  it("is drawn anew at every start and a call with another key is refused", async () => {
    const first = await openSession(driver);
    const oldKey = await first.executeScript("return window.__quorvelTestInvokeKey;", []);
    assert.equal(oldKey.length, 20);
    assert.equal((await postRaw(first, "test_host_log", oldKey)).ok, true);
    assert.deepEqual(await postRaw(first, "test_host_log", "wrong-key-0123456789"), {
      ok: false,
      error: "Command test_host_log refused: invalid invoke key",
    });
    const malformed = await first.executeAsyncScript(
      `const done = arguments[0]; window.webkit.messageHandlers.quorvelIpc.postMessage(7).then(done);`,
      [],
    );
    assert.deepEqual(JSON.parse(malformed), { ok: false, error: "Malformed command call: expected an object" });
    await closeSession(first);

    const second = await openSession(driver);
    try {
      const newKey = await second.executeScript("return window.__quorvelTestInvokeKey;", []);
      assert.notEqual(newKey, oldKey);
      assert.deepEqual(await postRaw(second, "test_host_log", oldKey), {
        ok: false,
        error: "Command test_host_log refused: invalid invoke key",
      });
      assert.equal((await postRaw(second, "test_host_log", newKey)).ok, true);
    } finally {
      await closeSession(second);
    }
  });
});
