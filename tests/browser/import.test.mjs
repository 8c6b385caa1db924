// Pasting and uploading traces in the log import view, and the supported
// schemas panel with its examples.
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, it } from "node:test";
import {
  appFixture, typeKeys, clickText, fillField, findElement, hostLog, invoke, screenshot, waitFor, waitForText,
} from "./harness.mjs";
import { clickContaining, openTab } from "./runDetailHelpers.mjs";

const fixture = appFixture({ open: true });

async function openImportView() {
  if (!(await fixture.client.executeScript("return document.querySelector('.import-view') !== null;", []))) {
    if (await fixture.client.executeScript("return document.querySelector('.hub') === null;", [])) await clickText(fixture.client, "Back");
    await clickText(fixture.client, "Analyze Logs", ".hub-way .hub-way-title");
  }
  await waitFor(fixture.client, "document.querySelector('.import-view') !== null");
}

async function alerts() {
  return (await hostLog(fixture.client)).events.filter((e) => e.kind === "message").map((e) => e.text);
}

async function lastStoredRun() {
  const runs = await invoke(fixture.client, "list_runs");
  return runs.ok[0];
}

// Puts a file into the hidden chooser as a user's choice would.
async function chooseFile(name, bytes) {
  await fixture.client.executeScript(
    `const [name, base64] = arguments;
     const data = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
     const input = document.querySelector('.import-view input[type=file]');
     const transfer = new DataTransfer();
     transfer.items.add(new File([data], name));
     input.files = transfer.files;
     input.dispatchEvent(new Event("change", { bubbles: true }));`,
    [name, Buffer.from(bytes).toString("base64")],
  );
}

