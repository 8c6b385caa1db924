// The per-step figures and texts of the Step Details tab, also written to
// the JSON export.

import { finiteOrNull, isToolStep, statusLabel, stepCostText, stepTypeLabel, tokenText, type StepView } from "./steps";
import type { Tone } from "./tones";
import type { JsonValue } from "./types";

const noValue = "—";

export const toolStepNote = "Tool step · token usage may be unavailable for this step type";

// JSON with two-space indentation, or the value's plain text form when it
// cannot be written as JSON.
export function indentedJson(value: unknown): string {
  try {
    const text = JSON.stringify(value, null, 2);
    return text === undefined ? String(value) : text;
  } catch {
    return String(value);
  }
}

// An em dash for no value or a blank text; a text unchanged; an object or
// list as indented JSON; anything else as its text.
export function displayValueText(value: unknown): string {
  if (value === null || value === undefined) return noValue;
  if (typeof value === "string") return value.trim() === "" ? noValue : value;
  if (typeof value === "object") return indentedJson(value);
  return String(value);
}

export interface ValueWithDisplay<T> {
  value: T;
  display: string;
}

export interface StepDetailItem {
  step_id: JsonValue;
  step_index: number | string | null;
  step_type: string | null;
  step_type_label: string;
  title: string;
  status: string | null;
  status_label: string;
  duration_ms: number;
  share_of_trace_percent: number;
  is_slow_step: boolean;
  summary: string;
  tokens_in: ValueWithDisplay<number | null>;
  tokens_out: ValueWithDisplay<number | null>;
  cost: ValueWithDisplay<number | null>;
  tool_step_note: string | null;
  input_display: string;
  output_display: string;
  metadata_display: string | null;
  raw_input: JsonValue;
  raw_output: JsonValue;
  metadata: JsonValue;
  error_message: string | null;
}

// Share of the trace in whole percent, halves up; 0 for an empty trace.
export function shareOfTracePercent(durationMs: number, traceDuration: number): number {
  return traceDuration > 0 ? Math.round((durationMs / traceDuration) * 100) : 0;
}

export function metadataDisplay(metadata: unknown): string | null {
  if (!metadata) return null;
  return typeof metadata === "string" ? displayValueText(metadata) : indentedJson(metadata);
}

// A step is slow when its duration is strictly above the threshold.
export function buildStepDetailItems(
  steps: readonly StepView[],
  traceDuration: number,
  slowThreshold: number,
): StepDetailItem[] {
  return steps.map((step) => {
    const duration = finiteOrNull(step.duration_ms) ?? 0;
    const typeLabel = stepTypeLabel(step.step_type);
    const hasTokens = step.token_in !== null || step.token_out !== null;
    const summary = typeof step.summary === "string" && step.summary.trim() !== "" ? step.summary : null;
    return {
      step_id: step.id ?? null,
      step_index: step.step_index ?? null,
      step_type: step.step_type ?? null,
      step_type_label: typeLabel,
      title: `Step ${step.step_index}: ${typeLabel}`,
      status: step.status ?? null,
      status_label: stepStatusLabel(step.status),
      duration_ms: duration,
      share_of_trace_percent: shareOfTracePercent(duration, traceDuration),
      is_slow_step: duration > slowThreshold,
      summary: summary ?? "No summary available for this step.",
      tokens_in: { value: step.token_in ?? null, display: tokenText(step, step.token_in) },
      tokens_out: { value: step.token_out ?? null, display: tokenText(step, step.token_out) },
      cost: { value: step.estimated_cost ?? null, display: stepCostText(step, step.estimated_cost) },
      tool_step_note: isToolStep(step) && !hasTokens ? toolStepNote : null,
      input_display: displayValueText(step.raw_input),
      output_display: displayValueText(step.raw_output),
      metadata_display: metadataDisplay(step.metadata),
      raw_input: step.raw_input ?? null,
      raw_output: step.raw_output ?? null,
      metadata: step.metadata ?? null,
      error_message: step.error_message ?? null,
    };
  });
}

// ------------------------------------------------------------ card header

// Under a second in milliseconds, under ten seconds to one decimal, then
// whole seconds; halves go up.
export function shortDuration(ms: number): string {
  if (ms < 1000) return `${ms} ms`;
  if (ms < 10000) return `${(Math.floor(ms / 100 + 0.5) / 10).toFixed(1)}s`;
  return `${Math.floor(ms / 1000 + 0.5)}s`;
}

export type StepState = "failed" | "slow" | "ok";

// The tone of a step's status pill and dot.
export const stepStateTone = { failed: "red", slow: "amber", ok: "emerald" } as const satisfies Record<StepState, Tone>;

// The label of a step's status pill: the status label of the lower-cased
// status.
export function stepStatusLabel(status: string | null | undefined): string {
  return statusLabel(status?.toLowerCase());
}

// The note under a step's figures in the open card: every tool step has it,
// whatever token counts it carries.
export function stepCardToolNote(step: StepView): string | null {
  return isToolStep(step) ? toolStepNote : null;
}

// A failed step is never slow; slow means strictly above the threshold.
export function stepState(step: StepView, slowThreshold: number): StepState {
  if ((step.status ?? "").toLowerCase() === "failed") return "failed";
  return (finiteOrNull(step.duration_ms) ?? 0) > slowThreshold ? "slow" : "ok";
}

export function stepMetricTexts(step: StepView, traceDuration: number): string[] {
  const duration = finiteOrNull(step.duration_ms) ?? 0;
  const texts = [shortDuration(duration), `${shareOfTracePercent(duration, traceDuration)}% trace`];
  if (step.token_in !== null || step.token_out !== null) {
    texts.push(`${tokenText(step, step.token_in)} in / ${tokenText(step, step.token_out)} out`);
  }
  if (step.estimated_cost !== null && step.estimated_cost > 0) texts.push(stepCostText(step, step.estimated_cost));
  return texts;
}

export interface StepChip {
  label: "slow" | "high cost" | "no output";
  tone: "amber" | "cyan" | "red";
}

function hasOutput(value: unknown): boolean {
  if (value === null || value === undefined) return false;
  return typeof value !== "string" || value.trim() !== "";
}

export function stepChips(step: StepView, slowThreshold: number): StepChip[] {
  const state = stepState(step, slowThreshold);
  const chips: StepChip[] = [];
  if (state === "slow") chips.push({ label: "slow", tone: "amber" });
  if (step.estimated_cost !== null && step.estimated_cost >= 0.01) chips.push({ label: "high cost", tone: "cyan" });
  if (state === "failed" && !hasOutput(step.raw_output)) chips.push({ label: "no output", tone: "red" });
  return chips;
}

// Metadata counts when it is not absent, an empty text, false or 0.
export function hasMetadata(metadata: unknown): boolean {
  return Boolean(metadata);
}

// What "Copy Metadata" copies: a text unchanged, anything else as JSON.
export function metadataCopyText(metadata: unknown): string {
  return typeof metadata === "string" ? metadata : indentedJson(metadata);
}
