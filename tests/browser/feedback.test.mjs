// Rating a diagnosis in the real window: the feedback panel on a run's
// Summary tab stores the rating on this machine and offers it to the
// backend; the review rules and the stored sizes are checked in the page,
// and nothing is rated before the engine's diagnosis has arrived.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import {
  anonKey, appFixture, closeSession, fillField, openApp, screenshot, setWindowSize, startAppDriver, startBackend,
  waitFor, waitForText,
} from "./harness.mjs";
import { freshSummary, openStoredRun, press, saveFailingRun, storedRatings } from "./ratingAndExport.mjs";
import { holdCommand, releaseCommand, textOf } from "./runDetailHelpers.mjs";

async function waitForStatus(client, text) {
  await waitFor(client, `document.querySelector('.feedback-status')?.innerText === ${JSON.stringify(text)}`);
}

// The three rating buttons of the open form as [text, enabled].
function ratingButtons(client) {
  return client.executeScript(
    `return [...document.querySelectorAll('.feedback-question button')]
       .map((b) => [b.textContent.replace(/\\s+/g, ' ').trim(), !b.disabled]);`,
    [],
  );
}

describe("rating a stored run", () => {
  let backend;
  let driver;
  let client;
  let run;

  before(async () => {
    backend = await startBackend();
    driver = await startAppDriver({ backend });
    client = await openApp(driver);
    run = await saveFailingRun(client, "Shipment lookup");
    await openStoredRun(client, "Shipment lookup");
    // The rating snapshots the diagnosis: wait for it to arrive.
    await waitForText(client, "Timeout or stalled execution");
    await waitForText(client, "Help us catch misdiagnosis");
  });

  after(async () => {
    await closeSession(client);
    driver?.stop();
    await backend?.close();
  });

  it("stores a quick thumbs-up once and hands the same record to the backend", async () => {
    await waitForText(client, "Open feedback when you want to confirm whether this diagnosis was helpful or needs correction.");
    await press(client, "Leave feedback");
    await waitForText(client, "Was this diagnosis helpful?");
    await client.executeScript("document.querySelector('.feedback-panel').scrollIntoView({ block: 'end' });", []);
    await screenshot(client, "feedback-open");
    await press(client, "Diagnosis was correct");
    await waitForText(client, "Thanks, that is helpful. Would you like to leave a short review?");
    backend.requests.length = 0;
    await press(client, "No, send feedback");
    await waitForText(client, "Thanks - your helpful feedback was saved.");
    await waitForText(client, "Feedback submitted for this run");
    await waitForText(client, "Thanks - your feedback was saved.", { selector: ".feedback-confirmation" });
    await screenshot(client, "feedback-submitted");

    const rows = await storedRatings(client);
    assert.equal(rows.length, 1);
    const record = rows[0].payload;
    assert.equal(rows[0].verdict, "correct");
    assert.deepEqual(record.feedback, {
      verdict: "correct",
      expectedLabel: null,
      note: null,
      severityOfProblem: "low",
      review: null,
    });
    assert.deepEqual(record.runRef, { localRunId: String(run.id), compareRunId: null });
    assert.equal(record.analysisMode, "single");
    assert.equal(record.diagnosis.primaryLabel, "Timeout or stalled execution");
    assert.equal(record.traceFormat, "native");
    assert.deepEqual(
      record.stepSummary,
      [
        { stepIndex: 0, stepType: "retrieval", status: "completed", durationMs: 300 },
        { stepIndex: 1, stepType: "tool", status: "failed", durationMs: 5000 },
      ],
    );
    assert.equal(record.runShape.totalSteps, 2);
    assert.equal(record.runShape.traceDurationMs, 5300);

    const sent = backend.requests.filter((r) => r.path === "/submit-feedback");
    assert.equal(sent.length, 1);
    assert.equal(sent[0].method, "POST");
    assert.equal(sent[0].authorization, `Bearer ${anonKey}`);
    assert.deepEqual(sent[0].body, { feedback: record });
    // A submitted panel offers neither the form nor the toggle.
    const shown = await client.executeScript("return document.querySelector('.feedback-panel').innerText;", []);
    assert.doesNotMatch(shown, /Leave feedback|Hide feedback|Was this diagnosis helpful\?/);
  });

  it("stores a correction with its label and note", async () => {
    await freshSummary(client);
    await press(client, "Leave feedback");
    await press(client, "Diagnosis was incorrect");
    await waitForText(client, "Additional feedback");
    await fillField(client, "Optional correction, e.g. Tool output misinterpretation", "  Carrier outage  ");
    await fillField(client, "Optional note about what looked wrong or missing", "The API was down, not slow.");
    await waitForText(client, "27/500");
    await client.executeScript("document.querySelector('.feedback-status-row').scrollIntoView({ block: 'end' });", []);
    await screenshot(client, "feedback-details");
    await press(client, "Save Feedback");
    await waitForText(client, "The detailed feedback form is hidden after submission for this run so the page stays focused.");
    const rows = await storedRatings(client);
    assert.equal(rows.length, 2);
    assert.deepEqual(rows.find((r) => r.verdict === "incorrect").payload.feedback, {
      verdict: "incorrect",
      expectedLabel: "Carrier outage",
      note: "The API was down, not slow.",
      severityOfProblem: "high",
      review: null,
    });
  });

  it("refuses an incomplete review before sending anything, then stores the review", async () => {
    await freshSummary(client);
    await press(client, "Leave feedback");
    await press(client, "Diagnosis was correct");
    await press(client, "Yes, leave a review");
    await waitForText(client, "Short review");
    const before = (await storedRatings(client)).length;
    backend.requests.length = 0;

    const steps = [
      { act: async () => {}, refusal: "Write a short review before submitting, or skip the review." },
      {
        act: () => fillField(client, "What did Quorvel help you understand or fix?", "Pointed straight at the timeout."),
        refusal: "Choose whether we can use the review as a website testimonial.",
      },
      { act: () => press(client, "Yes"), refusal: "Choose first-name or anonymous attribution for the testimonial." },
      {
        act: async () => {
          await press(client, "Use first name");
          await fillField(client, "First name", "   ");
        },
        refusal: "Add your first name or choose anonymous attribution.",
      },
    ];
    for (const { act, refusal } of steps) {
      await act();
      await press(client, "Submit review");
      await waitForStatus(client, refusal);
    }
    await screenshot(client, "feedback-review-refused");
    assert.equal((await storedRatings(client)).length, before);
    assert.deepEqual(backend.paths().filter((p) => p === "/submit-feedback"), []);

    await fillField(client, "First name", " Ana ");
    await screenshot(client, "feedback-review-form");
    await setWindowSize(client, 1280, 900);
    await client.executeScript("document.querySelector('.feedback-panel').scrollIntoView({ block: 'end' });", []);
    await screenshot(client, "feedback-review-form-wide");
    await setWindowSize(client, 800, 600);
    await press(client, "Submit review");
    await waitForText(client, "Thanks - your review and helpful feedback were saved.");
    await waitForText(client, "Thanks - your review was saved.");
    const rows = await storedRatings(client);
    assert.equal(rows.length, before + 1);
    const stored = rows.find((r) => r.payload.feedback.review !== null).payload.feedback;
    assert.deepEqual(stored, {
      verdict: "correct",
      expectedLabel: null,
      note: "Pointed straight at the timeout.",
      severityOfProblem: "low",
      review: { text: "Pointed straight at the timeout.", testimonialConsent: true, attribution: "first_name", firstName: "Ana" },
    });
    assert.equal(backend.paths().filter((p) => p === "/submit-feedback").length, 1);
  });

  it("refuses texts too long to store, naming the field, before sending anything", async () => {
    const cjk = (n) => "漢".repeat(n);
    const cases = [
      {
        name: "a 700-character review",
        open: async () => {
          await press(client, "Diagnosis was correct");
          await press(client, "Yes, leave a review");
          await fillField(client, "What did Quorvel help you understand or fix?", cjk(700));
          await press(client, "No");
        },
        save: "Submit review",
        refusal:
          '"Short review" is too long to save: it takes 2,100 bytes, and at most 2,048 are allowed. Shorten it and try again.',
      },
      {
        name: "a 200-character expected label",
        open: async () => {
          await press(client, "Partly correct");
          await fillField(client, "Optional correction, e.g. Tool output misinterpretation", cjk(200));
        },
        save: "Save Feedback",
        refusal:
          '"Expected diagnosis label" is too long to save: it takes 600 bytes, and at most 200 are allowed. Shorten it and try again.',
      },
    ];
    const before = (await storedRatings(client)).length;
    backend.requests.length = 0;
    for (const { name, open, save, refusal } of cases) {
      await freshSummary(client);
      await press(client, "Leave feedback");
      await open();
      await press(client, save);
      await waitForStatus(client, refusal);
      await screenshot(client, `feedback-too-long-${name.split(" ").at(-1)}`);
    }
    assert.equal((await storedRatings(client)).length, before);
    assert.deepEqual(backend.paths(), []);

    // The note field keeps its first 500 characters, which fit.
    await freshSummary(client);
    await press(client, "Leave feedback");
    await press(client, "Diagnosis was incorrect");
    await fillField(client, "Optional note about what looked wrong or missing", cjk(700));
    await waitForText(client, "500/500");
    await press(client, "Save Feedback");
    await waitForText(client, "Feedback submitted for this run");
    const rows = await storedRatings(client);
    assert.equal(rows.length, before + 1);
    assert.equal(rows.find((r) => r.payload.feedback.note?.startsWith("漢")).payload.feedback.note, cjk(500));
  });
});

