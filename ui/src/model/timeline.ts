// One run laid out along time: the bar segments of its steps end to end,
// and its per-phase figures. Durations are read with `toNonNegativeNumber`,
// so a text such as "1200 ms" counts as its number.

import {
  classifyStepPhase,
  isOkStatus,
  normalizeStepType,
  phaseOrder,
  sortStepsByIndex,
  stepDisplayLabel,
  toNonNegativeNumber,
  type StepPhase,
  type StepView,
} from "./steps";
import type { Tone } from "./tones";

export interface TimelineSegment {
  id: StepView["id"];
  stepIndex: StepView["step_index"];
  label: string;
  stepType: string;
  phase: StepPhase;
  status: StepView["status"];
  startMs: number;
  endMs: number;
  durationMs: number;
  percentStart: number;
  percentWidth: number;
}

export interface TimelineSegments {
  segments: TimelineSegment[];
  // Sum of the durations, at least 1.
  totalDuration: number;
  slowThreshold: number;
}

export type PhaseStatus = "failed" | "slow" | "success";

export interface PhaseSummary {
  phase: StepPhase;
  steps: StepView[];
  stepCount: number;
  durationMs: number;
  avgDurationMs: number;
  startMs: number;
  endMs: number;
  percentOfTrace: number;
  slowCount: number;
  failedCount: number;
  successCount: number;
  slowRate: number;
  failureRate: number;
  successRate: number;
  tokenIn: number;
  tokenOut: number;
  totalTokens: number;
  totalCost: number;
  status: PhaseStatus;
}

export interface PhaseTimeline {
  phases: PhaseSummary[];
  // Sum of all step durations; 0 when every duration is 0.
  totalDuration: number;
}

// Segments narrower than this share of the bar are widened to it.
const minSegmentPercent = 6;

function durationOf(step: StepView): number {
  return toNonNegativeNumber(step.duration_ms);
}

function isFailed(status: string | null | undefined): boolean {
  return (status ?? "").toLowerCase() === "failed";
}

export function buildTimelineSegments(steps: readonly StepView[], slowThreshold: number): TimelineSegments {
  const sorted = sortStepsByIndex<StepView>(steps);
  const total = Math.max(
    sorted.reduce((sum, step) => sum + durationOf(step), 0),
    1,
  );
  let cursor = 0;
  const segments = sorted.map((step): TimelineSegment => {
    const d = durationOf(step);
    const startMs = cursor;
    cursor = startMs + d;
    return {
      id: step.id,
      stepIndex: step.step_index,
      label: stepDisplayLabel(step),
      stepType: normalizeStepType(step.step_type),
      phase: classifyStepPhase(step.step_type),
      status: step.status,
      startMs,
      endMs: cursor,
      durationMs: d,
      percentStart: (startMs / total) * 100,
      percentWidth: sorted.length === 1 ? 100 : Math.max((d / total) * 100, minSegmentPercent),
    };
  });
  return { segments, totalDuration: total, slowThreshold };
}

// A duration equal to the threshold counts as slow.
export function phaseStatus(steps: readonly StepView[], slowThreshold: number): PhaseStatus {
  if (steps.some((step) => isFailed(step.status))) return "failed";
  if (steps.some((step) => durationOf(step) >= slowThreshold)) return "slow";
  return "success";
}

export function phaseOrderIndex(phase: string): number {
  const index = (phaseOrder as readonly string[]).indexOf(phase);
  return index === -1 ? phaseOrder.length : index;
}

function nonNegative(value: number | null | undefined): number {
  return typeof value === "number" && value > 0 ? value : 0;
}

export function buildPhaseTimeline(steps: readonly StepView[], slowThreshold: number): PhaseTimeline {
  const sorted = sortStepsByIndex<StepView>(steps);
  const total = sorted.reduce((sum, step) => sum + durationOf(step), 0);
  const byPhase = new Map<StepPhase, PhaseSummary>();
  let cursor = 0;
  for (const step of sorted) {
    const d = durationOf(step);
    const phase = classifyStepPhase(step.step_type);
    const start = cursor;
    cursor = start + d;
    const failed = isFailed(step.status);
    const ok = isOkStatus(step.status);
    const slow = !failed && d >= slowThreshold;
    let summary = byPhase.get(phase);
    if (!summary) {
      summary = {
        phase,
        steps: [],
        stepCount: 0,
        durationMs: 0,
        avgDurationMs: 0,
        startMs: start,
        endMs: start,
        percentOfTrace: 0,
        slowCount: 0,
        failedCount: 0,
        successCount: 0,
        slowRate: 0,
        failureRate: 0,
        successRate: 0,
        tokenIn: 0,
        tokenOut: 0,
        totalTokens: 0,
        totalCost: 0,
        status: "success",
      };
      byPhase.set(phase, summary);
    }
    const tokenIn = nonNegative(step.token_in);
    const tokenOut = nonNegative(step.token_out);
    summary.steps.push(step);
    summary.stepCount += 1;
    summary.durationMs += d;
    summary.endMs = cursor;
    if (slow) summary.slowCount += 1;
    if (failed) summary.failedCount += 1;
    if (ok && !slow) summary.successCount += 1;
    summary.tokenIn += tokenIn;
    summary.tokenOut += tokenOut;
    summary.totalTokens += tokenIn + tokenOut;
    summary.totalCost += nonNegative(step.estimated_cost);
  }
  const phases = [...byPhase.values()];
  for (const summary of phases) {
    const n = Math.max(summary.stepCount, 1);
    summary.avgDurationMs = Math.round(summary.durationMs / n);
    summary.percentOfTrace = total > 0 ? (summary.durationMs / total) * 100 : 0;
    summary.slowRate = (summary.slowCount / n) * 100;
    summary.failureRate = (summary.failedCount / n) * 100;
    summary.successRate = (summary.successCount / n) * 100;
    summary.status = phaseStatus(summary.steps, slowThreshold);
  }
  phases.sort((a, b) => phaseOrderIndex(a.phase) - phaseOrderIndex(b.phase) || a.startMs - b.startMs);
  return { phases, totalDuration: total };
}

export function segmentTone(status: string | null | undefined, durationMs: number, slowThreshold: number): Tone {
  if (isFailed(status)) return "red";
  return durationMs >= slowThreshold ? "amber" : "emerald";
}

export function phaseTone(status: PhaseStatus): Tone {
  if (status === "failed") return "red";
  return status === "slow" ? "amber" : "neutral";
}
