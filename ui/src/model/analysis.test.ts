import { describe, expect, it } from "vitest";
import {
  buildAnalyzeRequest,
  buildCompareRequest,
  toCompareDiagnosisView,
  toNativeStep,
  toRecommendationView,
  toRootCauseView,
} from "./analysis";
import { normalizeStepMetrics, sortStepsByIndex, type StepView } from "./steps";
import type { RootCause } from "./types";

const steps: StepView[] = sortStepsByIndex<StepView>(
  [
    {
      id: 11,
      run_id: 4,
      step_index: 2,
      step_type: "Tool Call",
      status: "failed",
      duration_ms: 300,
      error_message: "boom",
      metadata: { cost: 0.1 },
    },
    {
      id: 10,
      run_id: 4,
      step_index: 1,
      step_type: "LLM",
      status: "completed",
      duration_ms: 1200,
      raw_input: { q: 1 },
      raw_output: "ok",
      display_name: "Think",
      summary: "s",
    },
    { id: 12, run_id: 4, step_index: "x" as unknown as number, step_type: null, created_at: "t" },
  ].map(normalizeStepMetrics),
);

describe("buildAnalyzeRequest", () => {
  it("sends the run, its metrics and the page's normalised steps", () => {
    const run = {
      id: 4,
      title: "T",
      status: "failed",
      diagnostic_summary: "sum",
      total_tokens_in: 10,
      total_tokens_out: "5" as unknown as number,
      total_cost: 0.3,
    };
    const request = buildAnalyzeRequest(run, steps, 1200);
    expect(JSON.stringify(request)).toBe(
      JSON.stringify({
        run: {
          id: 4,
          status: "failed",
          summary: "sum",
          title: "T",
          metrics: { total_duration_ms: 1500, total_tokens_in: 10, total_tokens_out: null, estimated_cost: null },
          steps: [
            // "x" sorts as 0, so it comes first and is sent with its position.
            {
              id: 12,
              step_index: 0,
              step_type: "unknown",
              display_name: null,
              summary: null,
              status: null,
              duration_ms: null,
              error_message: null,
              raw_input: null,
              raw_output: null,
              metadata: null,
            },
            {
              id: 10,
              step_index: 1,
              step_type: "llm",
              display_name: "Think",
              summary: "s",
              status: "completed",
              duration_ms: 1200,
              error_message: null,
              raw_input: { q: 1 },
              raw_output: "ok",
              metadata: null,
            },
            {
              id: 11,
              step_index: 2,
              step_type: "tool_call",
              display_name: null,
              summary: null,
              status: "failed",
              duration_ms: 300,
              error_message: "boom",
              raw_input: null,
              raw_output: null,
              metadata: { cost: 0.1 },
            },
          ],
        },
        options: { slow_threshold_ms: 1200, include_secondary: true, include_recommendations: true },
      }),
    );
  });

  it.each([
    { run: {}, id: "unknown-run" },
    { run: { id: null }, id: "unknown-run" },
    { run: { id: 0 }, id: 0 },
    { run: { id: 9001 }, id: 9001 },
  ])("uses $id as the id of $run", ({ run, id }) => {
    const request = buildAnalyzeRequest(run, [], 2500);
    expect(request.run).toMatchObject({ id, status: null, summary: null, title: null, steps: [] });
    expect(request.run.metrics).toEqual({
      total_duration_ms: 0,
      total_tokens_in: null,
      total_tokens_out: null,
      estimated_cost: null,
    });
    expect(request.options.slow_threshold_ms).toBe(2500);
  });

  it("numbers a step without a numeric index by its position", () => {
    expect(toNativeStep({ step_index: null, duration_ms: null }, 3)).toMatchObject({
      step_index: 3,
      duration_ms: null,
      id: null,
    });
    expect(toNativeStep({ step_index: 0 }, 3).step_index).toBe(0);
  });
});

describe("buildCompareRequest", () => {
  it("puts the opened run first with its own id fallbacks and no options", () => {
    const request = buildCompareRequest({}, steps, { id: 8 }, []);
    expect(Object.keys(request)).toEqual(["run_a", "run_b"]);
    expect(request.run_a.id).toBe("run-a");
    expect(request.run_a.steps).toHaveLength(3);
    expect(request.run_b).toMatchObject({ id: 8, steps: [] });
    expect(buildCompareRequest({}, [], {}, []).run_b.id).toBe("run-b");
  });
});

