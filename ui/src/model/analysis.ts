// The page's side of the diagnosis engine: the requests of `analyze_run`
// and `analyze_compare`, and the mapping of their replies into the records
// every run-detail panel reads. Plain data, built once per reply; a missing
// member takes the default stated here, never a failure.

import { finiteOrNull, type StepView } from "./steps";
import type { RunRecord } from "./runView";
import type {
  AnalyzeCompareRequest,
  AnalyzeRunRequest,
  JsonValue,
  NativeRun,
  NativeStep,
  Recommendation,
  RootCause,
  RunComparison,
} from "./types";

// A member left out is absent: a JSON rendering omits it, unlike null.
export interface RootCauseView {
  label: string;
  phase?: string;
  confidence?: string;
  explanation?: string;
  failedStepIndex?: number;
  failedStepLabel?: string;
  signals: string[];
}

export interface RecommendationView {
  title: string;
  severity: string;
  summary: string;
  recommendedActions: string[];
  instrumentationTips: string[];
  guardrails: string[];
  whyRecommended: string[];
  estimatedImpact: string[];
  suggestedTestConfig: string[];
  secondaryIssueNotes: string[];
}

export interface CompareDiagnosisView {
  label: string;
  divergenceStepIndex: number | null;
  explanation?: string;
  performanceDeltaMs: number | null;
  divergenceLabel?: string;
  divergencePhase?: string;
  confidence?: string;
  signals: string[];
  primaryStepLabel: string | null;
  comparedStepLabel: string | null;
  primaryRootCause: RootCauseView | null;
  comparedRootCause: RootCauseView | null;
}

// ------------------------------------------------------------- requests

type RequestStep = Omit<Partial<StepView>, "step_type"> & { step_type?: string | null };

function numberOr<T>(value: unknown, fallback: T): number | T {
  return typeof value === "number" ? value : fallback;
}

export function toNativeStep(step: RequestStep, position: number): NativeStep {
  return {
    id: step.id ?? null,
    step_index: numberOr(step.step_index, position),
    step_type: step.step_type ?? null,
    display_name: step.display_name ?? null,
    summary: step.summary ?? null,
    status: step.status ?? null,
    duration_ms: numberOr(step.duration_ms, null),
    error_message: step.error_message ?? null,
    raw_input: step.raw_input ?? null,
    raw_output: step.raw_output ?? null,
    metadata: step.metadata ?? null,
  };
}

function toNativeRun(run: RunRecord, steps: readonly RequestStep[], fallbackId: string): NativeRun {
  const totalDuration = steps.reduce((sum, step) => sum + (finiteOrNull(step.duration_ms) ?? 0), 0);
  return {
    id: (run.id ?? fallbackId) as JsonValue,
    status: run.status ?? null,
    summary: run.diagnostic_summary ?? null,
    title: run.title ?? null,
    metrics: {
      total_duration_ms: totalDuration,
      total_tokens_in: numberOr(run.total_tokens_in, null),
      total_tokens_out: numberOr(run.total_tokens_out, null),
      // The page holds its cost as `total_cost`, which the engine is not sent.
      estimated_cost: null,
    },
    steps: steps.map(toNativeStep),
  };
}

export function buildAnalyzeRequest(
  run: RunRecord,
  steps: readonly RequestStep[],
  slowThresholdMs: number,
): AnalyzeRunRequest {
  return {
    run: toNativeRun(run, steps, "unknown-run"),
    options: {
      slow_threshold_ms: slowThresholdMs,
      include_secondary: true,
      include_recommendations: true,
    },
  };
}

// The opened run is always `run_a`. No options: the engine applies its own
// defaults to both runs.
export function buildCompareRequest(
  primaryRun: RunRecord,
  primarySteps: readonly RequestStep[],
  compareRun: RunRecord,
  compareSteps: readonly RequestStep[],
): AnalyzeCompareRequest {
  return {
    run_a: toNativeRun(primaryRun, primarySteps, "run-a"),
    run_b: toNativeRun(compareRun, compareSteps, "run-b"),
  };
}

// -------------------------------------------------------------- replies

function textList(value: unknown): string[] {
  return Array.isArray(value) ? [...value] : [];
}

// Sets `key` only when the value is neither null nor missing.
function withPresent<T extends object, K extends string, V>(
  record: T,
  key: K,
  value: V | null | undefined,
): T & { [P in K]?: V } {
  if (value !== null && value !== undefined) (record as Record<string, unknown>)[key] = value;
  return record;
}

export function toRootCauseView(cause: RootCause): RootCauseView {
  const view = { label: cause.label } as RootCauseView;
  withPresent(view, "phase", cause.phase);
  withPresent(view, "confidence", cause.confidence);
  withPresent(view, "explanation", cause.explanation);
  withPresent(view, "failedStepIndex", numberOr(cause.failedStepIndex, null));
  withPresent(view, "failedStepLabel", cause.failedStepLabel);
  view.signals = textList(cause.signals);
  return view;
}

export function toRecommendationView(recommendation: Recommendation): RecommendationView {
  return {
    title: recommendation.title ?? "Suggested fix",
    severity: recommendation.severity ?? "Medium",
    summary: recommendation.summary ?? "",
    recommendedActions: textList(recommendation.recommendedActions),
    instrumentationTips: textList(recommendation.instrumentationTips),
    guardrails: textList(recommendation.guardrails),
    whyRecommended: [],
    estimatedImpact: textList(recommendation.estimatedImpact),
    suggestedTestConfig: textList(recommendation.suggestedTestConfig),
    secondaryIssueNotes: textList(recommendation.secondaryIssueNotes),
  };
}

// None when there is no reply or it holds neither a difference nor a
// diagnosis.
export function toCompareDiagnosisView(reply: Partial<RunComparison> | null | undefined): CompareDiagnosisView | null {
  if (!reply) return null;
  const diagnosis = reply.diagnosis ?? null;
  const difference = reply.primary_difference ?? null;
  if (diagnosis === null && difference === null) return null;
  const divergenceLabel = diagnosis?.divergence_label ?? difference?.label ?? null;
  const view = {
    label: divergenceLabel ?? "Run comparison",
    divergenceStepIndex: numberOr(diagnosis?.divergence_step_index, numberOr(difference?.divergence_step, null)),
  } as CompareDiagnosisView;
  withPresent(view, "explanation", diagnosis?.explanation ?? difference?.explanation);
  view.performanceDeltaMs = numberOr(reply.performance_delta_ms, null);
  withPresent(view, "divergenceLabel", divergenceLabel);
  withPresent(view, "divergencePhase", diagnosis?.divergence_phase);
  withPresent(view, "confidence", diagnosis?.confidence);
  view.signals = textList(diagnosis?.signals);
  view.primaryStepLabel = diagnosis?.primary_step_label ?? null;
  view.comparedStepLabel = diagnosis?.compared_step_label ?? null;
  const primaryCause = diagnosis?.primary_root_cause;
  const comparedCause = diagnosis?.compared_root_cause;
  view.primaryRootCause = primaryCause ? toRootCauseView(primaryCause) : null;
  view.comparedRootCause = comparedCause ? toRootCauseView(comparedCause) : null;
  return view;
}
