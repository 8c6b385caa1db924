import { describe, expect, it } from "vitest";
import type { DiagnosisFeedbackInput, FeedbackSubject } from "../model/feedback";
import {
  canRate,
  feedbackPanelReducer,
  initialFeedbackPanel,
  submitFeedback,
  type FeedbackAction,
  type FeedbackPanelState,
} from "./feedbackPanel";

function run(actions: FeedbackAction[], from: FeedbackPanelState = initialFeedbackPanel) {
  return actions.reduce(feedbackPanelReducer, from);
}

const subject: FeedbackSubject = {
  runId: 3,
  outcome: "failed",
  rootCause: null,
  secondaryIssues: [],
  recommendations: null,
  steps: [],
  traceDuration: 0,
  traceFormat: "native",
};

describe("feedback form", () => {
  it.each([
    { verdict: "correct" as const, reviewStep: "ask", detailsShown: false },
    { verdict: "incorrect" as const, reviewStep: "idle", detailsShown: true },
    { verdict: "partly_correct" as const, reviewStep: "idle", detailsShown: true },
  ])("choosing $verdict clears the status", ({ verdict, reviewStep, detailsShown }) => {
    const refused = run([
      { kind: "refused", message: "x" },
      { kind: "review-step", step: "form" },
    ]);
    const after = run(
      [
        { kind: "refused", message: "x" },
        { kind: "choose-verdict", verdict },
      ],
      refused,
    );
    expect(after).toMatchObject({ verdict, reviewStep, detailsShown, status: { kind: "idle" } });
  });

  it.each([
    { field: "note" as const, limit: 500 },
    { field: "reviewText" as const, limit: 700 },
    { field: "expectedLabel" as const, limit: 200 },
    { field: "firstName" as const, limit: 80 },
  ])("cuts $field to $limit characters", ({ field, limit }) => {
    const after = run([{ kind: "type", field, value: "x".repeat(limit + 100) }]);
    expect(after.form[field]).toHaveLength(limit);
  });

  it("forgets the first name and attribution when consent turns to no", () => {
    const after = run([
      { kind: "consent", consent: "yes" },
      { kind: "attribution", attribution: "first_name" },
      { kind: "type", field: "firstName", value: "Ana" },
      { kind: "consent", consent: "no" },
    ]);
    expect(after.form).toMatchObject({ consent: "no", attribution: null, firstName: "" });
    const anonymous = run([
      { kind: "consent", consent: "yes" },
      { kind: "attribution", attribution: "first_name" },
      { kind: "type", field: "firstName", value: "Ana" },
      { kind: "attribution", attribution: "anonymous" },
    ]);
    expect(anonymous.form).toMatchObject({ attribution: "anonymous", firstName: "" });
  });

  it("hides the details but keeps what was typed", () => {
    const after = run([
      { kind: "choose-verdict", verdict: "incorrect" },
      { kind: "type", field: "note", value: "wrong" },
      { kind: "hide-details" },
    ]);
    expect(after).toMatchObject({ detailsShown: false, form: { note: "wrong" } });
  });

  it("starts again for another run, except a save under way", () => {
    const after = run([
      { kind: "toggle-expanded" },
      { kind: "choose-verdict", verdict: "incorrect" },
      { kind: "saving" },
      { kind: "reset" },
    ]);
    expect(after).toEqual({ ...initialFeedbackPanel, saving: true });
  });
});

interface Calls {
  saved: DiagnosisFeedbackInput[];
  sent: DiagnosisFeedbackInput[];
}

async function submitFrom(
  actions: FeedbackAction[],
  verdict: "correct" | "incorrect" | "partly_correct",
  withReview: boolean,
  replies: { save?: () => Promise<unknown>; remote?: () => Promise<unknown> } = {},
  about: FeedbackSubject = subject,
) {
  let state = run([{ kind: "toggle-expanded" }, ...actions]);
  const calls: Calls = { saved: [], sent: [] };
  const seen: string[] = [];
  await submitFeedback(
    state,
    about,
    verdict,
    withReview,
    (action) => {
      seen.push(action.kind);
      state = feedbackPanelReducer(state, action);
    },
    {
      save: (record) => (calls.saved.push(record), (replies.save ?? (() => Promise.resolve({ id: 1 })))()),
      submitRemote: (record) => (calls.sent.push(record), (replies.remote ?? (() => Promise.resolve({ ok: true })))()),
    },
    () => new Date(Date.UTC(2026, 0, 1)),
  );
  return { state, calls, seen };
}

