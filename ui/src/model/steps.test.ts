import { describe, expect, it } from "vitest";
import {
  classifyExecutionKind,
  classifyStepPhase,
  deltaTone,
  elapsedMs,
  finiteOrNull,
  firstMetadataNumber,
  formatCost,
  isOkStatus,
  isSameStepType,
  isToolStep,
  normalizeStepMetrics,
  normalizeStepType,
  signedDeltaText,
  sortStepsByIndex,
  statusLabel,
  stepBarTone,
  stepCostText,
  stepDisplayLabel,
  stepTypeLabel,
  toNonNegativeNumber,
  tokenText,
  trimText,
  type LoadedStep,
} from "./steps";

describe("step types", () => {
  it.each([
    { raw: " LLM Call ", type: "llm_call", label: "Llm Call", phase: "Tool" },
    { raw: "Retrieval/Search", type: "retrieval_search", label: "Retrieval Search", phase: "Retrieve" },
    { raw: "tool--use", type: "tool_use", label: "Tool Use", phase: "Tool" },
    { raw: "---", type: "unknown", label: "Unknown", phase: "Other" },
    { raw: "étape", type: "tape", label: "Tape", phase: "Other" },
    { raw: "__a__b__", type: "a_b", label: "A B", phase: "Other" },
    { raw: "\n\tweb search\u00a0", type: "web_search", label: "Web Search", phase: "Retrieve" },
    { raw: "", type: "unknown", label: "Unknown", phase: "Other" },
    { raw: null, type: "unknown", label: "Unknown", phase: "Other" },
    { raw: undefined, type: "unknown", label: "Unknown", phase: "Other" },
    { raw: 42, type: "42", label: "42", phase: "Other" },
    { raw: "unknown", type: "unknown", label: "Unknown", phase: "Other" },
  ])("$raw normalises to $type", ({ raw, type, label, phase }) => {
    expect(normalizeStepType(raw)).toBe(type);
    expect(normalizeStepType(normalizeStepType(raw))).toBe(type);
    expect(stepTypeLabel(raw)).toBe(label);
    expect(classifyStepPhase(raw)).toBe(phase);
  });

  // Substring search in a fixed order: an earlier pattern wins even where
  // a later one names the type more exactly.
  it.each([
    { type: "plan", phase: "Plan" },
    { type: "router", phase: "Plan" },
    { type: "explanation", phase: "Plan" },
    { type: "retrieval", phase: "Retrieve" },
    { type: "web_search", phase: "Retrieve" },
    { type: "storage", phase: "Retrieve" },
    { type: "llm_call", phase: "Tool" },
    { type: "feedback", phase: "Tool" },
    { type: "tool_api_call", phase: "Tool" },
    { type: "browse", phase: "Other" },
    { type: "llm", phase: "Reason" },
    { type: "response_draft", phase: "Reason" },
    { type: "json_validation", phase: "Parse" },
    { type: "output_parser", phase: "Parse" },
    { type: "parse", phase: "Parse" },
    { type: "final_output", phase: "Output" },
    { type: "answer", phase: "Output" },
    { type: "output", phase: "Output" },
    { type: "misc", phase: "Other" },
  ])("$type is in the phase $phase", ({ type, phase }) => {
    expect(classifyStepPhase(type)).toBe(phase);
  });

  it("compares step types in their normalised form", () => {
    expect(isSameStepType("LLM Call", "llm_call")).toBe(true);
    expect(isSameStepType(null, "---")).toBe(true);
    expect(isSameStepType("tool", "tools")).toBe(false);
  });
});

