// Laying two runs side by side: steps paired by step index, the label and
// tones of each pair, the counts over the pairs, and the first-divergence
// recommendation that replaces the engine's when the first step whose
// status differs failed in exactly one run.

import type { CompareDiagnosisView, RecommendationView } from "./analysis";
import { durationOrZero, isSameStepType, statusLabel, stepIndexNumber, stepTypeLabel, type StepView } from "./steps";
import type { Tone } from "./tones";

export interface StepPair {
  stepIndex: number;
  primary: StepView | null;
  compare: StepView | null;
}

export interface CompareSummary {
  missingCount: number;
  statusMismatchCount: number;
  typeMismatchCount: number;
  slowerPrimaryCount: number;
  slowerCompareCount: number;
}

export interface DivergenceRecommendation {
  title: string;
  severity: string;
  summary: string;
  likelyRegression: string[];
  whatChanged: string[];
  recommendedActions: string[];
  instrumentationTips: string[];
  estimatedImpact: string[];
  suggestedTestConfig: string[];
}

// Only the later of two steps sharing an index in one list is paired.
export function pairStepsByIndex(primarySteps: readonly StepView[], compareSteps: readonly StepView[]): StepPair[] {
  const byIndex = (steps: readonly StepView[]) =>
    new Map(steps.map((step) => [stepIndexNumber(step.step_index), step] as const));
  const primary = byIndex(primarySteps);
  const compare = byIndex(compareSteps);
  const indexes = [...new Set([...primary.keys(), ...compare.keys()])].sort((a, b) => a - b);
  return indexes.map((stepIndex) => ({
    stepIndex,
    primary: primary.get(stepIndex) ?? null,
    compare: compare.get(stepIndex) ?? null,
  }));
}

// Statuses compared as they stand; null and missing are the same absence.
export function statusesDiffer(a: StepView, b: StepView): boolean {
  return (a.status ?? null) !== (b.status ?? null);
}

// ----------------------------------------------------------- pair labels

export interface PairFlags {
  hasMissing: boolean;
  hasStatusMismatch: boolean;
  hasTypeMismatch: boolean;
  hasFailure: boolean;
}

export interface PairLabel {
  label: string;
  // Tone of the label chip and the card header.
  tone: Tone;
  frameTone: Tone;
}

const pairLabelRules: ReadonlyArray<readonly [keyof PairFlags, PairLabel]> = [
  ["hasMissing", { label: "Structure change", tone: "sky", frameTone: "sky" }],
  ["hasStatusMismatch", { label: "Status mismatch", tone: "amber", frameTone: "amber" }],
  ["hasTypeMismatch", { label: "Type mismatch", tone: "amber", frameTone: "amber" }],
  ["hasFailure", { label: "Failure involved", tone: "rose", frameTone: "rose" }],
];
const matchedLabel: PairLabel = { label: "Matched", tone: "emerald", frameTone: "neutral" };

export function labelStepPair(flags: PairFlags): PairLabel {
  const rule = pairLabelRules.find(([flag]) => flags[flag]);
  return { ...(rule ? rule[1] : matchedLabel) };
}

export interface SideFlags {
  step: StepView | null;
  isSlow: boolean;
  isMissing: boolean;
  isStatusMismatch: boolean;
  isTypeMismatch: boolean;
  isSlower: boolean;
}

export function compareSideTone(side: SideFlags): Tone {
  if (side.isMissing) return "sky-dashed";
  if (side.step?.status === "failed") return "rose";
  if (side.isStatusMismatch || side.isTypeMismatch) return "amber";
  if (side.isSlower) return "yellow-strong";
  if (side.isSlow) return "yellow-faint";
  return "neutral";
}

export function pairStatusText(primary: StepView | null, compare: StepView | null): string {
  const side = (title: string, step: StepView | null) =>
    step ? `${title} ${statusLabel(step.status)}` : `${title} MISSING`;
  return `${side("Primary", primary)} -> ${side("Compared", compare)}`;
}

// ---------------------------------------------------------------- counts

// Counts over the pairs of a comparison; all zero without pairs.
export function compareSummary(pairs: readonly StepPair[]): CompareSummary {
  const counts: CompareSummary = {
    missingCount: 0,
    statusMismatchCount: 0,
    typeMismatchCount: 0,
    slowerPrimaryCount: 0,
    slowerCompareCount: 0,
  };
  for (const { primary, compare } of pairs) {
    if (!primary || !compare) {
      counts.missingCount += 1;
      continue;
    }
    if (!isSameStepType(primary.step_type, compare.step_type)) counts.typeMismatchCount += 1;
    if (statusesDiffer(primary, compare)) counts.statusMismatchCount += 1;
    const primaryMs = durationOrZero(primary.duration_ms);
    const compareMs = durationOrZero(compare.duration_ms);
    if (primaryMs > compareMs) counts.slowerPrimaryCount += 1;
    else if (primaryMs < compareMs) counts.slowerCompareCount += 1;
  }
  return counts;
}

