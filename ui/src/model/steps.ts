// The page's model of a run's steps: normalised step types, the seven page
// phases, execution kinds, status words and the texts of durations, tokens
// and costs. Pure functions of their arguments; nothing here fails.
//
// The page phases are not the engine's phase words: the engine decides its
// five phases with keyword lists of its own, and the two are never
// converted into each other.

import type { Tone } from "./tones";
import type { NativeStep } from "./types";

// Slow-step threshold of the run-detail view, also sent to the engine.
export const defaultSlowThresholdMs = 1200;

export const phaseOrder = ["Plan", "Retrieve", "Tool", "Reason", "Parse", "Output", "Other"] as const;
export type StepPhase = (typeof phaseOrder)[number];

export type ExecutionKind = "llm" | "tool" | "unknown";

// A step as loaded: a stored step of `get_run_detail`, or a step of a
// built-in sample run, which carries its own tokens and cost.
export interface LoadedStep extends Omit<NativeStep, "step_index" | "step_type"> {
  run_id?: number;
  step_index?: number | string | null;
  step_type?: unknown;
  token_in?: unknown;
  token_out?: unknown;
  estimated_cost?: unknown;
  created_at?: string;
}

// A loaded step with its normalised type, tokens and cost; every other
// member is kept unchanged.
export type StepView = Omit<LoadedStep, "step_type" | "token_in" | "token_out" | "estimated_cost"> & {
  step_type: string;
  token_in: number | null;
  token_out: number | null;
  token_count: number | null;
  estimated_cost: number | null;
};

// A step as the classification rules read it.
export interface StepLike {
  step_type?: unknown;
  metadata?: unknown;
  display_name?: string | null;
}

// ---------------------------------------------------------------- types

export function trimText(value: unknown): string {
  if (value === null || value === undefined) return "";
  return String(value).trim();
}

// A run has few distinct step types and thousands of steps; every panel
// asks for the same few answers, so they are kept (a bounded number).
function remembered<T>(compute: (type: string) => T): (value: unknown) => T {
  const known = new Map<string, T>();
  return (value) => {
    if (typeof value !== "string") return compute(trimText(value));
    let answer = known.get(value);
    if (answer === undefined) {
      if (known.size >= 512) known.clear();
      answer = compute(value);
      known.set(value, answer);
    }
    return answer;
  };
}

export const normalizeStepType: (value: unknown) => string = remembered(normalizedType);

function normalizedType(text: string): string {
  const lowered = text.trim().toLowerCase();
  if (lowered === "") return "unknown";
  const normalized = lowered
    .replace(/[^a-z0-9]+/g, "_")
    .replace(/^_+|_+$/g, "")
    .replace(/_+/g, "_");
  return normalized === "" ? "unknown" : normalized;
}

// First matching row wins; the search is a plain substring search.
const phasePatterns: ReadonlyArray<readonly [StepPhase, RegExp]> = [
  [
    "Plan",
    /(plan|planner|routing|route|intent|decompose|decomposition|decide|decision|task_graph|orchestr|brainstorm)/,
  ],
  [
    "Retrieve",
    /(retriev|search|query|rag|vector|embed|kb|knowledge|document|docs|memory|lookup|crm_lookup|fetch_context|web_search)/,
  ],
  [
    "Tool",
    /(tool|api|function|call|action|browser|web|http|sql|db|database|execute|execution|calculator|code|python|shell|plugin|retry)/,
  ],
  [
    "Reason",
    /(reason|reasoning|llm|model|think|thought|analysis|analyze|reflection|reflect|synthes|summari|judge|evaluate|response_draft)/,
  ],
  [
    "Parse",
    /(parse|parser|json|schema|validation|validator|structured_output|structured_output_parser|output_parser|json_parser|json_validation|pydantic|zod)/,
  ],
  ["Output", /(output|respond|response|answer|final|finalize|result)/],
];

export const classifyStepPhase: (value: unknown) => StepPhase = remembered(phaseOf);

