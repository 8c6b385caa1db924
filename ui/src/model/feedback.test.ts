import { describe, expect, it } from "vitest";
import type { RecommendationView, RootCauseView } from "./analysis";
import {
  buildFeedbackRecord,
  buildFeedbackReview,
  buildStepSummary,
  cutToLength,
  emptyFeedbackForm,
  oversizedFieldMessage,
  runFeedbackFacts,
  saveFailureText,
  utf8ByteLength,
  type FeedbackForm,
  type FeedbackSubject,
  type Verdict,
} from "./feedback";
import { normalizeStepMetrics, type StepView } from "./steps";

const createdAt = new Date(Date.UTC(2026, 11, 17, 9, 30, 0, 5));

function steps(count: number): StepView[] {
  return Array.from({ length: count }, (_, i) =>
    normalizeStepMetrics({
      id: i,
      step_index: i,
      step_type: i % 2 ? "Tool Call" : null,
      status: "completed",
      duration_ms: 10 * i,
    }),
  );
}

const cause: RootCauseView = {
  label: "Tool timeout",
  phase: "Tool",
  confidence: "high",
  explanation: "The search tool timed out.",
  failedStepIndex: 3,
  failedStepLabel: "search",
  signals: ["timeout"],
};

const recommendation: RecommendationView = {
  title: "Add a retry",
  severity: "high",
  summary: "",
  recommendedActions: ["Retry with backoff"],
  instrumentationTips: ["Log tool latency"],
  guardrails: ["Cap retries"],
  whyRecommended: [],
  estimatedImpact: [],
  suggestedTestConfig: [],
  secondaryIssueNotes: [],
};

function subject(over: Partial<FeedbackSubject> = {}): FeedbackSubject {
  return {
    runId: 7,
    outcome: "failed",
    rootCause: cause,
    secondaryIssues: [{ label: "Slow retrieval", phase: "Retrieve" }],
    recommendations: recommendation,
    steps: steps(3),
    traceDuration: 30,
    wallTimeMs: 1500,
    totalTokens: 120,
    totalCost: 0.002,
    traceFormat: "native",
    ...over,
  };
}

function form(over: Partial<FeedbackForm> = {}): FeedbackForm {
  return { ...emptyFeedbackForm, ...over };
}

function record(verdict: Verdict, f: Partial<FeedbackForm> = {}, s: Partial<FeedbackSubject> = {}) {
  const built = buildFeedbackReview(form(f));
  const review = "review" in built && f.reviewText !== undefined ? built.review : null;
  return buildFeedbackRecord(subject(s), verdict, form(f), review, createdAt);
}