describe("pasting a trace", () => {
  it("stores a messages JSON and opens the new run", async () => {
    await openImportView();
    await screenshot(fixture.client, "import-empty");
    const trace = {
      title: "Refund question",
      messages: [
        { role: "user", content: "What is the refund policy?" },
        { role: "assistant", content: "Let me check." },
      ],
    };
    await fillField(fixture.client, "Paste raw logs here", JSON.stringify(trace, null, 2));
    // Typed as a user types, key by key.
    await typeKeys(fixture.client, await findElement(fixture.client, "input", { text: "Optional title" }), "Refund check");
    await screenshot(fixture.client, "import-pasted");
    await clickText(fixture.client, "Analyze Logs", "button");
    await waitFor(fixture.client, "document.querySelector('.workspace')?.dataset.view === 'run-detail'");
    const stored = await lastStoredRun();
    assert.equal(stored.title, "Refund check");
    assert.equal(stored.source_schema, "messages");
    const shownId = await fixture.client.executeScript("return document.querySelector('[data-run-id]')?.dataset.runId;", []);
    assert.equal(Number(shownId), stored.id);
    // Back from a run just imported leads to a fresh, empty import view.
    await clickText(fixture.client, "Back");
    await waitFor(fixture.client, "document.querySelector('.import-view textarea')?.value === ''");
  });

  it("wraps plain text as one user message titled Imported Logs Run", async () => {
    await openImportView();
    await fillField(fixture.client, "Paste raw logs here", "  agent started\nagent failed: timeout  ");
    await clickText(fixture.client, "Analyze Logs", "button");
    await waitFor(fixture.client, "document.querySelector('.workspace')?.dataset.view === 'run-detail'");
    const stored = await lastStoredRun();
    assert.equal(stored.title, "Imported Logs Run");
    assert.equal(stored.source_schema, "messages");
    const detail = await invoke(fixture.client, "get_run_detail", { runId: stored.id });
    assert.equal(detail.ok.steps.length, 1);
    assert.match(JSON.stringify(detail.ok.steps[0]), /agent failed: timeout/);
    await clickText(fixture.client, "Back");
  });

  it("imports a log holding half an emoji as an escape, each lone half read as U+FFFD", async () => {
    await openImportView();
    await fillField(fixture.client, "Optional title", "Cut emoji");
    // A logger that cut its texts by UTF-16 length left "\ud83d" behind, in a
    // text and in a key; a whole pair stays an emoji.
    const text = String.raw`{"messages": [
  {"role": "user", "content": "Where is my order? \ud83d"},
  {"role": "assistant", "content": "On its way \ud83d\ude9a and \ude00", "metadata": {"mood \ud83d": "glad"}}
]}`;
    await fillField(fixture.client, "Paste raw logs here", text);
    await screenshot(fixture.client, "import-lone-surrogate");
    const alertsBefore = (await alerts()).length;
    await clickText(fixture.client, "Analyze Logs", "button");
    await waitFor(fixture.client, "document.querySelector('.workspace')?.dataset.view === 'run-detail'");
    assert.deepEqual((await alerts()).slice(alertsBefore), []);
    const stored = await lastStoredRun();
    assert.equal(stored.title, "Cut emoji");
    const detail = await invoke(fixture.client, "get_run_detail", { runId: stored.id });
    assert.equal(detail.ok.steps.length, 2);
    const stepsText = JSON.stringify(detail.ok.steps);
    assert.ok(stepsText.includes("Where is my order? \uFFFD"), stepsText);
    assert.ok(stepsText.includes("On its way \u{1F69A} and \uFFFD"), stepsText);

    await waitFor(fixture.client, "[...document.querySelectorAll('.summary-panel .figure-card')].some((c) => c.innerText.includes('Steps') && c.querySelector('.figure-value').innerText === '2')");
    await openTab(fixture.client, "Step Details");
    await clickContaining(fixture.client, ".step-card-head", "Step 0");
    await waitForText(fixture.client, "Where is my order? \uFFFD", { selector: ".step-card-body" });
    await screenshot(fixture.client, "import-lone-surrogate-steps");
    await clickText(fixture.client, "Back");
  });

  const refusals = [
    { name: "a JSON number", text: "42", alert: "Something went wrong while analyzing logs: Adapter generic_json could not normalize the payload" },
    { name: "blank text", text: "  \n\t ", alert: "Please paste logs or upload a log file." },
  ];
  for (const { name, text, alert } of refusals) {
    it(`alerts and stores nothing for ${name}`, async () => {
      await openImportView();
      const before = (await invoke(fixture.client, "list_runs")).ok.length;
      await fillField(fixture.client, "Paste raw logs here", text);
      await clickText(fixture.client, "Analyze Logs", "button");
      await waitFor(fixture.client, `window.__quorvelShell.invoke("test_host_log").then((l) => l.events.some((e) => e.kind === "message" && e.text === ${JSON.stringify(alert)}))`);
      assert.equal((await invoke(fixture.client, "list_runs")).ok.length, before);
      // What the user typed stays, to correct and retry.
      assert.equal(await fixture.client.executeScript("return document.querySelector('.import-view textarea').value;", []), text);
    });
  }
});