function phaseOf(text: string): StepPhase {
  const type = normalizeStepType(text);
  if (type === "unknown") return "Other";
  const row = phasePatterns.find(([, pattern]) => pattern.test(type));
  return row ? row[0] : "Other";
}

const executionKindPatterns: ReadonlyArray<readonly [ExecutionKind, RegExp]> = [
  [
    "llm",
    /(reason|reasoning|llm|model|think|thought|analysis|analyze|reflection|reflect|synthes|summari|judge|evaluate|response_draft|final_answer)/,
  ],
  [
    "tool",
    /(crm_lookup|retriev|search|query|rag|vector|embed|kb|knowledge|document|docs|memory|lookup|fetch_context|web_search|tool|api|function|call|action|browser|web|http|sql|db|database|execute|execution|calculator|code|python|shell|plugin|retry)/,
  ],
];

function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

export function classifyExecutionKind(step: StepLike): ExecutionKind {
  const metadata = step.metadata;
  if (isPlainObject(metadata) && typeof metadata.execution_kind === "string") {
    const declared = metadata.execution_kind.toLowerCase();
    if (declared === "tool" || declared === "llm") return declared;
  }
  const type = normalizeStepType(step.step_type);
  const row = executionKindPatterns.find(([, pattern]) => pattern.test(type));
  return row ? row[0] : "unknown";
}

export function isToolStep(step: StepLike): boolean {
  return classifyExecutionKind(step) === "tool";
}

export function isSameStepType(a: unknown, b: unknown): boolean {
  return normalizeStepType(a) === normalizeStepType(b);
}

function capitalize(piece: string): string {
  return piece.charAt(0).toUpperCase() + piece.slice(1);
}

export function stepTypeLabel(value: unknown): string {
  const type = normalizeStepType(value);
  if (type === "unknown") return "Unknown";
  return type.split("_").map(capitalize).join(" ");
}

export function stepDisplayLabel(step: StepLike): string {
  const name = trimText(step.display_name);
  return name !== "" ? name : stepTypeLabel(step.step_type);
}

// ------------------------------------------------------------- statuses

export function isOkStatus(status: string | null | undefined): boolean {
  return status === "completed" || status === "success";
}

export function statusLabel(status: string | null | undefined): string {
  if (status === null || status === undefined || status === "") return "UNKNOWN";
  if (status === "completed") return "SUCCESS";
  return status.toUpperCase();
}

// ---------------------------------------------------------------- order

// A step index as a number: missing, null, zero and unreadable count 0;
// a text index counts as its number.
export function stepIndexNumber(value: unknown): number {
  if (value === null || value === undefined || value === "") return 0;
  const n = Number(value);
  return Number.isNaN(n) ? 0 : n;
}

export function sortStepsByIndex<T extends { step_index?: unknown }>(steps: unknown): T[] {
  if (!Array.isArray(steps) || steps.length === 0) return [];
  // Array.prototype.sort is stable, so equal indexes keep their order.
  return [...(steps as T[])].sort((a, b) => stepIndexNumber(a.step_index) - stepIndexNumber(b.step_index));
}

// --------------------------------------------------------------- metrics

export function finiteOrNull(value: unknown): number | null {
  return typeof value === "number" && Number.isFinite(value) ? value : null;
}

export function firstMetadataNumber(metadata: unknown, keys: readonly string[]): number | null {
  if (!isPlainObject(metadata)) return null;
  for (const key of keys) {
    const found = finiteOrNull(metadata[key]);
    if (found !== null) return found;
  }
  return null;
}

const tokenInKeys = ["prompt_tokens", "input_tokens", "token_in"] as const;
const tokenOutKeys = ["completion_tokens", "output_tokens", "token_out"] as const;
const tokenCountKeys = ["token_count", "total_tokens"] as const;
const costKeys = ["estimated_cost", "cost", "cost_usd", "total_cost", "llm_cost"] as const;