describe("buildFeedbackRecord", () => {
  it("writes every member in order for a stored run", () => {
    const built = record("incorrect", { expectedLabel: "  Wrong tool  ", note: " looked fine " });
    expect(JSON.stringify(built)).toBe(
      JSON.stringify({
        schemaVersion: 1,
        createdAt: "2026-12-17T09:30:00.005Z",
        appVersion: "0.2.1",
        engineVersion: "quorvel-heuristic-diagnosis-v1",
        analysisMode: "single",
        traceFormat: "native",
        runRef: { localRunId: "7", compareRunId: null },
        feedback: {
          verdict: "incorrect",
          expectedLabel: "Wrong tool",
          note: "looked fine",
          severityOfProblem: "high",
          review: null,
        },
        diagnosis: {
          outcome: "failed",
          primaryLabel: "Tool timeout",
          primaryPhase: "Tool",
          primaryConfidence: "high",
          secondaryLabels: ["Slow retrieval"],
        },
        recommendation: {
          severity: "high",
          actionLabels: ["Retry with backoff"],
          instrumentationLabels: ["Log tool latency"],
          guardrailLabels: ["Cap retries"],
        },
        runShape: {
          totalSteps: 3,
          traceDurationMs: 30,
          wallTimeMs: 1500,
          totalTokens: 120,
          totalCost: 0.002,
          failedStepIndex: 3,
        },
        stepSummary: [
          { stepIndex: 0, stepType: "unknown", status: "completed", durationMs: 0 },
          { stepIndex: 1, stepType: "tool_call", status: "completed", durationMs: 10 },
          { stepIndex: 2, stepType: "unknown", status: "completed", durationMs: 20 },
        ],
      }),
    );
    expect(built.createdAt).toHaveLength(24);
  });

  it.each([
    {
      name: "helpful without a review drops what was typed for another verdict",
      verdict: "correct" as Verdict,
      form: { expectedLabel: "x", note: "typed after Needs work" },
      feedback: { verdict: "correct", expectedLabel: null, note: null, severityOfProblem: "low", review: null },
    },
    {
      name: "needs work with nothing typed",
      verdict: "incorrect" as Verdict,
      form: {},
      feedback: { verdict: "incorrect", expectedLabel: null, note: null, severityOfProblem: "high", review: null },
    },
    {
      name: "partly correct with a note of spaces only",
      verdict: "partly_correct" as Verdict,
      form: { note: "   ", expectedLabel: "\t" },
      feedback: {
        verdict: "partly_correct",
        expectedLabel: null,
        note: null,
        severityOfProblem: "medium",
        review: null,
      },
    },
    {
      name: "a review without consent",
      verdict: "correct" as Verdict,
      form: {
        reviewText: " Found it fast ",
        consent: "no" as const,
        attribution: "anonymous" as const,
        firstName: "Ana",
      },
      feedback: {
        verdict: "correct",
        expectedLabel: null,
        note: "Found it fast",
        severityOfProblem: "low",
        review: { text: "Found it fast", testimonialConsent: false, attribution: null, firstName: null },
      },
    },
    {
      name: "an anonymous testimonial keeps no first name",
      verdict: "correct" as Verdict,
      form: { reviewText: "Great", consent: "yes" as const, attribution: "anonymous" as const, firstName: "Ana" },
      feedback: {
        verdict: "correct",
        expectedLabel: null,
        note: "Great",
        severityOfProblem: "low",
        review: { text: "Great", testimonialConsent: true, attribution: "anonymous", firstName: null },
      },
    },
    {
      name: "a first-name testimonial",
      verdict: "correct" as Verdict,
      form: { reviewText: "Great", consent: "yes" as const, attribution: "first_name" as const, firstName: " Ana " },
      feedback: {
        verdict: "correct",
        expectedLabel: null,
        note: "Great",
        severityOfProblem: "low",
        review: { text: "Great", testimonialConsent: true, attribution: "first_name", firstName: "Ana" },
      },
    },
  ])("feedback: $name", ({ verdict, form: f, feedback }) => {
    expect(record(verdict, f).feedback).toEqual(feedback);
  });

  it("sends no review with a verdict other than correct", () => {
    const review = { text: "r", testimonialConsent: false, attribution: null, firstName: null };
    const built = buildFeedbackRecord(subject(), "incorrect", form({ note: "n" }), review, createdAt);
    expect(built.feedback.review).toBeNull();
    expect(built.feedback.note).toBe("n");
  });

  it.each([
    {
      name: "no root cause",
      over: { rootCause: null },
      primaryLabel: "Healthy run",
      primaryPhase: null,
      primaryConfidence: null,
      failed: null,
    },
    {
      name: "a capitalised confidence",
      over: { rootCause: { ...cause, confidence: "High" } },
      primaryLabel: "Tool timeout",
      primaryPhase: "Tool",
      primaryConfidence: null,
      failed: 3,
    },
    {
      name: "a cause without phase or step",
      over: { rootCause: { label: "Loop", signals: [] } },
      primaryLabel: "Loop",
      primaryPhase: null,
      primaryConfidence: null,
      failed: null,
    },
  ])("diagnosis snapshot with $name", ({ over, primaryLabel, primaryPhase, primaryConfidence, failed }) => {
    const built = record("incorrect", {}, over);
    expect(built.diagnosis).toMatchObject({ primaryLabel, primaryPhase, primaryConfidence });
    expect(built.runShape.failedStepIndex).toBe(failed);
  });

  it.each([
    { severity: "Medium", expected: null },
    { severity: "medium", expected: "medium" },
    { severity: "critical", expected: null },
  ])("recommendation severity $severity is sent as $expected", ({ severity, expected }) => {
    expect(record("incorrect", {}, { recommendations: { ...recommendation, severity } }).recommendation.severity).toBe(
      expected,
    );
  });

  it("sends empty lists and null totals without recommendations or figures", () => {
    const built = record(
      "incorrect",
      {},
      {
        recommendations: null,
        wallTimeMs: null,
        totalTokens: undefined,
        totalCost: Number.NaN,
      },
    );
    expect(built.recommendation).toEqual({
      severity: null,
      actionLabels: [],
      instrumentationLabels: [],
      guardrailLabels: [],
    });
    expect(built.runShape).toMatchObject({ wallTimeMs: null, totalTokens: null, totalCost: null });
  });

  it.each([
    { format: "native", expected: "native" },
    { format: "otel", expected: "otel" },
    { format: "openinference", expected: "openinference" },
    { format: "otel_openinference", expected: "unknown" },
    { format: "Native", expected: "unknown" },
    { format: null, expected: "unknown" },
  ])("trace format $format is sent as $expected", ({ format, expected }) => {
    expect(record("correct", {}, { traceFormat: format }).traceFormat).toBe(expected);
  });

  it.each([
    { runId: undefined, compareRunId: undefined, ref: { localRunId: null, compareRunId: null }, mode: "single" },
    { runId: "sample-1", compareRunId: null, ref: { localRunId: "sample-1", compareRunId: null }, mode: "single" },
    { runId: 4, compareRunId: 7, ref: { localRunId: "4", compareRunId: "7" }, mode: "compare" },
  ])("run reference $ref", ({ runId, compareRunId, ref, mode }) => {
    const built = record("correct", {}, { runId, compareRunId });
    expect(built.runRef).toEqual(ref);
    expect(built.analysisMode).toBe(mode);
  });

  it("keeps a caller's engine label", () => {
    expect(record("correct", {}, { engineVersion: "engine-x" }).engineVersion).toBe("engine-x");
  });
});

