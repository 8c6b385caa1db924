// What the step comparison tab reads off each pair of steps: its flags,
// the time delta, the side tones, and the first pair where the two runs
// clearly differ.

import { compareSideTone, labelStepPair, statusesDiffer, type PairLabel, type StepPair } from "./compare";
import { indentedJson } from "./stepDetails";
import { durationOrZero, finiteOrNull, isSameStepType, isToolStep, type StepView } from "./steps";
import type { Tone } from "./tones";

export interface PairFlags {
  structureChange: boolean;
  typeMismatch: boolean;
  statusMismatch: boolean;
  primarySlow: boolean;
  comparedSlow: boolean;
  // Primary minus compared duration; none unless both sides have one.
  delta: number | null;
  failureInvolved: boolean;
}

export function pairFlags(pair: StepPair, slowThreshold: number): PairFlags {
  const { primary, compare } = pair;
  const both = primary !== null && compare !== null;
  const primaryMs = finiteOrNull(primary?.duration_ms);
  const compareMs = finiteOrNull(compare?.duration_ms);
  return {
    structureChange: !both,
    typeMismatch: both && !isSameStepType(primary.step_type, compare.step_type),
    statusMismatch: both && statusesDiffer(primary, compare),
    primarySlow: primary !== null && durationOrZero(primary.duration_ms) > slowThreshold,
    comparedSlow: compare !== null && durationOrZero(compare.duration_ms) > slowThreshold,
    delta: both && primaryMs !== null && compareMs !== null ? primaryMs - compareMs : null,
    failureInvolved: primary?.status === "failed" || compare?.status === "failed",
  };
}

// "Same kind of step" and "Same result" of an open pair card: "No" on a
// mismatch, "Yes" when both steps agree, "-" when one side is absent, as
// there is nothing to compare.
export function pairFactTexts(flags: PairFlags): { sameKind: string; sameResult: string } {
  const fact = (mismatch: boolean) => (flags.structureChange ? "-" : mismatch ? "No" : "Yes");
  return { sameKind: fact(flags.typeMismatch), sameResult: fact(flags.statusMismatch) };
}

export function pairLabelOf(flags: PairFlags): PairLabel {
  return labelStepPair({
    hasMissing: flags.structureChange,
    hasStatusMismatch: flags.statusMismatch,
    hasTypeMismatch: flags.typeMismatch,
    hasFailure: flags.failureInvolved,
  });
}

export function sideTone(step: StepView | null, side: "primary" | "compare", flags: PairFlags): Tone {
  const delta = flags.delta ?? 0;
  return compareSideTone({
    step,
    isMissing: step === null,
    isStatusMismatch: flags.statusMismatch,
    isTypeMismatch: flags.typeMismatch,
    isSlower: side === "primary" ? delta > 0 : delta < 0,
    isSlow: side === "primary" ? flags.primarySlow : flags.comparedSlow,
  });
}

// The focused pair's step index: the given one when it is a number, else
// the first pair with a missing side, a type or status change, or durations
// apart by more than the threshold; none without such a pair.
export function firstClearDifference(
  pairs: readonly StepPair[],
  autoFocusStepIndex: number | null | undefined,
  slowThreshold: number,
): number | null {
  if (typeof autoFocusStepIndex === "number") return autoFocusStepIndex;
  const pair = pairs.find((p) => {
    const flags = pairFlags(p, slowThreshold);
    if (flags.structureChange || flags.typeMismatch || flags.statusMismatch) return true;
    return Math.abs(durationOrZero(p.primary?.duration_ms) - durationOrZero(p.compare?.duration_ms)) > slowThreshold;
  });
  return pair ? pair.stepIndex : null;
}

// "-" for no value or a blank text; a text unchanged; anything else as
// indented JSON.
export function compareValueText(value: unknown): string {
  if (value === null || value === undefined) return "-";
  if (typeof value === "string") return value.trim() === "" ? "-" : value;
  return indentedJson(value);
}

// A step without a duration reads "-" rather than a bare unit.
export function sideDurationText(step: StepView): string {
  const ms = finiteOrNull(step.duration_ms);
  return ms === null ? "-" : `${ms} ms`;
}

export function needsToolNote(step: StepView): boolean {
  return isToolStep(step) && step.token_in === null && step.token_out === null && step.estimated_cost === null;
}