export function normalizeStepMetrics(step: LoadedStep): StepView {
  const metadata = step.metadata;
  const tokenIn = finiteOrNull(step.token_in) ?? firstMetadataNumber(metadata, tokenInKeys);
  const tokenOut = finiteOrNull(step.token_out) ?? firstMetadataNumber(metadata, tokenOutKeys);
  let tokenCount = firstMetadataNumber(metadata, tokenCountKeys);
  if (tokenCount === null && (tokenIn !== null || tokenOut !== null)) {
    tokenCount = (tokenIn ?? 0) + (tokenOut ?? 0);
  }
  const cost = finiteOrNull(step.estimated_cost) ?? firstMetadataNumber(metadata, costKeys);
  return {
    ...step,
    token_in: tokenIn,
    token_out: tokenOut,
    token_count: tokenCount,
    estimated_cost: cost,
    step_type: normalizeStepType(step.step_type),
  };
}

export function toNonNegativeNumber(value: unknown): number {
  if (typeof value === "number") {
    return Number.isFinite(value) && value > 0 ? value : 0;
  }
  if (typeof value === "string") {
    const text = value.trim();
    if (text === "") return 0;
    const match = /-?\d+(?:\.\d+)?/.exec(text);
    if (!match) return 0;
    const n = Number(match[0]);
    return Number.isFinite(n) && n >= 0 ? n : 0;
  }
  return 0;
}

// A step's `duration_ms` when it is a number, else 0.
export function durationOrZero(value: unknown): number {
  return typeof value === "number" && Number.isFinite(value) ? value : 0;
}

// ------------------------------------------------------------------ time

// Milliseconds from one ISO 8601 date-time to another; none when either is
// missing, empty or unreadable.
export function elapsedMs(start: string | null | undefined, end: string | null | undefined): number | null {
  if (!start || !end) return null;
  const elapsed = Date.parse(end) - Date.parse(start);
  return Number.isNaN(elapsed) ? null : elapsed;
}

export function signedDeltaText(delta: number | null | undefined, unit = ""): string {
  if (delta === null || delta === undefined) return "-";
  if (delta === 0) return `0${unit}`;
  if (delta > 0) return `+${delta}${unit}`;
  return `${delta}${unit}`;
}

export function deltaTone(delta: number | null | undefined): Tone {
  if (delta === null || delta === undefined || delta === 0) return "grey";
  return delta > 0 ? "red" : "green";
}

export function stepBarTone(status: string | null | undefined, slow: boolean): Tone {
  if (status === "failed") return "red";
  return slow ? "yellow" : "green";
}

// ------------------------------------------------------- costs and tokens

// Fixed-point text of a finite number, rounded from the exact double with
// halves going up: toFixed already works that way below 1e21. From 1e21 on
// toFixed switches to exponent notation, but every such double is a whole
// number, so its exact digits come from BigInt.
export function fixedPoint(value: number, decimals: number): string {
  if (Math.abs(value) < 1e21) return value.toFixed(decimals);
  const digits = BigInt(value).toString();
  return decimals > 0 ? `${digits}.${"0".repeat(decimals)}` : digits;
}

export function formatCost(value: unknown, minDecimals = 0, maxDecimals = 4): string {
  if (typeof value !== "number" || !Number.isFinite(value)) return "$0";
  const v = value < 0 ? 0 : value;
  if (v === 0) return `$${fixedPoint(0, minDecimals)}`;
  if (v >= 0.01) return `$${fixedPoint(v, Math.max(2, minDecimals))}`;
  return `$${fixedPoint(v, maxDecimals)}`;
}

export function tokenText(step: StepLike, value: unknown): string {
  if (isToolStep(step) && finiteOrNull(value) === null) return "N/A";
  return value === null || value === undefined ? "0" : String(value);
}

export function stepCostText(step: StepLike, value: unknown): string {
  if (isToolStep(step) && finiteOrNull(value) === null) return "N/A";
  return formatCost(value ?? 0, 4, 6);
}
