import { describe, expect, it } from "vitest";
import { buildSampleRecord } from "../samples/sampleRuns";
import { buildRunReport, impactSentences, reportCostText, runReportText } from "./report";
import { deriveRunDetailState, type RunDetailInputs, type RunDetailRecord } from "./runDetailState";
import { toRunDetailView } from "./runView";
import type { RunComparison, RunDiagnosis, StoredRun, StoredStep } from "./types";

const exportedAt = new Date(Date.UTC(2026, 2, 21, 15, 4, 5, 6));

function report(inputs: Partial<RunDetailInputs>, view: { activeTab?: string; focusStepIndex?: number | null } = {}) {
  const state = deriveRunDetailState({
    data: null,
    compareData: null,
    analysis: null,
    compareAnalysis: null,
    stepFilter: "all",
    ...inputs,
  });
  return buildRunReport(state, {
    activeTab: view.activeTab ?? "summary",
    focusStepIndex: view.focusStepIndex ?? null,
    exportedAt,
  });
}

function storedDetail(id: number, title: string, steps: Partial<StoredStep>[]): RunDetailRecord {
  const run = {
    id,
    title,
    status: "completed",
    summary: null,
    wall_time_ms: 1500,
    total_tokens: 0,
    total_tokens_in: null,
    total_tokens_out: null,
    total_cost: 0,
    import_warnings: [],
    created_at: "c",
    updated_at: "u",
  } as unknown as StoredRun;
  return toRunDetailView({
    run,
    steps: steps.map((s, i) => ({ id: id * 10 + i, run_id: id, step_index: i, ...s }) as StoredStep),
  });
}

