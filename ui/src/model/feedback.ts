// The rating a user gives a diagnosis: the record the feedback commands
// take, built from the panel's inputs and a snapshot of the diagnosis, and
// the checks the page runs before anything is sent. The record carries run
// totals and the first steps' type, status and duration, never raw trace
// content.

import type { RecommendationView, RootCauseView } from "./analysis";
import type { RunOutcome, SecondaryIssueView } from "./outcome";
import type { RunRecord } from "./runView";
import { stepIndexNumber, type StepView } from "./steps";

export type Verdict = "correct" | "incorrect" | "partly_correct";
export type TestimonialConsent = "yes" | "no";
export type Attribution = "anonymous" | "first_name";
export type TraceFormat = "native" | "otel" | "openinference" | "unknown";

// The label sent as `engineVersion` unless the caller names another engine.
export const defaultEngineLabel = "quorvel-heuristic-diagnosis-v1";
export const feedbackAppVersion: string = __QUORVEL_VERSION__;
export const feedbackSchemaVersion = 1;
export const stepSummaryLength = 12;

export interface FeedbackReviewInput {
  text: string;
  testimonialConsent: boolean;
  attribution: Attribution | null;
  firstName: string | null;
}

export interface DiagnosisFeedbackInput {
  schemaVersion: number;
  createdAt: string;
  appVersion: string;
  engineVersion: string;
  analysisMode: "single" | "compare";
  traceFormat: TraceFormat;
  runRef: { localRunId: string | null; compareRunId: string | null };
  feedback: {
    verdict: Verdict;
    expectedLabel: string | null;
    note: string | null;
    severityOfProblem: "high" | "medium" | "low";
    review: FeedbackReviewInput | null;
  };
  diagnosis: {
    outcome: string;
    primaryLabel: string;
    primaryPhase: string | null;
    primaryConfidence: string | null;
    secondaryLabels: string[];
  };
  recommendation: {
    severity: string | null;
    actionLabels: string[];
    instrumentationLabels: string[];
    guardrailLabels: string[];
  };
  runShape: {
    totalSteps: number;
    traceDurationMs: number;
    wallTimeMs: number | null;
    totalTokens: number | null;
    totalCost: number | null;
    failedStepIndex: number | null;
  };
  stepSummary: FeedbackStepSummary[];
}

export interface FeedbackStepSummary {
  stepIndex: number;
  stepType: string;
  status: string | null;
  durationMs: number | null;
}

// What the run-detail view tells the panel about the diagnosed run.
export interface FeedbackSubject {
  runId?: RunRecord["id"];
  compareRunId?: RunRecord["id"];
  engineVersion?: string | null;
  // Until the first `analyze_run` reply has arrived or failed, the outcome,
  // root cause and recommendations below are stand-ins, not the run's own
  // diagnosis: nothing may be rated or stored from them.
  diagnosisPending?: boolean;
  outcome: RunOutcome;
  rootCause: RootCauseView | null;
  secondaryIssues: readonly SecondaryIssueView[];
  recommendations: RecommendationView | null;
  steps: readonly StepView[];
  traceDuration: number;
  wallTimeMs?: number | null;
  totalTokens?: number | null;
  totalCost?: number | null;
  traceFormat?: string | null;
}

// What the user typed and chose in the panel.
export interface FeedbackForm {
  expectedLabel: string;
  note: string;
  reviewText: string;
  consent: TestimonialConsent | null;
  attribution: Attribution | null;
  firstName: string;
}

export const emptyFeedbackForm: FeedbackForm = Object.freeze({
  expectedLabel: "",
  note: "",
  reviewText: "",
  consent: null,
  attribution: null,
  firstName: "",
});

// ------------------------------------------------------------ text limits

// The page's own limits in UTF-16 code units, as its text fields count, and
// the native side's limits in UTF-8 bytes for the record member each field
// fills.
export const fieldLimits = {
  note: { label: "Short note", chars: 500, bytes: 2048 },
  review: { label: "Short review", chars: 700, bytes: 2048 },
  expectedLabel: { label: "Expected diagnosis label", chars: 200, bytes: 200 },
  firstName: { label: "First name", chars: 80, bytes: 80 },
} as const;