describe("classifyExecutionKind", () => {
  it.each([
    { step: { step_type: "LLM Call" }, kind: "llm" },
    { step: { step_type: "retrieval" }, kind: "tool" },
    { step: { step_type: "crm_lookup" }, kind: "tool" },
    { step: { step_type: "final_answer" }, kind: "llm" },
    { step: { step_type: "final_output" }, kind: "unknown" },
    { step: { step_type: "parse" }, kind: "unknown" },
    { step: { step_type: "plan" }, kind: "unknown" },
    { step: {}, kind: "unknown" },
    { step: { step_type: "llm", metadata: { execution_kind: "TOOL" } }, kind: "tool" },
    { step: { step_type: "search", metadata: { execution_kind: "Llm" } }, kind: "llm" },
    // Not trimmed: the type decides.
    { step: { step_type: "llm", metadata: { execution_kind: "tool " } }, kind: "llm" },
    { step: { step_type: "parse", metadata: { execution_kind: "agent" } }, kind: "unknown" },
    { step: { step_type: "parse", metadata: { execution_kind: 1 } }, kind: "unknown" },
    { step: { step_type: "parse", metadata: "execution_kind" }, kind: "unknown" },
    { step: { step_type: "parse", metadata: null }, kind: "unknown" },
  ])("$step is $kind", ({ step, kind }) => {
    expect(classifyExecutionKind(step)).toBe(kind);
    expect(isToolStep(step)).toBe(kind === "tool");
  });
});

describe("labels and statuses", () => {
  it.each([
    { step: { display_name: "  CRM Lookup ", step_type: "retrieval" }, label: "CRM Lookup" },
    { step: { display_name: "   ", step_type: "web_search" }, label: "Web Search" },
    { step: { display_name: null, step_type: null }, label: "Unknown" },
  ])("a step is labelled $label", ({ step, label }) => {
    expect(stepDisplayLabel(step)).toBe(label);
  });

  it.each([
    { status: "completed", label: "SUCCESS", ok: true },
    { status: "success", label: "SUCCESS", ok: true },
    { status: "Completed", label: "COMPLETED", ok: false },
    { status: " success", label: " SUCCESS", ok: false },
    { status: "failed", label: "FAILED", ok: false },
    { status: "running", label: "RUNNING", ok: false },
    { status: "", label: "UNKNOWN", ok: false },
    { status: null, label: "UNKNOWN", ok: false },
    { status: undefined, label: "UNKNOWN", ok: false },
  ])("$status reads $label", ({ status, label, ok }) => {
    expect(statusLabel(status)).toBe(label);
    expect(isOkStatus(status)).toBe(ok);
  });

  it("trims any value to text", () => {
    expect(trimText(null)).toBe("");
    expect(trimText(undefined)).toBe("");
    expect(trimText("\u2003 a b \n")).toBe("a b");
    expect(trimText(0)).toBe("0");
    expect(trimText(false)).toBe("false");
  });
});

describe("sortStepsByIndex", () => {
  it("puts a missing index first and keeps equal indexes in order", () => {
    const steps: LoadedStep[] = [
      { id: "three", step_index: 3 },
      { id: "none" },
      { id: "one", step_index: 1 },
      { id: "two-a", step_index: 2 },
      { id: "text", step_index: "2" },
      { id: "zero", step_index: 0 },
      { id: "null", step_index: null },
    ];
    const sorted = sortStepsByIndex<LoadedStep>(steps);
    expect(sorted.map((s) => s.id)).toEqual(["none", "zero", "null", "one", "two-a", "text", "three"]);
    expect(sorted).not.toBe(steps);
    expect(steps[0].id).toBe("three");
  });

  it.each([{ input: [] }, { input: null }, { input: "steps" }, { input: { 0: 1 } }])(
    "gives a new empty list for $input",
    ({ input }) => {
      const sorted = sortStepsByIndex(input);
      expect(sorted).toEqual([]);
      expect(sorted).not.toBe(input);
    },
  );
});

