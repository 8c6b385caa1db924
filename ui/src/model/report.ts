// The JSON report that "Export JSON" writes: the figures and texts exactly
// as the run-detail view shows them, with the records behind them. Page
// records go in member for member, so an absent member stays out of the
// JSON text while a null one is written as null.

import type { CompareDiagnosisView, RecommendationView, RootCauseView } from "./analysis";
import type { CompareSummary, StepPair } from "./compare";
import {
  outcomeHint,
  outcomeLabel,
  runImpactText,
  type ImpactLevel,
  type RunOutcome,
  type SecondaryIssueView,
} from "./outcome";
import type { CompareRecommendation, RunDetailRecord, RunDetailState } from "./runDetailState";
import type { RunRecord } from "./runView";
import { buildStepDetailItems, type StepDetailItem, type ValueWithDisplay } from "./stepDetails";
import { fixedPoint, stepTypeLabel, type StepView } from "./steps";

type RunId = RunRecord["id"];

export interface RunReport {
  exported_at: string;
  export_type: "quorvel-run-report";
  meta: {
    run_id: RunId;
    compare_run_id: RunId;
    active_tab: string;
    slow_threshold_ms: number;
  };
  metrics: {
    trace_duration_ms: number;
    compare_trace_duration_ms: number;
    wall_time_ms: number | null;
    compare_wall_time_ms: number | null;
    wall_time_label: string;
    compare_wall_time_label: string;
    total_steps: number;
    compare_total_steps: number;
    total_tokens: RunRecord["total_tokens"];
    compare_total_tokens: RunRecord["total_tokens"];
    total_cost: RunRecord["total_cost"];
    compare_total_cost: RunRecord["total_cost"];
  };
  ui_summary: {
    cards: {
      trace_duration: ValueWithDisplay<number>;
      wall_time: ValueWithDisplay<number | null>;
      tokens: ValueWithDisplay<RunRecord["total_tokens"]>;
      cost: ValueWithDisplay<RunRecord["total_cost"]>;
      steps: ValueWithDisplay<number>;
    };
    outcome: { value: RunOutcome; label: string; hint: string; primary_phase: string };
    primary_diagnosis: {
      label: string;
      explanation: string;
      phase: string | null;
      confidence: string | null;
      severity_level: ImpactLevel;
      severity_label: string;
      related_step: { index: number; label: string | null; display: string } | null;
      run_impact: { text: string; sentences: string[] };
    };
    secondary_issues: { count: number; items: SecondaryIssueView[] };
    suggested_fix: {
      title: string;
      severity: string | null;
      summary: string | null;
      recommended_actions: string[];
      instrumentation_tips: string[];
      guardrails: string[];
      why_recommended: string[];
      estimated_impact: string[];
      suggested_test_config: string[];
    } | null;
  };
  ui_step_details: {
    filter: string;
    available_step_types: { value: string; label: string }[];
    trace_duration_ms: number;
    slow_threshold_ms: number;
    focused_step_index: number | null;
    items: StepDetailItem[];
  };
  primary: {
    raw: RunDetailRecord | null;
    run: RunRecord | null;
    steps: StepView[];
    filtered_steps: StepView[];
    outcome: RunOutcome;
    secondary_issues: SecondaryIssueView[];
    root_cause: RootCauseView | null;
    recommendations: RecommendationView | null;
  };
  compare: {
    raw: RunDetailRecord | null;
    run: RunRecord;
    steps: StepView[];
    filtered_steps: StepView[];
    paired_steps: StepPair[];
    compare_summary: CompareSummary;
    compare_diagnosis: CompareDiagnosisView | null;
    compare_recommendations: CompareRecommendation | null;
  } | null;
  ui_compare_summary: {
    headline: string;
    divergence: { label: string; step_index: number | null; display: string } | null;
    metrics: {
      primary_trace_duration_ms: number;
      compare_trace_duration_ms: number;
      primary_wall_time_ms: number | null;
      compare_wall_time_ms: number | null;
      primary_steps: number;
      compare_steps: number;
    };
    summary: CompareSummary;
    recommendations: CompareRecommendation | null;
  } | null;
}

// What the view holds besides its derived values at the moment of export.
export interface ReportViewState {
  activeTab: string;
  focusStepIndex: number | null;
  exportedAt: Date;
}

// The export's cost text; unlike the summary card it writes zero with six
// decimals ("$0.000000").
export function reportCostText(cost: unknown): string {
  if (typeof cost !== "number" || !Number.isFinite(cost)) return "-";
  if (cost > 0 && cost < 0.000001) return "<$0.000001";
  return `$${fixedPoint(cost, cost >= 0.01 ? 4 : 6)}`;
}

// Splits after ".", "!" or "?" followed by white space, as the summary
// panel shows the run impact.
export function impactSentences(text: string): string[] {
  return text
    .split(/(?<=[.!?])\s+/)
    .map((piece) => piece.trim())
    .filter((piece) => piece !== "");
}

function tokensDisplay(tokens: unknown): string {
  return typeof tokens === "number" || typeof tokens === "string" ? String(tokens) : "-";
}

function relatedStep(cause: RootCauseView | null): RunReport["ui_summary"]["primary_diagnosis"]["related_step"] {
  if (!cause || typeof cause.failedStepIndex !== "number") return null;
  const label = cause.failedStepLabel ?? null;
  const index = cause.failedStepIndex;
  return { index, label, display: label ? `#${index} • ${label}` : `#${index}` };
}