describe("runFeedbackFacts", () => {
  // A stored run's totals are numbers; a sample's or an older record's may
  // be digit texts, which the record leaves out.
  it.each([
    {
      run: { total_tokens: 120, total_cost: 0.002, source_schema: "otel" },
      facts: { totalTokens: 120, totalCost: 0.002, traceFormat: "otel" },
    },
    {
      run: { total_tokens: "120", total_cost: "0.5", source_schema: "otel_openinference" },
      facts: { totalTokens: null, totalCost: null, traceFormat: "unknown" },
    },
    {
      run: { total_tokens: null, source_schema: null },
      facts: { totalTokens: null, totalCost: null, traceFormat: "unknown" },
    },
    { run: {}, facts: { totalTokens: null, totalCost: null, traceFormat: "unknown" } },
  ])("reads $facts from the run", ({ run, facts }) => {
    expect(runFeedbackFacts(run)).toEqual(facts);
  });
});

describe("buildStepSummary", () => {
  it("keeps the first 12 steps in the view's order with no raw content", () => {
    const many = steps(20).map((s) => ({ ...s, raw_input: { secret: "x" }, summary: "s" }));
    const summary = buildStepSummary(many);
    expect(summary.map((s) => s.stepIndex)).toEqual([0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11]);
    expect(Object.keys(summary[0])).toEqual(["stepIndex", "stepType", "status", "durationMs"]);
  });

  it("writes null for a missing status or duration", () => {
    const step = normalizeStepMetrics({ step_index: 5, step_type: "llm" });
    expect(buildStepSummary([step])).toEqual([{ stepIndex: 5, stepType: "llm", status: null, durationMs: null }]);
  });
});