// ------------------------------------------- first-divergence recommendation

export interface FirstDivergenceInput<Base> {
  compareRun: unknown;
  compareDiagnosis: CompareDiagnosisView | null | undefined;
  compareSummary: Pick<CompareSummary, "statusMismatchCount">;
  pairedSteps: readonly StepPair[];
  primaryTraceDuration: number;
  compareTraceDuration: number;
  baseRecommendation: Base;
}

function timingText(primaryMs: number, compareMs: number): string {
  const delta = primaryMs - compareMs;
  if (delta === 0) return "about the same total runtime";
  return delta > 0 ? `${delta} ms slower overall` : `${-delta} ms faster overall`;
}

export function firstDivergenceRecommendation<Base = RecommendationView | null>(
  input: FirstDivergenceInput<Base>,
): DivergenceRecommendation | Base {
  const base = input.baseRecommendation;
  if (!input.compareRun || !input.compareDiagnosis) return base;
  const pair = input.pairedSteps.find(
    (p) => p.primary !== null && p.compare !== null && statusesDiffer(p.primary, p.compare),
  );
  if (!pair || !pair.primary || !pair.compare) return base;
  const { primary, compare } = pair;
  const primaryFailed = primary.status === "failed";
  const compareFailed = compare.status === "failed";
  if (primaryFailed === compareFailed) return base;

  const n = String(pair.stepIndex);
  const p = primaryFailed ? "failed" : "succeeded";
  const c = compareFailed ? "failed" : "succeeded";
  const t = stepTypeLabel(primary.step_type);
  // A missing status would otherwise read "undefined" in the sentence.
  const ps = primary.status ?? "unknown";
  const cs = compare.status ?? "unknown";
  const w = timingText(input.primaryTraceDuration, input.compareTraceDuration);
  const l = input.compareDiagnosis.divergenceLabel;
  const k = input.compareSummary.statusMismatchCount;
  const sameType = isSameStepType(primary.step_type, compare.step_type);

  return {
    title: "Compare recommendation",
    severity: "high",
    summary: sameType
      ? `The main difference between the two runs is outcome at step ${n}, not just performance. The primary run ${p} where the compared run ${c} on the same step type.`
      : `The main difference between the two runs is an outcome divergence at step ${n}. The primary run ${p} where the compared run ${c}.`,
    likelyRegression: [
      sameType
        ? `Primary run ${p} while compared run ${c} on step ${n} (${t}).`
        : `Primary run ${p} while compared run ${c} at the first status-divergent step.`,
      "This should be treated as a logic or outcome regression before a latency regression.",
      `Overall timing is secondary here: primary run is ${w}.`,
    ],
    whatChanged: [
      sameType
        ? `Step ${n} stayed structurally aligned, but status changed from ${cs} in the compared run to ${ps} in the primary run.`
        : `The first meaningful divergence appears at step ${n} with both structural and status change.`,
      typeof l === "string" && l !== ""
        ? `Compare diagnosis: ${l}.`
        : `Compare summary includes ${k} status mismatch step(s).`,
      "Downstream differences after the first failure should be interpreted as propagation, not independent regressions.",
    ],
    recommendedActions: [
      `Investigate why step ${n} ${p} in the primary run while the compared run ${c}.`,
      "Prioritize inputs, intermediate outputs, and validation conditions at the first status-divergent step before optimizing latency.",
      "Treat later step mismatches as downstream effects unless they also diverge independently before the first failing step.",
    ],
    instrumentationTips: [
      `Log structured inputs, outputs, and failure metadata for step ${n} across both runs.`,
      "Capture validator, dependency, and blocker signals at the first status-divergent step.",
      "Record whether downstream steps are true independent failures or simply fallout after the first bad transition.",
    ],
    estimatedImpact: [
      "Reduce misleading compare summaries that over-emphasize latency when the real regression is outcome divergence.",
      "Make first-failure analysis more actionable in failed-vs-successful comparisons.",
      "Improve trust in compare recommendations by aligning them with the actual divergence point.",
    ],
    suggestedTestConfig: [
      "compare_priority = first_status_divergence",
      "treat_downstream_mismatch_as_propagation = true",
      "latency_only_compare_requires_status_alignment = true",
    ],
  };
}