describe("a diagnosis still on its way", () => {
  const pending: FeedbackSubject = { ...subject, diagnosisPending: true };

  it("takes no rating until it has arrived, nor while a save is under way", () => {
    const open = run([{ kind: "toggle-expanded" }]);
    expect(canRate(open, pending)).toBe(false);
    expect(canRate(open, { ...subject, diagnosisPending: false })).toBe(true);
    expect(canRate(open, subject)).toBe(true);
    expect(canRate(run([{ kind: "saving" }], open), subject)).toBe(false);
  });

  it.each([{ verdict: "correct" as const }, { verdict: "incorrect" as const }, { verdict: "partly_correct" as const }])(
    "builds, stores and sends no $verdict record from the stand-in",
    async ({ verdict }) => {
      const { state, calls, seen } = await submitFrom(
        [{ kind: "choose-verdict", verdict }],
        verdict,
        false,
        {},
        pending,
      );
      expect(calls.saved).toEqual([]);
      expect(calls.sent).toEqual([]);
      expect(seen).toEqual([]);
      expect(state).toMatchObject({ submitted: false, saving: false, verdict, status: { kind: "idle" } });
    },
  );

  it("saves the run's own diagnosis once it has arrived", async () => {
    const arrived: FeedbackSubject = {
      ...subject,
      diagnosisPending: false,
      rootCause: { label: "Timeout or stalled execution", phase: "Tool", confidence: "high", signals: [] },
    };
    const { calls } = await submitFrom([{ kind: "choose-verdict", verdict: "correct" }], "correct", false, {}, arrived);
    expect(calls.saved).toHaveLength(1);
    expect(calls.saved[0].diagnosis).toMatchObject({ primaryLabel: "Timeout or stalled execution", outcome: "failed" });
  });
});

describe("submitFeedback", () => {
  it("saves, then offers the same record to the backend, then thanks", async () => {
    const { state, calls, seen } = await submitFrom(
      [
        { kind: "choose-verdict", verdict: "incorrect" },
        { kind: "type", field: "note", value: "off" },
      ],
      "incorrect",
      false,
    );
    expect(calls.saved).toHaveLength(1);
    expect(calls.sent).toEqual(calls.saved);
    expect(seen).toEqual(["saving", "saved", "save-ended"]);
    expect(state).toMatchObject({
      submitted: true,
      submittedVerdict: "incorrect",
      submittedWithReview: false,
      expanded: false,
      saving: false,
      status: { kind: "success", message: "Thanks - your feedback was saved." },
      form: { note: "" },
    });
  });

  it.each([
    { name: "fails", remote: () => Promise.reject("Failed to reach remote feedback backend: refused") },
    { name: "answers ok false", remote: () => Promise.resolve({ ok: false, message: "nope" }) },
  ])("reports success when the backend $name", async ({ remote }) => {
    const { state } = await submitFrom([{ kind: "choose-verdict", verdict: "correct" }], "correct", false, { remote });
    expect(state.submitted).toBe(true);
    expect(state.status).toEqual({ kind: "success", message: "Thanks - your feedback was saved." });
  });

  it("keeps the form and sends nothing remote when the local save fails", async () => {
    const { state, calls } = await submitFrom(
      [
        { kind: "choose-verdict", verdict: "partly_correct" },
        { kind: "type", field: "note", value: "kept" },
      ],
      "partly_correct",
      false,
      { save: () => Promise.reject("Failed to open SQLite database x: y") },
    );
    expect(calls.sent).toEqual([]);
    expect(state).toMatchObject({
      submitted: false,
      saving: false,
      verdict: "partly_correct",
      form: { note: "kept" },
      status: { kind: "error", message: "Failed to save feedback locally." },
    });
  });

  it.each([
    {
      name: "a review without a testimonial choice",
      actions: [{ kind: "type", field: "reviewText", value: "good" }] as FeedbackAction[],
      message: "Choose whether we can use the review as a website testimonial.",
    },
    {
      name: "a review too long in UTF-8",
      actions: [
        { kind: "type", field: "reviewText", value: "漢".repeat(700) },
        { kind: "consent", consent: "no" },
      ] as FeedbackAction[],
      message:
        '"Short review" is too long to save: it takes 2,100 bytes, and at most 2,048 are allowed. Shorten it and try again.',
    },
  ])("refuses $name before sending anything", async ({ actions, message }) => {
    const { state, calls, seen } = await submitFrom(
      [{ kind: "choose-verdict", verdict: "correct" }, { kind: "review-step", step: "form" }, ...actions],
      "correct",
      true,
    );
    expect(calls.saved).toEqual([]);
    expect(seen).toEqual(["refused"]);
    expect(state.status).toEqual({ kind: "error", message });
    expect(state.reviewStep).toBe("form");
  });

  it("thanks for a review", async () => {
    const { state, calls } = await submitFrom(
      [
        { kind: "choose-verdict", verdict: "correct" },
        { kind: "review-step", step: "form" },
        { kind: "type", field: "reviewText", value: "  Found the timeout  " },
        { kind: "consent", consent: "yes" },
        { kind: "attribution", attribution: "anonymous" },
      ],
      "correct",
      true,
    );
    expect(calls.saved[0].feedback.review).toEqual({
      text: "Found the timeout",
      testimonialConsent: true,
      attribution: "anonymous",
      firstName: null,
    });
    expect(state).toMatchObject({ submittedWithReview: true, status: { message: "Thanks - your review was saved." } });
  });
});