describe("buildFeedbackReview", () => {
  it.each([
    {
      name: "empty text",
      f: { reviewText: "  \n " },
      error: "Write a short review before submitting, or skip the review.",
    },
    {
      name: "text of a native-only blank",
      f: { reviewText: "\u0085" },
      error: "Write a short review before submitting, or skip the review.",
    },
    {
      name: "no testimonial choice",
      f: { reviewText: "ok" },
      error: "Choose whether we can use the review as a website testimonial.",
    },
    {
      name: "consent without attribution",
      f: { reviewText: "ok", consent: "yes" as const },
      error: "Choose first-name or anonymous attribution for the testimonial.",
    },
    {
      name: "first-name attribution with a blank name",
      f: { reviewText: "ok", consent: "yes" as const, attribution: "first_name" as const, firstName: "  " },
      error: "Add your first name or choose anonymous attribution.",
    },
  ])("refuses $name", ({ f, error }) => {
    expect(buildFeedbackReview(form(f))).toEqual({ error });
  });
});

describe("text limits", () => {
  it.each([
    { text: "abc", bytes: 3 },
    { text: "ü", bytes: 2 },
    { text: "漢", bytes: 3 },
    { text: "😀", bytes: 4 },
  ])("$text takes $bytes bytes", ({ text, bytes }) => {
    expect(utf8ByteLength(text)).toBe(bytes);
  });

  it.each([
    { text: "abcdef", limit: 4, expected: "abcd" },
    { text: "abc", limit: 4, expected: "abc" },
    { text: "ab😀", limit: 3, expected: "ab" },
    { text: "ab😀", limit: 4, expected: "ab😀" },
  ])("cuts $text to $limit units as $expected", ({ text, limit, expected }) => {
    expect(cutToLength(text, limit)).toBe(expected);
  });

  const cjk = (n: number) => "漢".repeat(n);

  it.each([
    { name: "a 500-character CJK note fits", verdict: "incorrect" as Verdict, f: { note: cjk(500) }, message: null },
    {
      name: "a 700-character CJK review is too long",
      verdict: "correct" as Verdict,
      f: { reviewText: cjk(700), consent: "no" as const },
      message:
        '"Short review" is too long to save: it takes 2,100 bytes, and at most 2,048 are allowed. Shorten it and try again.',
    },
    {
      name: "a 700-character CJK note is too long",
      verdict: "partly_correct" as Verdict,
      f: { note: cjk(700) },
      message:
        '"Short note" is too long to save: it takes 2,100 bytes, and at most 2,048 are allowed. Shorten it and try again.',
    },
    {
      name: "a 200-character CJK label is too long",
      verdict: "incorrect" as Verdict,
      f: { expectedLabel: cjk(200), note: cjk(700) },
      message:
        '"Expected diagnosis label" is too long to save: it takes 600 bytes, and at most 200 are allowed. Shorten it and try again.',
    },
    {
      name: "a 27-character CJK first name is too long",
      verdict: "correct" as Verdict,
      f: { reviewText: "ok", consent: "yes" as const, attribution: "first_name" as const, firstName: cjk(27) },
      message:
        '"First name" is too long to save: it takes 81 bytes, and at most 80 are allowed. Shorten it and try again.',
    },
    {
      name: "a 682-character CJK review fits",
      verdict: "correct" as Verdict,
      f: { reviewText: cjk(682), consent: "no" as const },
      message: null,
    },
  ])("$name", ({ verdict, f, message }) => {
    expect(oversizedFieldMessage(record(verdict, f))).toBe(message);
  });
});

describe("saveFailureText", () => {
  it.each([
    { error: "Feedback note exceeds the allowed size limit", text: "Failed to save feedback locally." },
    { error: new Error(""), text: "Failed to save feedback locally." },
    { error: new Error("disk full"), text: "disk full" },
    { error: undefined, text: "Failed to save feedback locally." },
  ])("$error reads $text", ({ error, text }) => {
    expect(saveFailureText(error)).toBe(text);
  });
});