describe("step metrics", () => {
  it.each([
    {
      name: "input and output tokens in metadata",
      step: { metadata: { input_tokens: 40, output_tokens: 10 } },
      want: { token_in: 40, token_out: 10, token_count: 50, estimated_cost: null },
    },
    {
      name: "only a total in metadata",
      step: { metadata: { total_tokens: 500 } },
      want: { token_in: null, token_out: null, token_count: 500, estimated_cost: null },
    },
    {
      name: "a text count is skipped",
      step: { metadata: { prompt_tokens: "40", input_tokens: 7, token_count: 99 } },
      want: { token_in: 7, token_out: null, token_count: 99, estimated_cost: null },
    },
    {
      name: "one side only sums with the other as 0",
      step: { metadata: { completion_tokens: 12 } },
      want: { token_in: null, token_out: 12, token_count: 12, estimated_cost: null },
    },
    {
      name: "the step's own numbers come first",
      step: {
        token_in: 98,
        token_out: 42,
        estimated_cost: 0.0004,
        token_count: 1,
        metadata: { prompt_tokens: 1, completion_tokens: 2, cost: 9 },
      },
      want: { token_in: 98, token_out: 42, token_count: 140, estimated_cost: 0.0004 },
    },
    {
      name: "a non-finite own value falls back to metadata",
      step: { token_in: Infinity, estimated_cost: "0.2", metadata: { token_in: 3, cost_usd: 0.5, cost: null } },
      want: { token_in: 3, token_out: null, token_count: 3, estimated_cost: 0.5 },
    },
    {
      name: "cost keys in order",
      step: { metadata: { llm_cost: 4, total_cost: 3 } },
      want: { token_in: null, token_out: null, token_count: null, estimated_cost: 3 },
    },
    {
      name: "metadata that is not an object",
      step: { metadata: [1, 2] },
      want: { token_in: null, token_out: null, token_count: null, estimated_cost: null },
    },
  ])("$name", ({ step, want }) => {
    const loaded = { id: 5, step_type: " LLM ", ...step } as LoadedStep;
    const copy = structuredClone(loaded);
    const view = normalizeStepMetrics(loaded);
    expect(view).toMatchObject({ ...want, id: 5, step_type: "llm" });
    expect(loaded).toEqual(copy);
  });

  it("keeps every other member unchanged", () => {
    const view = normalizeStepMetrics({
      id: 7,
      run_id: 3,
      step_index: 2,
      status: "failed",
      raw_input: { q: 1 },
      created_at: "x",
    });
    expect(view).toEqual({
      id: 7,
      run_id: 3,
      step_index: 2,
      status: "failed",
      raw_input: { q: 1 },
      created_at: "x",
      step_type: "unknown",
      token_in: null,
      token_out: null,
      token_count: null,
      estimated_cost: null,
    });
  });

  it("reads finite numbers only", () => {
    expect([1.5, 0, -2, NaN, Infinity, "3", true, null].map(finiteOrNull)).toEqual([
      1.5,
      0,
      -2,
      null,
      null,
      null,
      null,
      null,
    ]);
    expect(firstMetadataNumber({ a: "1", b: 2 }, ["a", "b"])).toBe(2);
    expect(firstMetadataNumber(null, ["a"])).toBeNull();
  });

  it.each([
    { value: 12, n: 12 },
    { value: -3, n: 0 },
    { value: NaN, n: 0 },
    { value: Infinity, n: 0 },
    { value: "1200 ms", n: 1200 },
    { value: " 2.5s", n: 2.5 },
    { value: "-7", n: 0 },
    { value: "1,500", n: 1 },
    { value: "1e3", n: 1 },
    { value: "took 40", n: 40 },
    { value: "   ", n: 0 },
    { value: "fast", n: 0 },
    { value: null, n: 0 },
    { value: true, n: 0 },
  ])("toNonNegativeNumber($value) is $n", ({ value, n }) => {
    expect(toNonNegativeNumber(value)).toBe(n);
  });
});

