import { describe, expect, it } from "vitest";
import {
  buildStepDetailItems,
  displayValueText,
  shareOfTracePercent,
  shortDuration,
  stepCardToolNote,
  stepChips,
  stepMetricTexts,
} from "./stepDetails";
import { normalizeStepMetrics, type LoadedStep } from "./steps";

describe("displayValueText", () => {
  const cyclic: Record<string, unknown> = {};
  cyclic.self = cyclic;
  it.each([
    { value: null, text: "—" },
    { value: undefined, text: "—" },
    { value: "  \n", text: "—" },
    { value: " kept ", text: " kept " },
    { value: { a: [1, { b: null }] }, text: '{\n  "a": [\n    1,\n    {\n      "b": null\n    }\n  ]\n}' },
    { value: [], text: "[]" },
    { value: 0, text: "0" },
    { value: false, text: "false" },
    { value: cyclic, text: "[object Object]" },
  ])("$text", ({ value, text }) => {
    expect(displayValueText(value)).toBe(text);
  });
});

describe("buildStepDetailItems", () => {
  const item = (step: LoadedStep, trace = 2400) => buildStepDetailItems([normalizeStepMetrics(step)], trace, 1200)[0];

  it("writes every key in order for a tool step without tokens", () => {
    const built = item({
      id: 31,
      step_index: 2,
      step_type: "Tool Call",
      status: "Completed",
      duration_ms: 1200,
      summary: "   ",
      raw_input: { q: "x" },
      raw_output: "",
      metadata: { execution_kind: "tool" },
    });
    expect(JSON.stringify(built, null, 2)).toBe(
      JSON.stringify(
        {
          step_id: 31,
          step_index: 2,
          step_type: "tool_call",
          step_type_label: "Tool Call",
          title: "Step 2: Tool Call",
          status: "Completed",
          status_label: "SUCCESS",
          duration_ms: 1200,
          share_of_trace_percent: 50,
          is_slow_step: false,
          summary: "No summary available for this step.",
          tokens_in: { value: null, display: "N/A" },
          tokens_out: { value: null, display: "N/A" },
          cost: { value: null, display: "N/A" },
          tool_step_note: "Tool step · token usage may be unavailable for this step type",
          input_display: '{\n  "q": "x"\n}',
          output_display: "—",
          metadata_display: '{\n  "execution_kind": "tool"\n}',
          raw_input: { q: "x" },
          raw_output: "",
          metadata: { execution_kind: "tool" },
          error_message: null,
        },
        null,
        2,
      ),
    );
  });

  it.each([
    {
      name: "a slow failed model step with tokens",
      step: {
        step_index: 0,
        step_type: "llm",
        status: "FAILED",
        duration_ms: 1201,
        token_in: 10,
        estimated_cost: 0.0072,
        error_message: "x",
        summary: "Draft",
      },
      want: {
        status_label: "FAILED",
        is_slow_step: true,
        share_of_trace_percent: 50,
        summary: "Draft",
        tokens_in: { value: 10, display: "10" },
        tokens_out: { value: null, display: "0" },
        cost: { value: 0.0072, display: "$0.007200" },
        tool_step_note: null,
        metadata_display: null,
        error_message: "x",
      },
    },
    {
      name: "a step without duration or status",
      step: { step_index: 4, metadata: "plain note" },
      want: {
        duration_ms: 0,
        share_of_trace_percent: 0,
        status: null,
        status_label: "UNKNOWN",
        title: "Step 4: Unknown",
        metadata_display: "plain note",
      },
    },
    {
      name: "a tool step with a token number",
      step: { step_type: "search", metadata: { prompt_tokens: 5 } },
      want: {
        tokens_in: { value: 5, display: "5" },
        tokens_out: { value: null, display: "N/A" },
        tool_step_note: null,
      },
    },
    {
      name: "false metadata counts as none",
      step: { metadata: false },
      want: { metadata_display: null, metadata: false },
    },
  ])("$name", ({ step, want }) => {
    expect(item(step as LoadedStep, 2402)).toMatchObject(want);
  });

  it.each([
    { ms: 1, trace: 200, share: 1 },
    { ms: 1, trace: 201, share: 0 },
    { ms: 5, trace: 0, share: 0 },
    { ms: 2400, trace: 2400, share: 100 },
  ])("$ms of $trace ms is $share%", ({ ms, trace, share }) => {
    expect(shareOfTracePercent(ms, trace)).toBe(share);
  });
});

describe("shortDuration", () => {
  it.each([
    [999, "999 ms"],
    [1000, "1.0s"],
    [1250, "1.3s"],
    [1500, "1.5s"],
    [9999, "10.0s"],
    [10000, "10s"],
    [12345, "12s"],
    [12500, "13s"],
  ])("%d ms reads %s", (ms, text) => {
    expect(shortDuration(ms)).toBe(text);
  });
});

describe("step card header", () => {
  const view = (step: LoadedStep) => normalizeStepMetrics(step);

  it.each([
    {
      name: "an llm step with tokens and cost",
      step: { step_type: "llm", duration_ms: 1500, token_in: 10, estimated_cost: 0.02 },
      texts: ["1.5s", "50% trace", "10 in / 0 out", "$0.0200"],
      chips: ["slow", "high cost"],
    },
    {
      name: "a tool step with only tokens in",
      step: { step_type: "tool", duration_ms: 300, token_in: 5 },
      texts: ["300 ms", "10% trace", "5 in / N/A out"],
      chips: [],
    },
    {
      name: "a failed step with blank output",
      step: { step_type: "llm", status: "FAILED", duration_ms: 5000, raw_output: "   " },
      texts: ["5.0s", "167% trace"],
      chips: ["no output"],
    },
    {
      name: "a failed step with an object output",
      step: { step_type: "llm", status: "failed", raw_output: { ok: false } },
      texts: ["0 ms", "0% trace"],
      chips: [],
    },
    {
      name: "a step of exactly the threshold",
      step: { step_type: "llm", duration_ms: 1200 },
      texts: ["1.2s", "40% trace"],
      chips: [],
    },
  ])("$name", ({ step, texts, chips }) => {
    const v = view(step as LoadedStep);
    expect(stepMetricTexts(v, 3000)).toEqual(texts);
    expect(stepChips(v, 1200).map((c) => c.label)).toEqual(chips);
  });
});

describe("stepCardToolNote", () => {
  const note = "Tool step · token usage may be unavailable for this step type";
  // The open card notes every tool step; the export's item only one that
  // has no token number.
  it.each([
    { name: "a tool step without tokens", step: { step_type: "search" }, card: note, item: note },
    { name: "a tool step with tokens in", step: { step_type: "search", token_in: 5 }, card: note, item: null },
    {
      name: "a tool step with both counts",
      step: { step_type: "tool_call", metadata: { prompt_tokens: 3, completion_tokens: 4 } },
      card: note,
      item: null,
    },
    {
      name: "an llm step typed as a tool by its metadata",
      step: { step_type: "llm", metadata: { execution_kind: "tool" }, token_out: 2 },
      card: note,
      item: null,
    },
    { name: "an llm step without tokens", step: { step_type: "llm" }, card: null, item: null },
    { name: "a step of unknown kind", step: { step_type: "wait" }, card: null, item: null },
  ])("$name", ({ step, card, item }) => {
    const v = normalizeStepMetrics(step as LoadedStep);
    expect(stepCardToolNote(v)).toBe(card);
    expect(buildStepDetailItems([v], 100, 1200)[0].tool_step_note).toBe(item);
  });
});