describe("rating before the diagnosis has arrived", () => {
  const fixture = appFixture({ open: true });
  let client;

  before(async () => {
    client = fixture.client;
    await saveFailingRun(client, "Carrier status check");
  });

  // Opens the run with `analyze_run` held and the feedback form open.
  async function openWithDiagnosisHeld() {
    await holdCommand(client, "analyze_run");
    await openStoredRun(client, "Carrier status check");
    await waitForText(client, "Loading diagnosis...", { selector: ".diagnosis-card" });
    await press(client, "Leave feedback");
    await waitForText(client, "Was this diagnosis helpful?");
  }

  it("shows the diagnosis loading and offers no rating until the engine answers", async () => {
    await openWithDiagnosisHeld();
    const panel = await textOf(client, ".feedback-panel");
    assert.doesNotMatch(panel, /Healthy run/);
    assert.match(await textOf(client, ".feedback-summary"), /Loading diagnosis\.\.\./);
    assert.deepEqual(await ratingButtons(client), [
      ["👍 Helpful", false],
      ["👎 Needs work", false],
      ["Partly correct", false],
    ]);
    // A click on a disabled button starts nothing.
    await press(client, "Diagnosis was correct");
    assert.doesNotMatch(await textOf(client, ".feedback-panel"), /Would you like to leave a short review\?/);
    await client.executeScript("document.querySelector('.feedback-panel').scrollIntoView({ block: 'end' });", []);
    await screenshot(client, "feedback-diagnosis-loading");

    assert.ok((await releaseCommand(client, "analyze_run")) >= 1);
    await waitForText(client, "Timeout or stalled execution", { selector: ".feedback-summary" });
    assert.match(
      await textOf(client, ".feedback-summary"),
      /Primary diagnosis: Timeout or stalled execution\s*Outcome: failed/,
    );
    assert.doesNotMatch(await textOf(client, ".feedback-panel"), /Healthy run|Loading diagnosis/);
    assert.deepEqual(await ratingButtons(client), [
      ["👍 Helpful", true],
      ["👎 Needs work", true],
      ["Partly correct", true],
    ]);
    await client.executeScript("document.querySelector('.feedback-panel').scrollIntoView({ block: 'end' });", []);
    await screenshot(client, "feedback-diagnosis-arrived");

    // The rating now snapshots the engine's diagnosis.
    await press(client, "Diagnosis was correct");
    await press(client, "No, send feedback");
    await waitForText(client, "Feedback submitted for this run");
    const rows = await storedRatings(client);
    assert.equal(rows.length, 1);
    assert.equal(rows[0].payload.diagnosis.primaryLabel, "Timeout or stalled execution");
    assert.equal(rows[0].payload.diagnosis.outcome, "failed");
  });

  it("keeps the panel's defaults, and rates, after a failed diagnosis", async () => {
    await openWithDiagnosisHeld();
    assert.ok((await releaseCommand(client, "analyze_run", { error: "Run contains too many steps" })) >= 1);
    await waitForText(client, "Healthy run", { selector: ".feedback-summary" });
    assert.match(await textOf(client, ".feedback-summary"), /Primary diagnosis: Healthy run\s*Outcome: failed/);
    assert.ok((await ratingButtons(client)).every(([, enabled]) => enabled));
  });
});