export type LimitedField = keyof typeof fieldLimits;

const encoder = new TextEncoder();

export function utf8ByteLength(text: string): number {
  return encoder.encode(text).length;
}

// The first `limit` UTF-16 code units, without leaving half of a surrogate
// pair at the end (a lone half cannot be written as UTF-8).
export function cutToLength(text: string, limit: number): string {
  if (text.length <= limit) return text;
  const cut = text.slice(0, limit);
  const last = cut.charCodeAt(cut.length - 1);
  return last >= 0xd800 && last <= 0xdbff ? cut.slice(0, -1) : cut;
}

// Blank as the native side sees it: nothing but Unicode white space, which
// includes a few characters String.prototype.trim keeps (U+0085).
export function isBlank(text: string): boolean {
  return /^[\s\p{White_Space}]*$/u.test(text);
}

function trimmedOrNull(text: string): string | null {
  const trimmed = text.trim();
  return trimmed === "" ? null : trimmed;
}

function groupDigits(n: number): string {
  return String(n).replace(/\B(?=(\d{3})+(?!\d))/g, ",");
}

// The first user-written member of the record that the native side would
// refuse for its UTF-8 size, named by the page's field, or null.
export function oversizedFieldMessage(record: DiagnosisFeedbackInput): string | null {
  const { feedback } = record;
  const fromReview = feedback.review !== null;
  const checks: [LimitedField, string | null][] = [
    ["expectedLabel", feedback.expectedLabel],
    [fromReview ? "review" : "note", feedback.note],
    ["review", feedback.review?.text ?? null],
    ["firstName", feedback.review?.firstName ?? null],
  ];
  for (const [field, text] of checks) {
    if (text === null) continue;
    const { label, bytes } = fieldLimits[field];
    const size = utf8ByteLength(text);
    if (size > bytes) {
      return `"${label}" is too long to save: it takes ${groupDigits(size)} bytes, and at most ${groupDigits(bytes)} are allowed. Shorten it and try again.`;
    }
  }
  return null;
}

// ------------------------------------------------------------ the review

export type ReviewResult = { review: FeedbackReviewInput } | { error: string };

// The review of a "correct" rating, or the first thing the user still has
// to do before it can be sent.
export function buildFeedbackReview(form: FeedbackForm): ReviewResult {
  const text = form.reviewText.trim();
  if (isBlank(text)) return { error: "Write a short review before submitting, or skip the review." };
  if (form.consent === null) {
    return { error: "Choose whether we can use the review as a website testimonial." };
  }
  if (form.consent === "yes" && form.attribution === null) {
    return { error: "Choose first-name or anonymous attribution for the testimonial." };
  }
  const firstName = form.firstName.trim();
  if (form.consent === "yes" && form.attribution === "first_name" && isBlank(firstName)) {
    return { error: "Add your first name or choose anonymous attribution." };
  }
  const consent = form.consent === "yes";
  return {
    review: {
      text,
      testimonialConsent: consent,
      attribution: consent ? form.attribution : null,
      firstName: consent && form.attribution === "first_name" ? firstName : null,
    },
  };
}

// ------------------------------------------------------------ the record

const knownLevels = new Set(["low", "medium", "high"]);
const knownFormats = new Set<string>(["native", "otel", "openinference"]);

function levelOrNull(value: string | null | undefined): string | null {
  return typeof value === "string" && knownLevels.has(value) ? value : null;
}

function idText(id: RunRecord["id"] | undefined): string | null {
  return id === null || id === undefined ? null : String(id);
}

function numberOrNull(value: unknown): number | null {
  return typeof value === "number" && Number.isFinite(value) ? value : null;
}

export function toTraceFormat(value: string | null | undefined): TraceFormat {
  return typeof value === "string" && knownFormats.has(value) ? (value as TraceFormat) : "unknown";
}

export interface RunFeedbackFacts {
  totalTokens: number | null;
  totalCost: number | null;
  traceFormat: TraceFormat;
}