describe("toRootCauseView", () => {
  it.each([
    {
      name: "full",
      cause: {
        label: "Tool timeout",
        phase: "Tool",
        confidence: "high",
        explanation: "e",
        failedStepIndex: 0,
        failedStepLabel: "API",
        signals: ["a"],
      },
      view: {
        label: "Tool timeout",
        phase: "Tool",
        confidence: "high",
        explanation: "e",
        failedStepIndex: 0,
        failedStepLabel: "API",
        signals: ["a"],
      },
    },
    {
      name: "nulls become absent",
      cause: {
        label: "X",
        phase: null,
        confidence: null,
        explanation: null,
        failedStepIndex: null,
        failedStepLabel: null,
        signals: null,
      },
      view: { label: "X", signals: [] },
    },
    {
      name: "empty texts stay, a text index does not",
      cause: { label: "", phase: "", failedStepIndex: "2" as unknown as number },
      view: { label: "", phase: "", signals: [] },
    },
  ])("$name", ({ cause, view }) => {
    const mapped = toRootCauseView(cause as RootCause);
    expect(mapped).toStrictEqual(view);
    expect(Object.keys(mapped)).toEqual(Object.keys(view));
  });

  it("leaves failedStepIndex out of the JSON when the reply has none", () => {
    expect(JSON.stringify(toRootCauseView({ label: "L", failedStepIndex: null }))).toBe('{"label":"L","signals":[]}');
  });
});

describe("toRecommendationView", () => {
  it("fills every member with its default", () => {
    const view = toRecommendationView({ title: null, severity: null, summary: null, guardrails: ["g"] });
    expect(JSON.stringify(view)).toBe(
      JSON.stringify({
        title: "Suggested fix",
        severity: "Medium",
        summary: "",
        recommendedActions: [],
        instrumentationTips: [],
        guardrails: ["g"],
        whyRecommended: [],
        estimatedImpact: [],
        suggestedTestConfig: [],
        secondaryIssueNotes: [],
      }),
    );
  });

  it("keeps the engine's texts and never a why-recommended list", () => {
    const view = toRecommendationView({
      title: "",
      severity: "high",
      summary: "s",
      recommendedActions: ["a"],
      secondaryIssueNotes: ["Slow retrieval bottleneck (Retrieve)"],
      whyRecommended: ["ignored"],
    } as never);
    expect(view).toMatchObject({
      title: "",
      severity: "high",
      summary: "s",
      recommendedActions: ["a"],
      whyRecommended: [],
    });
    expect(view.secondaryIssueNotes).toEqual(["Slow retrieval bottleneck (Retrieve)"]);
  });
});

describe("toCompareDiagnosisView", () => {
  const diagnosis = {
    primary_root_cause: { label: "Parse failure", phase: "Parse", signals: [] },
    compared_root_cause: null,
    divergence_label: "Outcome divergence",
    divergence_phase: "Parse",
    confidence: "high",
    explanation: "Primary failed at parse",
    signals: ["s1"],
    divergence_step_index: 0,
    primary_step_label: "Parse",
    compared_step_label: null,
  };

  it("maps a full reply in member order", () => {
    const view = toCompareDiagnosisView({
      primary_difference: { label: "Other", divergence_step: 5, explanation: "x" },
      diagnosis,
      performance_delta_ms: -250,
      recommendation: null,
    });
    expect(JSON.stringify(view)).toBe(
      JSON.stringify({
        label: "Outcome divergence",
        divergenceStepIndex: 0,
        explanation: "Primary failed at parse",
        performanceDeltaMs: -250,
        divergenceLabel: "Outcome divergence",
        divergencePhase: "Parse",
        confidence: "high",
        signals: ["s1"],
        primaryStepLabel: "Parse",
        comparedStepLabel: null,
        primaryRootCause: { label: "Parse failure", phase: "Parse", signals: [] },
        comparedRootCause: null,
      }),
    );
  });

  it("falls back to the primary difference", () => {
    const view = toCompareDiagnosisView({
      primary_difference: { label: "", divergence_step: 3, explanation: null },
      diagnosis: { divergence_label: null, divergence_step_index: null, signals: null },
      performance_delta_ms: 10,
      recommendation: null,
    });
    expect(view).toStrictEqual({
      label: "",
      divergenceStepIndex: 3,
      performanceDeltaMs: 10,
      divergenceLabel: "",
      signals: [],
      primaryStepLabel: null,
      comparedStepLabel: null,
      primaryRootCause: null,
      comparedRootCause: null,
    });
  });

  it("names the comparison when neither side has a label", () => {
    const view = toCompareDiagnosisView({ primary_difference: { divergence_step: null }, diagnosis: null });
    expect(view).toMatchObject({ label: "Run comparison", divergenceStepIndex: null, performanceDeltaMs: null });
    expect(view).not.toHaveProperty("divergenceLabel");
    expect(view).not.toHaveProperty("explanation");
  });

  it.each([
    { reply: null },
    { reply: undefined },
    { reply: { primary_difference: null, diagnosis: null, performance_delta_ms: 0, recommendation: null } },
    { reply: { performance_delta_ms: 5 } },
  ])("gives none for $reply", ({ reply }) => {
    expect(toCompareDiagnosisView(reply)).toBeNull();
  });
});