describe("buildRunReport", () => {
  it("exports a sample run before its diagnosis", () => {
    const sample = buildSampleRecord("parse");
    const built = report({ data: sample });
    expect(Object.keys(built)).toEqual([
      "exported_at",
      "export_type",
      "meta",
      "metrics",
      "ui_summary",
      "ui_step_details",
      "primary",
      "compare",
      "ui_compare_summary",
    ]);
    expect(built.exported_at).toBe("2026-03-21T15:04:05.006Z");
    expect(built.export_type).toBe("quorvel-run-report");
    expect(built.meta).toEqual({ run_id: 9001, compare_run_id: null, active_tab: "summary", slow_threshold_ms: 1200 });
    expect(JSON.stringify(built.metrics)).toBe(
      JSON.stringify({
        trace_duration_ms: 2420,
        compare_trace_duration_ms: 0,
        wall_time_ms: 2420,
        compare_wall_time_ms: null,
        wall_time_label: "2420 ms",
        compare_wall_time_label: "-",
        total_steps: 3,
        compare_total_steps: 0,
        total_tokens: 1098,
        compare_total_tokens: null,
        total_cost: 0.0084,
        compare_total_cost: null,
      }),
    );
    expect(built.ui_summary.cards).toEqual({
      trace_duration: { value: 2420, display: "2420 ms" },
      wall_time: { value: 2420, display: "2420 ms" },
      tokens: { value: 1098, display: "1098" },
      cost: { value: 0.0084, display: "$0.008400" },
      steps: { value: 3, display: "3" },
    });
    expect(built.ui_summary.outcome).toEqual({
      value: "failed",
      label: "Failed",
      hint: "Run stopped before reaching a healthy completion path.",
      primary_phase: "General",
    });
    expect(built.ui_summary.primary_diagnosis).toEqual({
      label: "Healthy run",
      explanation: "No primary issue detected.",
      phase: null,
      confidence: null,
      severity_level: "High",
      severity_label: "High impact",
      related_step: null,
      run_impact: {
        text: "The run did not reach a reliable or complete outcome. System behavior may have been shaped by upstream execution conditions that are worth reviewing.",
        sentences: [
          "The run did not reach a reliable or complete outcome.",
          "System behavior may have been shaped by upstream execution conditions that are worth reviewing.",
        ],
      },
    });
    expect(built.ui_summary.secondary_issues).toEqual({ count: 0, items: [] });
    expect(built.ui_summary.suggested_fix).toBeNull();
    expect(built.primary.raw).toBe(sample);
    expect(built.primary.run).toBe(sample.run);
    expect([built.primary.root_cause, built.primary.recommendations, built.compare, built.ui_compare_summary]).toEqual([
      null,
      null,
      null,
      null,
    ]);
    expect(
      built.ui_step_details.items.map((i) => [i.title, i.share_of_trace_percent, i.is_slow_step, i.cost.display]),
    ).toEqual([
      ["Step 1: Retrieval", 17, false, "$0.000400"],
      ["Step 2: Llm", 49, false, "$0.007200"],
      ["Step 3: Parse", 34, false, "$0.000800"],
    ]);
  });

  it("writes the diagnosis as the page holds it, leaving absent members out", () => {
    const analysis: RunDiagnosis = {
      outcome: "failed",
      primary: {
        label: "Tool timeout",
        phase: null,
        confidence: "high",
        explanation: null,
        failedStepIndex: 0,
        failedStepLabel: null,
        signals: [],
      },
      secondary: [],
      recommendation: { title: "", severity: null, summary: null, secondaryIssueNotes: ["Slow step (Tool)"] },
    };
    const built = report(
      { data: buildSampleRecord("timeout"), analysis },
      { activeTab: "timeline", focusStepIndex: 2 },
    );
    expect(built.ui_summary.outcome.primary_phase).toBe("General");
    expect(built.ui_summary.primary_diagnosis).toMatchObject({
      label: "Tool timeout",
      explanation: "No primary issue detected.",
      phase: null,
      confidence: "high",
      related_step: { index: 0, label: null, display: "#0" },
    });
    expect(built.ui_summary.suggested_fix).toEqual({
      title: "Suggested fix",
      severity: "Medium",
      summary: "",
      recommended_actions: [],
      instrumentation_tips: [],
      guardrails: [],
      why_recommended: [],
      estimated_impact: [],
      suggested_test_config: [],
    });
    expect(built.ui_summary.secondary_issues).toEqual({ count: 1, items: [{ label: "Slow step", phase: "Tool" }] });
    expect(built.meta.active_tab).toBe("timeline");
    expect(built.ui_step_details.focused_step_index).toBe(2);

    const text = runReportText(built);
    const parsed = JSON.parse(text);
    expect(parsed.primary.root_cause).toEqual({
      label: "Tool timeout",
      confidence: "high",
      failedStepIndex: 0,
      signals: [],
    });
    expect(Object.keys(parsed.primary.root_cause)).not.toContain("phase");
    expect(text).toContain('\n  "export_type": "quorvel-run-report",\n');
    expect(text.startsWith('{\n  "exported_at": "2026-03-21T15:04:05.006Z",')).toBe(true);
  });

  it("shows the related step with its label", () => {
    const analysis = {
      outcome: "failed",
      primary: { label: "Parse failure", failedStepIndex: 3, failedStepLabel: "Parse Response", signals: [] },
      secondary: [],
      recommendation: null,
    };
    const built = report({ data: buildSampleRecord("parse"), analysis: analysis as RunDiagnosis });
    expect(built.ui_summary.primary_diagnosis.related_step).toEqual({
      index: 3,
      label: "Parse Response",
      display: "#3 • Parse Response",
    });
  });

  it("narrows the step items, not the durations, with a filter", () => {
    const built = report({ data: buildSampleRecord("loop"), stepFilter: "llm" });
    expect(built.ui_step_details.filter).toBe("llm");
    expect(built.ui_step_details.available_step_types).toEqual([
      { value: "all", label: "all" },
      { value: "retrieval", label: "Retrieval" },
      { value: "llm", label: "Llm" },
    ]);
    expect(built.ui_step_details.items.map((i) => [i.step_id, i.share_of_trace_percent, i.is_slow_step])).toEqual([
      [4004, 67, true],
    ]);
    expect(built.primary.filtered_steps.map((s) => s.id)).toEqual([4004]);
    expect(built.primary.steps).toHaveLength(4);
    expect(built.metrics.trace_duration_ms).toBe(8340);
    expect(built.ui_step_details.trace_duration_ms).toBe(8340);
  });

  it("exports a comparison with its summary", () => {
    const data = storedDetail(4, "Primary", [
      { step_type: "parse", status: "failed", duration_ms: 700 },
      { step_type: "llm", status: "completed", duration_ms: 100 },
    ]);
    const compareData = storedDetail(7, "Compared", [
      { step_type: "parse", status: "completed", duration_ms: 500 },
      { step_type: "llm", status: "completed", duration_ms: 100 },
    ]);
    const compareAnalysis: RunComparison = {
      primary_difference: null,
      diagnosis: { divergence_label: "Status divergence", divergence_step_index: 0, signals: [] },
      performance_delta_ms: -200,
      recommendation: null,
    };
    const built = report({ data, compareData, compareAnalysis }, { activeTab: "compare_summary" });
    expect(built.meta).toMatchObject({ run_id: 4, compare_run_id: 7 });
    expect(built.metrics).toMatchObject({
      compare_trace_duration_ms: 600,
      compare_wall_time_ms: 1500,
      compare_wall_time_label: "1500 ms",
      compare_total_steps: 2,
      total_tokens: 0,
      compare_total_tokens: 0,
      compare_total_cost: 0,
    });
    expect(built.ui_summary.cards.cost.display).toBe("$0.000000");
    const compare = built.compare!;
    expect(Object.keys(compare)).toEqual([
      "raw",
      "run",
      "steps",
      "filtered_steps",
      "paired_steps",
      "compare_summary",
      "compare_diagnosis",
      "compare_recommendations",
    ]);
    expect(compare.raw).toBe(compareData);
    expect(compare.paired_steps.map((p) => [p.stepIndex, p.primary?.id, p.compare?.id])).toEqual([
      [0, 40, 70],
      [1, 41, 71],
    ]);
    expect(compare.compare_summary).toEqual({
      missingCount: 0,
      statusMismatchCount: 1,
      typeMismatchCount: 0,
      slowerPrimaryCount: 1,
      slowerCompareCount: 0,
    });
    expect(compare.compare_recommendations).toMatchObject({ title: "Compare recommendation", severity: "high" });
    expect(built.ui_compare_summary).toEqual({
      headline: "Compare aligned steps and inspect the first meaningful divergence",
      divergence: { label: "Status divergence", step_index: 0, display: "Divergence: Status divergence at step 0" },
      metrics: {
        primary_trace_duration_ms: 800,
        compare_trace_duration_ms: 600,
        primary_wall_time_ms: 1500,
        compare_wall_time_ms: 1500,
        primary_steps: 2,
        compare_steps: 2,
      },
      summary: compare.compare_summary,
      recommendations: compare.compare_recommendations,
    });
    const parsed = JSON.parse(runReportText(built));
    expect(parsed.compare.compare_recommendations).not.toHaveProperty("guardrails");
  });

  it.each([
    {
      diagnosis: { divergence_label: "Drift", divergence_step_index: null },
      display: "Divergence: Drift",
      index: null,
    },
    {
      diagnosis: { divergence_label: "", divergence_step_index: 2 },
      display: "Divergence: Unknown at step 2",
      index: 2,
    },
  ])("writes the divergence $display", ({ diagnosis, display, index }) => {
    const data = storedDetail(1, "A", [{ status: "completed" }]);
    const compareData = storedDetail(2, "B", [{ status: "completed" }]);
    const compareAnalysis = { primary_difference: null, diagnosis, performance_delta_ms: 0, recommendation: null };
    const built = report({ data, compareData, compareAnalysis: compareAnalysis as RunComparison });
    expect(built.ui_compare_summary?.divergence).toMatchObject({ display, step_index: index });
    expect(built.ui_compare_summary?.recommendations).toBeNull();
  });

  it("writes no divergence without a compare diagnosis", () => {
    const built = report({ data: storedDetail(1, "A", []), compareData: storedDetail(2, "B", []) });
    expect(built.ui_compare_summary?.divergence).toBeNull();
    expect(built.compare?.compare_diagnosis).toBeNull();
  });
});

describe("report texts", () => {
  it.each([
    { cost: 0, text: "$0.000000" },
    { cost: 0.0000005, text: "<$0.000001" },
    { cost: 0.000001, text: "$0.000001" },
    { cost: 0.0084, text: "$0.008400" },
    { cost: 0.01, text: "$0.0100" },
    { cost: 0.25, text: "$0.2500" },
    { cost: 1e21, text: "$1000000000000000000000.0000" },
    { cost: "0.25", text: "-" },
    { cost: null, text: "-" },
    { cost: undefined, text: "-" },
  ])("cost $cost reads $text", ({ cost, text }) => {
    expect(reportCostText(cost)).toBe(text);
  });

  it.each([
    { text: "One. Two!  Three?\nFour", sentences: ["One.", "Two!", "Three?", "Four"] },
    { text: "v1.2 stays. end", sentences: ["v1.2 stays.", "end"] },
    { text: "  ", sentences: [] },
  ])("splits '$text'", ({ text, sentences }) => {
    expect(impactSentences(text)).toEqual(sentences);
  });
});