// What the feedback panel takes from the run itself: its token and cost
// totals where they are finite numbers, and its trace format.
export function runFeedbackFacts(run: RunRecord): RunFeedbackFacts {
  return {
    totalTokens: numberOrNull(run.total_tokens),
    totalCost: numberOrNull(run.total_cost),
    traceFormat: toTraceFormat(run.source_schema),
  };
}

// The first steps in the view's order: index, type, status and duration only.
export function buildStepSummary(steps: readonly StepView[]): FeedbackStepSummary[] {
  return steps.slice(0, stepSummaryLength).map((step) => ({
    stepIndex: stepIndexNumber(step.step_index),
    stepType: step.step_type || "unknown",
    status: typeof step.status === "string" ? step.status : null,
    durationMs: numberOrNull(step.duration_ms),
  }));
}

const severityOf: Record<Verdict, DiagnosisFeedbackInput["feedback"]["severityOfProblem"]> = {
  incorrect: "high",
  partly_correct: "medium",
  correct: "low",
};

export function buildFeedbackRecord(
  subject: FeedbackSubject,
  verdict: Verdict,
  form: FeedbackForm,
  review: FeedbackReviewInput | null,
  createdAt: Date,
): DiagnosisFeedbackInput {
  const correct = verdict === "correct";
  const sentReview = correct ? review : null;
  const cause = subject.rootCause;
  const rec = subject.recommendations;
  const compareRunId = idText(subject.compareRunId);
  return {
    schemaVersion: feedbackSchemaVersion,
    createdAt: createdAt.toISOString(),
    appVersion: feedbackAppVersion,
    engineVersion: subject.engineVersion || defaultEngineLabel,
    analysisMode: compareRunId === null ? "single" : "compare",
    traceFormat: toTraceFormat(subject.traceFormat),
    runRef: { localRunId: idText(subject.runId), compareRunId },
    feedback: {
      verdict,
      expectedLabel: correct ? null : trimmedOrNull(form.expectedLabel),
      note: correct ? (sentReview?.text ?? null) : trimmedOrNull(form.note),
      severityOfProblem: severityOf[verdict],
      review: sentReview,
    },
    diagnosis: {
      outcome: subject.outcome,
      primaryLabel: cause ? cause.label : "Healthy run",
      primaryPhase: cause?.phase ?? null,
      primaryConfidence: levelOrNull(cause?.confidence),
      secondaryLabels: subject.secondaryIssues.map((issue) => issue.label),
    },
    recommendation: {
      severity: levelOrNull(rec?.severity),
      actionLabels: rec ? [...rec.recommendedActions] : [],
      instrumentationLabels: rec ? [...rec.instrumentationTips] : [],
      guardrailLabels: rec ? [...rec.guardrails] : [],
    },
    runShape: {
      totalSteps: subject.steps.length,
      traceDurationMs: subject.traceDuration,
      wallTimeMs: numberOrNull(subject.wallTimeMs),
      totalTokens: numberOrNull(subject.totalTokens),
      totalCost: numberOrNull(subject.totalCost),
      failedStepIndex: numberOrNull(cause?.failedStepIndex),
    },
    stepSummary: buildStepSummary(subject.steps),
  };
}

// ------------------------------------------------------------ messages

export function savedStatusText(withReview: boolean): string {
  return withReview ? "Thanks - your review was saved." : "Thanks - your feedback was saved.";
}

export function confirmationText(verdict: Verdict | null, withReview: boolean): string {
  if (verdict === "correct") {
    return withReview
      ? "Thanks - your review and helpful feedback were saved."
      : "Thanks - your helpful feedback was saved.";
  }
  return "The detailed feedback form is hidden after submission for this run so the page stays focused. Open another run to submit feedback there.";
}

export const localSaveFailedText = "Failed to save feedback locally.";

// The message of an error object, else the fixed sentence: command failures
// arrive as plain texts and so always read as the fixed sentence.
export function saveFailureText(error: unknown): string {
  if (error instanceof Error && error.message !== "") return error.message;
  return localSaveFailedText;
}