describe("uploading a file", () => {
  const refused = [
    { name: "notes.csv", bytes: Buffer.from("a,b\n"), error: "Please upload a .txt, .log, or .json file." },
    { name: "trace.json.bak", bytes: Buffer.from("{}"), error: "Please upload a .txt, .log, or .json file." },
    { name: "empty.log", bytes: Buffer.from(" \n  \n"), error: "The selected file is empty." },
    { name: "huge.json", bytes: Buffer.alloc(5 * 1024 * 1024 + 1, 0x20), error: "File is too large. Please upload a file under 5 MB." },
  ];
  for (const { name, bytes, error } of refused) {
    it(`refuses ${name}`, async () => {
      await openImportView();
      await fillField(fixture.client, "Paste raw logs here", "kept text");
      await chooseFile(name, bytes);
      await waitForText(fixture.client, error, { selector: ".upload-error" });
      assert.equal(await fixture.client.executeScript("return document.querySelector('.import-view textarea').value;", []), "kept text");
      if (name === "huge.json") await screenshot(fixture.client, "import-upload-error");
    });
  }

  it("imports a 1 MB JSON file, sending the text cut to the importer's limit", async () => {
    await openImportView();
    await fillField(fixture.client, "Paste raw logs here", "");
    await fillField(fixture.client, "Optional title", "");
    const messages = [];
    for (let i = 0; messages.length === 0 || JSON.stringify(messages).length < 1024 * 1024; i++) {
      messages.push({ role: i % 2 ? "assistant" : "user", content: `turn ${i} ` + "é".repeat(400) });
    }
    const text = JSON.stringify({ messages });
    assert.ok(Buffer.byteLength(text) > 1024 * 1024);
    await chooseFile("big_trace-2024.json", Buffer.from(text));
    await waitForText(fixture.client, "Uploaded file: big_trace-2024.json");
    assert.equal(await fixture.client.executeScript("return document.querySelector('.import-view input[type=text]').value;", []), "big trace 2024");
    await screenshot(fixture.client, "import-uploaded");
    await clickText(fixture.client, "Analyze Logs", "button");
    await waitFor(fixture.client, "document.querySelector('.workspace')?.dataset.view === 'run-detail'", 60_000);
    const stored = await lastStoredRun();
    assert.equal(stored.title, "big trace 2024");
    const detail = await invoke(fixture.client, "get_run_detail", { runId: stored.id });
    assert.equal(detail.ok.steps.length, messages.length);
    await clickText(fixture.client, "Back");
  });

  it("keeps a typed title and clears only the upload", async () => {
    await openImportView();
    await fillField(fixture.client, "Optional title", "My title");
    await chooseFile("TRACE.JSON", Buffer.from('{"messages": []}'));
    await waitForText(fixture.client, "Uploaded file: TRACE.JSON");
    assert.equal(await fixture.client.executeScript("return document.querySelector('.import-view input[type=text]').value;", []), "My title");
    await clickText(fixture.client, "Clear Upload");
    await waitFor(fixture.client, "!document.body.innerText.includes('Uploaded file:')");
    assert.equal(await fixture.client.executeScript("return document.querySelector('.import-view textarea').value;", []), '{"messages": []}');
  });
});

describe("the supported schemas panel", () => {
  it("lists the importer's five shapes and copies each example, which imports as its shape", async () => {
    await openImportView();
    await clickText(fixture.client, "Show", ".schemas-toggle-state");
    await waitFor(fixture.client, "document.querySelectorAll('.schema-row').length === 5");
    const rows = await fixture.client.executeScript(
      "return [...document.querySelectorAll('.schema-row')].map((row) => row.innerText.split('\\n')[0]);",
      [],
    );
    assert.equal(rows.length, 5);
    await fixture.client.executeScript("document.querySelector('.schemas-panel').scrollIntoView();", []);
    await screenshot(fixture.client, "schemas-panel");

    const expected = {
      "Native wrapped JSON": ["native", "native"],
      "Messages JSON": ["messages", "high"],
      "Trace / events JSON": ["trace_events", "high"],
      "OTEL JSON": ["otel_openinference", "partial"],
      "OpenInference JSON": ["otel_openinference", "partial"],
      "Unsupported JSON": ["generic_json", "best_effort"],
    };
    // Copying puts the snippet on the clipboard; each pasted snippet imports
    // with its row's schema.
    await fixture.client.executeScript(
      `window.__copied = [];
       const write = (text) => { window.__copied.push(text); return Promise.resolve(); };
       Object.defineProperty(navigator, "clipboard", { configurable: true, value: { writeText: write } });`,
      [],
    );
    for (const [title, [schema, level]] of Object.entries(expected)) {
      const card = await findElement(fixture.client, ".schema-example", { text: title });
      await fixture.client.executeScript("arguments[0].querySelector('button').click();", [card]);
      await waitFor(fixture.client, `[...document.querySelectorAll('.schema-example')].some((c) => c.getAttribute('aria-label') === ${JSON.stringify(title)} && c.querySelector('button').innerText === 'Copied')`);
      const snippet = await fixture.client.executeScript("return window.__copied[window.__copied.length - 1];", []);
      const imported = await invoke(fixture.client, "import_trace", { request: { payload: JSON.parse(snippet), source_text: snippet } });
      assert.deepEqual([imported.ok.detected_schema, imported.ok.support_level], [schema, level], title);
      const chip = await fixture.client.executeScript("return arguments[0].querySelector('.chip').innerText;", [card]);
      assert.equal(chip.toLowerCase().replace(" ", "_"), level, `${title} shows the support the import gives`);
    }
    await screenshot(fixture.client, "schemas-copied");
  });
});
