// Starts WebKitWebDriver on a free loopback port and opens sessions on the
// test host. Nothing here downloads a driver or a browser: the driver is the
// system's, the browser is our own test host.
import { spawn } from "node:child_process";
import { mkdtempSync, mkdirSync, readFileSync, readdirSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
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
  const stop = () => {
    if (driver.exitCode === null) driver.kill("SIGTERM");
    rmSync(dataHome, { recursive: true, force: true });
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

// Polls a page expression until it is truthy.
export async function waitFor(client, expression, timeoutMs = stepTimeoutMs) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await client.executeScript(`return ${expression};`, []);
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