describe("time and deltas", () => {
  it.each([
    { start: "2026-03-21T14:12:00.000Z", end: "2026-03-21T14:12:02.420Z", ms: 2420 },
    { start: "2026-03-21T14:12:00.000+01:00", end: "2026-03-21T13:12:01.000Z", ms: 1000 },
    { start: null, end: "2026-03-21T14:12:02.420Z", ms: null },
    { start: "2026-03-21T14:12:00.000Z", end: "", ms: null },
    { start: "yesterday", end: "2026-03-21T14:12:02.420Z", ms: null },
  ])("elapsedMs from $start to $end is $ms", ({ start, end, ms }) => {
    expect(elapsedMs(start, end)).toBe(ms);
  });

  it.each([
    { delta: 120, unit: " ms", text: "+120 ms", tone: "red" },
    { delta: -80, unit: " ms", text: "-80 ms", tone: "green" },
    { delta: 0, unit: " ms", text: "0 ms", tone: "grey" },
    { delta: 2.5, unit: undefined, text: "+2.5", tone: "red" },
    { delta: null, unit: " ms", text: "-", tone: "grey" },
    { delta: undefined, unit: " ms", text: "-", tone: "grey" },
  ])("delta $delta reads $text", ({ delta, unit, text, tone }) => {
    expect(signedDeltaText(delta, unit)).toBe(text);
    expect(deltaTone(delta)).toBe(tone);
  });

  it.each([
    { status: "failed", slow: true, tone: "red" },
    { status: "FAILED", slow: true, tone: "yellow" },
    { status: "completed", slow: true, tone: "yellow" },
    { status: null, slow: false, tone: "green" },
  ])("bar of $status (slow $slow) is $tone", ({ status, slow, tone }) => {
    expect(stepBarTone(status, slow)).toBe(tone);
  });
});

describe("costs and tokens", () => {
  it.each([
    { value: -5, min: undefined, max: undefined, text: "$0" },
    { value: 0, min: undefined, max: undefined, text: "$0" },
    { value: 0, min: 4, max: 6, text: "$0.0000" },
    { value: -1, min: 4, max: 6, text: "$0.0000" },
    { value: 0.009, min: undefined, max: undefined, text: "$0.0090" },
    { value: 1234.5, min: undefined, max: undefined, text: "$1234.50" },
    { value: 0.125, min: undefined, max: undefined, text: "$0.13" },
    { value: 0.01, min: undefined, max: undefined, text: "$0.01" },
    { value: 0.25, min: 4, max: 6, text: "$0.2500" },
    { value: 0.0084, min: 4, max: 6, text: "$0.008400" },
    { value: 0.00000049, min: 4, max: 6, text: "$0.000000" },
    { value: "0.5", min: 4, max: 6, text: "$0" },
    { value: NaN, min: 4, max: 6, text: "$0" },
    { value: null, min: undefined, max: undefined, text: "$0" },
    { value: 1e21, min: undefined, max: undefined, text: "$1000000000000000000000.00" },
    { value: 2 ** 80, min: 4, max: 6, text: "$1208925819614629174706176.0000" },
  ])("formatCost($value, $min, $max) is $text", ({ value, min, max, text }) => {
    expect(formatCost(value, min, max)).toBe(text);
  });

  const tool = { step_type: "retrieval" };
  const llm = { step_type: "llm" };
  it.each([
    { step: tool, value: null, tokens: "N/A", cost: "N/A" },
    { step: tool, value: undefined, tokens: "N/A", cost: "N/A" },
    { step: tool, value: 12, tokens: "12", cost: "$12.0000" },
    { step: tool, value: 0, tokens: "0", cost: "$0.0000" },
    { step: llm, value: null, tokens: "0", cost: "$0.0000" },
    { step: llm, value: 0.5, tokens: "0.5", cost: "$0.5000" },
    { step: llm, value: 0.0072, tokens: "0.0072", cost: "$0.007200" },
    { step: llm, value: 0.00004, tokens: "0.00004", cost: "$0.000040" },
  ])("$step.step_type with $value", ({ step, value, tokens, cost }) => {
    expect(tokenText(step, value)).toBe(tokens);
    expect(stepCostText(step, value)).toBe(cost);
  });
});
