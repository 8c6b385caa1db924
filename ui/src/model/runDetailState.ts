// What the run-detail view derives from its loaded records and the two
// engine replies: normalised and filtered steps, wall time, trace duration,
// step pairs and their counts, the page's diagnosis records, the outcome and
// the compare recommendation. The view's panels and the JSON export read
// these values, so both show the same figures.

import {
  toCompareDiagnosisView,
  toRecommendationView,
  toRootCauseView,
  type CompareDiagnosisView,
  type RecommendationView,
  type RootCauseView,
} from "./analysis";
import {
  compareSummary,
  firstDivergenceRecommendation,
  pairStepsByIndex,
  type CompareSummary,
  type DivergenceRecommendation,
  type StepPair,
} from "./compare";
import {
  deriveRunOutcome,
  impactLevel,
  parseSecondaryIssueNotes,
  type ImpactLevel,
  type RunOutcome,
  type SecondaryIssueView,
} from "./outcome";
import type { RunRecord } from "./runView";
import {
  defaultSlowThresholdMs,
  durationOrZero,
  elapsedMs,
  normalizeStepMetrics,
  normalizeStepType,
  sortStepsByIndex,
  type LoadedStep,
  type StepView,
} from "./steps";
import type { RunComparison, RunDiagnosis } from "./types";

// A loaded record: a stored run with its steps, a sample record, or an
// error record that carries only `error`.
export interface RunDetailRecord {
  run?: RunRecord | null;
  steps?: readonly LoadedStep[] | null;
  error?: string;
}

export interface RunDetailInputs {
  data: RunDetailRecord | null;
  compareData: RunDetailRecord | null;
  // The last `analyze_run` and `analyze_compare` replies, or none.
  analysis: RunDiagnosis | null;
  compareAnalysis: RunComparison | null;
  // Whether `analyze_run` (and `analyze_compare`) was asked and has not
  // answered once yet, by a reply or a failure.
  analysisPending?: boolean;
  compareAnalysisPending?: boolean;
  // "all" or a step type.
  stepFilter: string;
  slowThreshold?: number;
  // The records' steps as `viewSteps` gives them, when the caller keeps
  // them already.
  steps?: StepView[];
  compareSteps?: StepView[];
}

export type CompareRecommendation = DivergenceRecommendation | RecommendationView;

export interface RunDetailState {
  data: RunDetailRecord | null;
  compareData: RunDetailRecord | null;
  run: RunRecord | null;
  steps: StepView[];
  compareRun: RunRecord | null;
  compareSteps: StepView[];
  stepFilter: string;
  availableStepTypes: string[];
  filteredSteps: StepView[];
  filteredCompareSteps: StepView[];
  wallTimeMs: number | null;
  wallTimeText: string;
  compareWallTimeMs: number | null;
  compareWallTimeText: string;
  traceDuration: number;
  compareTraceDuration: number;
  pairedSteps: StepPair[];
  compareSummary: CompareSummary;
  compareDiagnosis: CompareDiagnosisView | null;
  compareRecommendations: CompareRecommendation | null;
  // Until the first answer the panels that follow the diagnosis (or the
  // comparison) show that it is on its way rather than its defaults.
  diagnosisPending: boolean;
  comparisonPending: boolean;
  rootCause: RootCauseView | null;
  recommendations: RecommendationView | null;
  outcome: RunOutcome;
  severityLevel: ImpactLevel;
  secondaryIssues: SecondaryIssueView[];
  divergenceStepIndex: number | null;
  slowThreshold: number;
}

// What the view shows in place of a run: the loading screen, or the one
// message that says why there is no run to show.
export type RunDetailStandIn = { kind: "loading" } | { kind: "message"; text: string };

// The stand-in while the records load, when the record is missing or is an
// error record, or when it carries no run; null when there is a run to show.
export function runDetailStandIn(loading: boolean, data: RunDetailRecord | null): RunDetailStandIn | null {
  if (loading) return { kind: "loading" };
  if (!data || data.error !== undefined) return { kind: "message", text: data?.error ?? "Run not found." };
  if (!data.run) return { kind: "message", text: "Invalid API response: missing run data." };
  return null;
}

// The record's steps as the view keeps them: normalised, then ordered by
// step index.
export function viewSteps(record: RunDetailRecord | null): StepView[] {
  const steps = Array.isArray(record?.steps) ? record.steps : [];
  return sortStepsByIndex<StepView>(steps.map(normalizeStepMetrics));
}