function suggestedFix(rec: RecommendationView | null): RunReport["ui_summary"]["suggested_fix"] {
  if (!rec) return null;
  return {
    title: rec.title || "Suggested fix",
    severity: rec.severity ?? null,
    summary: rec.summary ?? null,
    recommended_actions: rec.recommendedActions ?? [],
    instrumentation_tips: rec.instrumentationTips ?? [],
    guardrails: rec.guardrails ?? [],
    why_recommended: rec.whyRecommended ?? [],
    estimated_impact: rec.estimatedImpact ?? [],
    suggested_test_config: rec.suggestedTestConfig ?? [],
  };
}

function divergence(
  diagnosis: CompareDiagnosisView | null,
): NonNullable<RunReport["ui_compare_summary"]>["divergence"] {
  if (!diagnosis) return null;
  const index = typeof diagnosis.divergenceStepIndex === "number" ? diagnosis.divergenceStepIndex : null;
  const at = index === null ? "" : ` at step ${index}`;
  return {
    label: diagnosis.label,
    step_index: index,
    display: `Divergence: ${diagnosis.label || "Unknown"}${at}`,
  };
}

export function buildRunReport(state: RunDetailState, view: ReportViewState): RunReport {
  const { run, compareRun, rootCause, recommendations, outcome } = state;
  const severityLevel = state.severityLevel;
  const impactText = runImpactText(outcome, rootCause?.phase, rootCause?.label);
  const compareRecommendations = state.compareRecommendations ?? null;

  return {
    exported_at: view.exportedAt.toISOString(),
    export_type: "quorvel-run-report",
    meta: {
      run_id: run?.id ?? null,
      compare_run_id: compareRun?.id ?? null,
      active_tab: view.activeTab,
      slow_threshold_ms: state.slowThreshold,
    },
    metrics: {
      trace_duration_ms: state.traceDuration,
      compare_trace_duration_ms: compareRun ? state.compareTraceDuration : 0,
      wall_time_ms: state.wallTimeMs,
      compare_wall_time_ms: compareRun ? state.compareWallTimeMs : null,
      wall_time_label: state.wallTimeText,
      compare_wall_time_label: compareRun ? state.compareWallTimeText : "-",
      total_steps: state.steps.length,
      compare_total_steps: compareRun ? state.compareSteps.length : 0,
      total_tokens: run?.total_tokens ?? null,
      compare_total_tokens: compareRun?.total_tokens ?? null,
      total_cost: run?.total_cost ?? null,
      compare_total_cost: compareRun?.total_cost ?? null,
    },
    ui_summary: {
      cards: {
        trace_duration: { value: state.traceDuration, display: `${state.traceDuration} ms` },
        wall_time: { value: state.wallTimeMs, display: state.wallTimeText },
        tokens: { value: run?.total_tokens ?? null, display: tokensDisplay(run?.total_tokens) },
        cost: { value: run?.total_cost ?? null, display: reportCostText(run?.total_cost) },
        steps: { value: state.steps.length, display: String(state.steps.length) },
      },
      outcome: {
        value: outcome,
        label: outcomeLabel(outcome),
        hint: outcomeHint(outcome, rootCause),
        primary_phase: rootCause?.phase || "General",
      },
      primary_diagnosis: {
        label: rootCause?.label || "Healthy run",
        explanation: rootCause?.explanation || "No primary issue detected.",
        phase: rootCause?.phase ?? null,
        confidence: rootCause?.confidence ?? null,
        severity_level: severityLevel,
        severity_label: `${severityLevel} impact`,
        related_step: relatedStep(rootCause),
        run_impact: { text: impactText, sentences: impactSentences(impactText) },
      },
      secondary_issues: { count: state.secondaryIssues.length, items: state.secondaryIssues },
      suggested_fix: suggestedFix(recommendations),
    },
    ui_step_details: {
      filter: state.stepFilter,
      available_step_types: state.availableStepTypes.map((value) => ({
        value,
        label: value === "all" ? "all" : stepTypeLabel(value),
      })),
      trace_duration_ms: state.traceDuration,
      slow_threshold_ms: state.slowThreshold,
      focused_step_index: view.focusStepIndex ?? null,
      items: buildStepDetailItems(state.filteredSteps, state.traceDuration, state.slowThreshold),
    },
    primary: {
      raw: state.data,
      run,
      steps: state.steps,
      filtered_steps: state.filteredSteps,
      outcome,
      secondary_issues: state.secondaryIssues,
      root_cause: rootCause ?? null,
      recommendations: recommendations ?? null,
    },
    compare: compareRun
      ? {
          raw: state.compareData,
          run: compareRun,
          steps: state.compareSteps,
          filtered_steps: state.filteredCompareSteps,
          paired_steps: state.pairedSteps,
          compare_summary: state.compareSummary,
          compare_diagnosis: state.compareDiagnosis ?? null,
          compare_recommendations: compareRecommendations,
        }
      : null,
    ui_compare_summary: compareRun
      ? {
          headline: "Compare aligned steps and inspect the first meaningful divergence",
          divergence: divergence(state.compareDiagnosis),
          metrics: {
            primary_trace_duration_ms: state.traceDuration,
            compare_trace_duration_ms: state.compareTraceDuration,
            primary_wall_time_ms: state.wallTimeMs,
            compare_wall_time_ms: state.compareWallTimeMs,
            primary_steps: state.steps.length,
            compare_steps: state.compareSteps.length,
          },
          summary: state.compareSummary,
          recommendations: compareRecommendations,
        }
      : null,
  };
}

// The file's text: two-space indentation, absent members left out.
export function runReportText(report: RunReport): string {
  return JSON.stringify(report, null, 2);
}
