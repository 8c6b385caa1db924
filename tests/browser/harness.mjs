// Starts WebKitWebDriver on a free loopback port and opens sessions on the
// test host. Nothing here downloads a driver or a browser: the driver is the
// system's, the browser is our own test host.
import { spawn } from "node:child_process";
import { mkdtempSync, mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { createServer as createHttpServer } from "node:http";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before } from "node:test";
import WebDriver from "webdriver";

export const testHost = process.env.QUORVEL_TEST_HOST;
export const artifactsDir = process.env.QUORVEL_ARTIFACTS_DIR ?? join(tmpdir(), "quorvel-artifacts");
if (!testHost) throw new Error("QUORVEL_TEST_HOST must name the test host binary");
mkdirSync(artifactsDir, { recursive: true });

const driverBinary = process.env.QUORVEL_WEBDRIVER ?? "/usr/bin/WebKitWebDriver";
const stepTimeoutMs = 20_000;

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function waitForDriver(port, deadline) {
  while (Date.now() < deadline) {
    try {
      const reply = await fetch(`http://127.0.0.1:${port}/status`, { signal: AbortSignal.timeout(1000) });
      if (reply.ok) return;
    } catch {
      // not listening yet
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error("WebKitWebDriver did not start");
}

// A fresh folder for the test host's data (its XDG_DATA_HOME).
export function makeDataHome() {
  return mkdtempSync(join(tmpdir(), "quorvel-browser-"));
}

// One driver for a test file; the test hosts it starts keep their data in
// `dataHome` and inherit `env`.
export async function startDriver({ dataHome = makeDataHome(), env = {} } = {}) {
  const port = await freePort();
  const driver = spawn(driverBinary, [`--port=${port}`, "--host=local"], {
    env: { ...process.env, ...env, XDG_DATA_HOME: dataHome },
    stdio: ["ignore", "ignore", "inherit"],
  });
  // The web engine's helper processes may still be writing their last files
  // into the data folder for a while after the driver is told to stop, the
  // longer the busier the machine. A folder they keep filling past the
  // retries is left behind in the temporary folder, not counted a failure.
  const stop = () => {
    if (driver.exitCode === null) driver.kill("SIGTERM");
    try {
      rmSync(dataHome, { recursive: true, force: true, maxRetries: 20, retryDelay: 50 });
    } catch (error) {
      console.warn(`left ${dataHome} behind: ${error.message}`);
    }
  };
  process.once("exit", stop);
  await waitForDriver(port, Date.now() + stepTimeoutMs);
  return { port, dataHome, stop };
}

// A session on a new test host process, with its page rendered.
export async function openSession(driver) {
  const client = await WebDriver.newSession({
    hostname: "127.0.0.1",
    port: driver.port,
    path: "/",
    logLevel: "silent",
    connectionRetryCount: 0,
    connectionRetryTimeout: stepTimeoutMs,
    capabilities: {
      alwaysMatch: { "webkitgtk:browserOptions": { binary: testHost, args: [] } },
      firstMatch: [{}],
    },
  });
  await client.setTimeouts(undefined, undefined, stepTimeoutMs);
  await waitFor(client, "document.getElementById('root')?.childElementCount > 0");
  return client;
}

export async function closeSession(client) {
  try {
    await client.deleteSession();
  } catch {
    // The test host exits with its window; the driver may report it gone.
  }
}

// The driver's answer when an element it was handed or was about to hand back
// left the page meanwhile: React drew it anew.
function isStale(error) {
  return error?.name === "stale element reference";
}

// Runs a script that finds an element; null when the element it found left the
// page before the driver could hand it back (the caller looks again).
async function findByScript(client, script, args) {
  try {
    return await client.executeScript(script, args);
  } catch (error) {
    if (isStale(error)) return null;
    throw error;
  }
}

// Polls a page expression until it is truthy.
export async function waitFor(client, expression, timeoutMs = stepTimeoutMs) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await findByScript(client, `return ${expression};`, []);
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${expression}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

// Calls a command through the page's bridge: {ok: value} or {error: text}.
// (The page hands the driver {value} or {rejected}: the driver takes a result
// with an "error" member for a failure of its own.)
export async function invoke(client, command, args = {}) {
  const reply = await client.executeAsyncScript(
    `const [command, args, done] = arguments;
     window.__quorvelShell.invoke(command, args).then(
       (value) => done({ value: value === undefined ? null : value }),
       (error) => done({ rejected: typeof error === "string" ? error : "not a text: " + String(error) }));`,
    [command, args],
  );
  return "rejected" in reply ? { error: reply.rejected } : { ok: reply.value };
}

// Posts a call straight to the shell's channel with any key, as a page
// without the bridge would: the envelope the shell answers.
export async function postRaw(client, command, key) {
  const text = await client.executeAsyncScript(
    `const [command, key, done] = arguments;
     window.webkit.messageHandlers.quorvelIpc
       .postMessage({ meta: JSON.stringify({ cmd: command, key, headers: {} }), body: "{}" })
       .then(done, (error) => done(JSON.stringify({ ok: false, error: "post failed: " + String(error) })));`,
    [command, key],
  );
  return JSON.parse(text);
}

export async function hostLog(client) {
  const reply = await invoke(client, "test_host_log");
  if (reply.error) throw new Error(reply.error);
  return reply.ok;
}

// Resident memory in KiB of a process and all its descendants (the web
// engine's helper processes), read from /proc.
export function treeResidentKiB(pid) {
  let total = 0;
  const visit = (id) => {
    try {
      const status = readFileSync(`/proc/${id}/status`, "utf8");
      total += Number(/VmRSS:\s+(\d+)/.exec(status)?.[1] ?? 0);
      for (const task of readdirSync(`/proc/${id}/task`)) {
        const children = readFileSync(`/proc/${id}/task/${task}/children`, "utf8").trim();
        for (const child of children ? children.split(/\s+/) : []) visit(child);
      }
    } catch {
      // the process ended meanwhile
    }
  };
  visit(pid);
  return total;
}

// ---------------------------------------------------------------------------
// Helpers for the page's own tests: a fake backend on loopback, a test host
// pointed at it, and ways to find, wait for and picture what the page shows.

export const anonKey = "test-anon-key";

// An update-check reply: nothing available unless `fields` say otherwise.
export function updateReply(fields = {}) {
  return {
    json: {
      updateAvailable: false,
      latestVersion: null,
      minimumSupportedVersion: null,
      mandatory: false,
      downloadUrl: null,
      signature: null,
      releaseNotes: null,
      publishedAt: null,
      message: null,
      ...fields,
    },
  };
}

function defaultRoutes() {
  return {
    "GET /update-check": () => updateReply(),
    "GET /get-notifications": () => ({ json: { items: [], message: null } }),
    "POST /record-release-install": () => ({ json: { ok: true, countedInstall: true, message: null } }),
    "POST /ack-notification": () => ({ json: { ok: true, message: null } }),
    "POST /submit-feedback": () => ({ json: { ok: true, message: null } }),
  };
}

// A scriptable stand-in for the maker's backend on 127.0.0.1. Every request is
// recorded in `requests` ({method, path, query, body, authorization, at}).
// `route("GET /update-check", handler)` sets what a route answers: the
// handler gets the recorded request and returns {status?, json?, text?,
// delayMs?} or {hang: true} (never answered). `reset()` restores the default
// routes and clears the record.
export async function startBackend() {
  let routes = defaultRoutes();
  const requests = [];
  const hanging = new Set();
  const server = createHttpServer((req, res) => {
    const chunks = [];
    req.on("data", (chunk) => chunks.push(chunk));
    req.on("end", async () => {
      const url = new URL(req.url, "http://127.0.0.1");
      const text = Buffer.concat(chunks).toString("utf8");
      let body = null;
      try {
        body = text ? JSON.parse(text) : null;
      } catch {
        body = text;
      }
      const record = {
        method: req.method,
        path: url.pathname,
        query: Object.fromEntries(url.searchParams),
        body,
        authorization: req.headers.authorization ?? null,
        at: Date.now(),
      };
      requests.push(record);
      const handler = routes[`${req.method} ${url.pathname}`];
      const reply = handler ? await handler(record) : { status: 404, json: { message: "no such route" } };
      if (reply.hang) {
        hanging.add(res);
        res.on("close", () => hanging.delete(res));
        return;
      }
      if (reply.delayMs) await new Promise((r) => setTimeout(r, reply.delayMs));
      const payload = reply.text ?? JSON.stringify(reply.json ?? null);
      res.writeHead(reply.status ?? 200, { "content-type": "application/json" });
      res.end(payload);
    });
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}`,
    requests,
    route(key, handler) {
      routes[key] = handler;
    },
    reset() {
      routes = defaultRoutes();
      requests.length = 0;
    },
    // The recorded paths in order, e.g. ["/record-release-install", ...].
    paths() {
      return requests.map((r) => r.path);
    },
    // Drops the connections of requests left unanswered.
    dropHanging() {
      for (const res of hanging) res.destroy();
    },
    close() {
      for (const res of hanging) res.destroy();
      return new Promise((resolve) => server.close(resolve));
    },
  };
}

// A WebDriver for test hosts that talk to `backend` and keep their data in a
// fresh folder (or `dataHome`).
export function startAppDriver({ backend, dataHome, env = {} } = {}) {
  return startDriver({
    dataHome,
    env: {
      APP_BACKEND_BASE_URL: backend ? backend.url : "http://127.0.0.1:9",
      APP_BACKEND_ANON_KEY: anonKey,
      HTTP_PROXY: "",
      HTTPS_PROXY: "",
      ALL_PROXY: "",
      http_proxy: "",
      https_proxy: "",
      all_proxy: "",
      NO_PROXY: "127.0.0.1,localhost",
      ...env,
    },
  });
}

// A test file's fake backend and driver, started before its tests and
// stopped after them; with `open`, also one page already past the agreement
// (`fixture.client`).
export function appFixture({ open = false } = {}) {
  const fixture = { backend: null, driver: null, client: null };
  before(async () => {
    fixture.backend = await startBackend();
    fixture.driver = await startAppDriver({ backend: fixture.backend });
    if (open) fixture.client = await openApp(fixture.driver);
  });
  after(async () => {
    try {
      if (fixture.client) await closeSession(fixture.client);
      fixture.driver?.stop();
    } finally {
      // Left open, the backend would keep the test file running until its
      // time limit.
      await fixture.backend?.close();
    }
  });
  return fixture;
}

// Text of the whole page as the user reads it.
export function pageText(client) {
  return client.executeScript("return document.body.innerText;", []);
}

// Waits until the page shows `text` somewhere (or inside `selector`).
export async function waitForText(client, text, { selector = "body", timeoutMs = stepTimeoutMs } = {}) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const found = await client.executeScript(
      `const [selector, text] = arguments;
       return [...document.querySelectorAll(selector)]
         .some((node) => node.innerText.includes(text) || node.textContent.includes(text));`,
      [selector, text],
    );
    if (found) return;
    if (Date.now() > deadline) {
      const shown = await pageText(client);
      throw new Error(`timed out waiting for "${text}"; the page shows:\n${shown.slice(0, 2000)}`);
    }
    await new Promise((r) => setTimeout(r, 50));
  }
}

// The element reference of the first element matching a CSS selector whose
// text (trimmed) equals `text`, when given; waits until there is one.
export async function findElement(client, selector, { text, timeoutMs = stepTimeoutMs } = {}) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const element = await findByScript(
      client,
      `const [selector, text] = arguments;
       return [...document.querySelectorAll(selector)]
         .find((node) => text === null || node.innerText.trim() === text || node.value === text
           || node.getAttribute("aria-label") === text || node.getAttribute("placeholder") === text) ?? null;`,
      [selector, text ?? null],
    );
    if (element) return element;
    if (Date.now() > deadline) throw new Error(`no element ${selector}${text ? ` "${text}"` : ""}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

function elementId(element) {
  return Object.values(element)[0];
}

// Clicks the button (or link, or any `selector`) showing `text`. One that the
// page draws anew between being found and being clicked is found again.
export async function clickText(client, text, selector = "button, a, [role=tab], [role=button]") {
  const deadline = Date.now() + stepTimeoutMs;
  for (;;) {
    const element = await findElement(client, selector, { text });
    try {
      await client.elementClick(elementId(element));
      return;
    } catch (error) {
      if (!isStale(error) || Date.now() > deadline) throw error;
    }
  }
}

// Replaces the value of a text field found by its placeholder, label or
// value (among `selector`), as typing would (React sees the input events).
export async function fillField(client, label, value, { selector = "input, textarea" } = {}) {
  const element = await findElement(client, selector, { text: label });
  await client.executeScript(
    `const [node, value] = arguments;
     const proto = node instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
     Object.getOwnPropertyDescriptor(proto, "value").set.call(node, value);
     node.dispatchEvent(new Event("input", { bubbles: true }));`,
    [element, value],
  );
}

export async function typeKeys(client, element, keys) {
  await client.elementSendKeys(elementId(element), keys);
}

// Sends keys to whatever has the focus (WebDriver key codes: "\uE004" Tab,
// "\uE00C" Escape, "\uE007" Enter, "\uE014" ArrowRight).
export async function pressKeys(client, keys) {
  const active = await client.getActiveElement();
  await client.elementSendKeys(elementId(active), keys);
}

// Resizes the window (the test host opens at 800 by 600).
export async function setWindowSize(client, width, height) {
  await client.setWindowRect(null, null, width, height);
}

// Saves what the window shows as build/artifacts/<name>.png.
export async function screenshot(client, name) {
  await new Promise((r) => setTimeout(r, 150));
  // Two frames, so that what the page last changed is on the display.
  await client.executeAsyncScript(
    "const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done(true)));", []);
  const shot = await invoke(client, "test_host_screenshot");
  if (shot.error) throw new Error(`screenshot ${name}: ${shot.error}`);
  writeFileSync(join(artifactsDir, `${name}.png`), Buffer.from(shot.ok, "base64"));
}

// Waits until the start screen's image is decoded and painted.
export async function waitForSplash(client) {
  await client.executeAsyncScript(
    `const done = arguments[0];
     const image = document.querySelector(".start-splash");
     if (!image) return done(false);
     image.decode().then(() => requestAnimationFrame(() => requestAnimationFrame(() => done(true))), () => done(false));`,
    [],
  );
}

// Opens the page on a new test host and waits for the workspace (or, with
// `until: "start"`, for anything at all). With `acceptAgreement` the
// agreement is accepted through its button.
export async function openApp(driver, { acceptAgreement = true, until = "workspace" } = {}) {
  const client = await openSession(driver);
  if (until === "workspace") {
    await waitFor(client, "document.querySelector('.workspace') !== null", 30_000);
    if (acceptAgreement) await acceptAgreementIfShown(client);
  }
  return client;
}

export async function acceptAgreementIfShown(client) {
  const shown = await client.executeScript(
    "return [...document.querySelectorAll('button')].some((b) => b.innerText.trim() === 'I Agree and Continue');",
    [],
  );
  if (shown) await clickText(client, "I Agree and Continue");
  await waitFor(client, "!document.querySelector('.agreement')");
}

// Stores a run through the real importer, as the import view would.
export async function storeRun(client, payload, saveOverrides = {}) {
  const imported = await invoke(client, "import_trace", { request: { payload, persist: false } });
  if (imported.error) throw new Error(imported.error);
  const reply = imported.ok;
  const saved = await invoke(client, "save_imported_run", {
    request: {
      title: reply.run.title ?? "Stored run",
      status: reply.run.status ?? "completed",
      summary: reply.run.summary ?? null,
      source_schema: reply.detected_schema,
      adapter_name: reply.adapter_name,
      support_level: reply.support_level,
      import_warnings: reply.import_warnings,
      payload_sha256: reply.payload_sha256,
      provenance_status: reply.provenance_status,
      store_raw_payload: false,
      steps: reply.run.steps,
      ...saveOverrides,
    },
  });
  if (saved.error) throw new Error(saved.error);
  return saved.ok.run;
}