export function runWallTimeMs(run: RunRecord | null): number | null {
  if (!run) return null;
  if (typeof run.wall_time_ms === "number") return run.wall_time_ms;
  return elapsedMs(run.started_at, run.ended_at);
}

export function wallTimeText(ms: number | null): string {
  return ms === null ? "-" : `${ms} ms`;
}

export function traceDurationOf(steps: readonly StepView[]): number {
  return steps.reduce((sum, step) => sum + durationOrZero(step.duration_ms), 0);
}

export function availableStepTypes(steps: readonly StepView[], compareSteps: readonly StepView[]): string[] {
  const types = new Set<string>();
  for (const step of [...steps, ...compareSteps]) types.add(normalizeStepType(step.step_type));
  return ["all", ...types];
}

export function filterSteps(steps: readonly StepView[], filter: string): StepView[] {
  if (filter === "all") return [...steps];
  const wanted = normalizeStepType(filter);
  return steps.filter((step) => normalizeStepType(step.step_type) === wanted);
}

// The reply's secondary issues when it has any, else the notes of the
// recommendation.
export function secondaryIssuesOf(
  analysis: RunDiagnosis | null,
  recommendations: RecommendationView | null,
): SecondaryIssueView[] {
  const secondary = analysis?.secondary;
  if (Array.isArray(secondary) && secondary.length > 0) {
    return secondary.map((cause) => {
      const { signals: _signals, ...issue } = toRootCauseView(cause);
      return issue;
    });
  }
  return parseSecondaryIssueNotes(recommendations);
}

export function deriveRunDetailState(inputs: RunDetailInputs): RunDetailState {
  const { data, compareData, analysis, compareAnalysis, stepFilter } = inputs;
  const slowThreshold = inputs.slowThreshold ?? defaultSlowThresholdMs;
  const run = data?.run ?? null;
  const compareRun = compareData?.run ?? null;
  const steps = inputs.steps ?? viewSteps(data);
  const compareSteps = inputs.compareSteps ?? viewSteps(compareData);
  const filteredSteps = filterSteps(steps, stepFilter);
  const filteredCompareSteps = filterSteps(compareSteps, stepFilter);
  const pairedSteps = compareRun ? pairStepsByIndex(filteredSteps, filteredCompareSteps) : [];
  const counts = compareSummary(pairedSteps);
  const traceDuration = traceDurationOf(steps);
  const compareTraceDuration = traceDurationOf(compareSteps);
  const wallTimeMs = runWallTimeMs(run);
  const compareWallTimeMs = runWallTimeMs(compareRun);

  const compareDiagnosis = toCompareDiagnosisView(compareAnalysis);
  const compareBase = compareAnalysis?.recommendation ? toRecommendationView(compareAnalysis.recommendation) : null;
  const compareRecommendations = firstDivergenceRecommendation<RecommendationView | null>({
    compareRun,
    compareDiagnosis,
    compareSummary: counts,
    pairedSteps,
    primaryTraceDuration: traceDuration,
    compareTraceDuration,
    baseRecommendation: compareBase,
  });

  const rootCause = analysis?.primary ? toRootCauseView(analysis.primary) : null;
  const recommendations = analysis?.recommendation ? toRecommendationView(analysis.recommendation) : null;
  const outcome = deriveRunOutcome(run?.status, rootCause);

  return {
    data,
    compareData,
    run,
    steps,
    compareRun,
    compareSteps,
    stepFilter,
    availableStepTypes: availableStepTypes(steps, compareSteps),
    filteredSteps,
    filteredCompareSteps,
    wallTimeMs,
    wallTimeText: wallTimeText(wallTimeMs),
    compareWallTimeMs,
    compareWallTimeText: wallTimeText(compareWallTimeMs),
    traceDuration,
    compareTraceDuration,
    pairedSteps,
    compareSummary: counts,
    compareDiagnosis,
    compareRecommendations,
    diagnosisPending: inputs.analysisPending ?? false,
    comparisonPending: inputs.compareAnalysisPending ?? false,
    rootCause,
    recommendations,
    outcome,
    severityLevel: impactLevel(outcome, rootCause),
    secondaryIssues: secondaryIssuesOf(analysis, recommendations),
    divergenceStepIndex: compareDiagnosis?.divergenceStepIndex ?? null,
    slowThreshold,
  };
}
