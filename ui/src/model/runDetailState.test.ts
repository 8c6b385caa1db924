import { describe, expect, it } from "vitest";
import { buildSampleRecord } from "../samples/sampleRuns";
import { deriveRunDetailState, runDetailStandIn, type RunDetailRecord } from "./runDetailState";
import type { RunComparison, RunDiagnosis } from "./types";

const primary: RunDetailRecord = {
  run: { id: 4, title: "Primary", status: "failed", wall_time_ms: 0, total_tokens: 10, total_cost: 0 },
  steps: [
    { id: 3, step_index: 3, step_type: "Parse", status: "failed", duration_ms: 300 },
    { id: 1, step_index: 1, step_type: "LLM", status: "completed", duration_ms: 100 },
    { id: 2, step_index: 2, step_type: "search", status: "completed" },
  ],
};
const compared: RunDetailRecord = {
  run: { id: 7, title: "Compared", status: "completed", wall_time_ms: null },
  steps: [
    { id: 11, step_index: 1, step_type: "llm", status: "completed", duration_ms: 50 },
    { id: 13, step_index: 3, step_type: "parse", status: "completed", duration_ms: 100 },
    { id: 14, step_index: 4, step_type: "output", status: "completed", duration_ms: 10 },
  ],
};
const comparison: RunComparison = {
  primary_difference: { label: "Outcome divergence", divergence_step: 3, explanation: null },
  diagnosis: null,
  performance_delta_ms: -240,
  recommendation: { title: "Engine compare fix", severity: null },
};

describe("deriveRunDetailState", () => {
  it("normalises, orders and measures the steps of a single run", () => {
    const state = deriveRunDetailState({
      data: primary,
      compareData: null,
      analysis: null,
      compareAnalysis: null,
      stepFilter: "all",
    });
    expect(state.steps.map((s) => [s.id, s.step_type])).toEqual([
      [1, "llm"],
      [2, "search"],
      [3, "parse"],
    ]);
    expect(state.availableStepTypes).toEqual(["all", "llm", "search", "parse"]);
    expect(state.traceDuration).toBe(400);
    expect([state.wallTimeMs, state.wallTimeText]).toEqual([0, "0 ms"]);
    expect([state.compareWallTimeMs, state.compareWallTimeText, state.compareTraceDuration]).toEqual([null, "-", 0]);
    expect(state.pairedSteps).toEqual([]);
    expect(state.compareSummary).toEqual({
      missingCount: 0,
      statusMismatchCount: 0,
      typeMismatchCount: 0,
      slowerPrimaryCount: 0,
      slowerCompareCount: 0,
    });
    expect([state.rootCause, state.recommendations, state.compareDiagnosis, state.compareRecommendations]).toEqual([
      null,
      null,
      null,
      null,
    ]);
    expect([state.outcome, state.severityLevel, state.slowThreshold]).toEqual(["failed", "High", 1200]);
    expect(state.secondaryIssues).toEqual([]);
  });

  it("filters both runs by the normalised type and pairs the filtered steps", () => {
    const state = deriveRunDetailState({
      data: primary,
      compareData: compared,
      analysis: null,
      compareAnalysis: null,
      stepFilter: "PARSE",
    });
    expect(state.availableStepTypes).toEqual(["all", "llm", "search", "parse", "output"]);
    expect(state.filteredSteps.map((s) => s.id)).toEqual([3]);
    expect(state.filteredCompareSteps.map((s) => s.id)).toEqual([13]);
    expect(state.pairedSteps.map((p) => p.stepIndex)).toEqual([3]);
    expect(state.traceDuration).toBe(400);
    expect(state.compareTraceDuration).toBe(160);
    expect(state.compareWallTimeText).toBe("-");
  });

  it("prefers the first-divergence recommendation over the engine's", () => {
    const state = deriveRunDetailState({
      data: primary,
      compareData: compared,
      analysis: null,
      compareAnalysis: comparison,
      stepFilter: "all",
    });
    expect(state.compareSummary).toEqual({
      missingCount: 2,
      statusMismatchCount: 1,
      typeMismatchCount: 0,
      slowerPrimaryCount: 2,
      slowerCompareCount: 0,
    });
    expect(state.compareDiagnosis).toMatchObject({
      label: "Outcome divergence",
      divergenceStepIndex: 3,
      performanceDeltaMs: -240,
    });
    expect(state.divergenceStepIndex).toBe(3);
    expect(state.compareRecommendations).toMatchObject({
      title: "Compare recommendation",
      summary:
        "The main difference between the two runs is outcome at step 3, not just performance. The primary run failed where the compared run succeeded on the same step type.",
    });
    expect(state.compareRecommendations).toHaveProperty(
      "likelyRegression.2",
      "Overall timing is secondary here: primary run is 240 ms slower overall.",
    );
  });

  it("keeps the engine's compare recommendation when no pair flips between failed and not", () => {
    const healthy = { ...primary, steps: primary.steps?.map((s) => ({ ...s, status: "completed" })) };
    const state = deriveRunDetailState({
      data: healthy,
      compareData: compared,
      analysis: null,
      compareAnalysis: comparison,
      stepFilter: "all",
    });
    expect(state.compareRecommendations).toMatchObject({
      title: "Engine compare fix",
      severity: "Medium",
      whyRecommended: [],
    });
    const none = deriveRunDetailState({
      data: healthy,
      compareData: compared,
      analysis: null,
      compareAnalysis: { ...comparison, recommendation: null },
      stepFilter: "all",
    });
    expect(none.compareRecommendations).toBeNull();
  });

  it.each([
    {
      name: "the reply's secondary issues without signals or null members",
      analysis: {
        outcome: "failed",
        primary: { label: "Parse failure", phase: "Parse", confidence: "high", signals: ["s"] },
        secondary: [{ label: "Slow step", phase: null, confidence: "low", failedStepIndex: 2, signals: ["x"] }],
        recommendation: { secondaryIssueNotes: ["Ignored (Tool)"] },
      },
      issues: [{ label: "Slow step", confidence: "low", failedStepIndex: 2 }],
      level: "High",
    },
    {
      name: "the recommendation's notes when the reply lists none",
      analysis: {
        outcome: "failed",
        primary: { label: "Recovered timeout after retry", signals: [] },
        secondary: [],
        recommendation: { secondaryIssueNotes: ["Latency concentration (Tool)"] },
      },
      issues: [{ label: "Latency concentration", phase: "Tool" }],
      level: "Medium",
    },
  ])("reads $name", ({ analysis, issues, level }) => {
    const state = deriveRunDetailState({
      data: primary,
      compareData: null,
      analysis: analysis as RunDiagnosis,
      compareAnalysis: null,
      stepFilter: "all",
    });
    expect(state.secondaryIssues).toStrictEqual(issues);
    expect(state.severityLevel).toBe(level);
    expect(state.rootCause?.label).toBe(analysis.primary.label);
  });

  it("takes a sample's wall time from its start and end", () => {
    const sample = buildSampleRecord("timeout");
    const state = deriveRunDetailState({
      data: sample,
      compareData: null,
      analysis: null,
      compareAnalysis: null,
      stepFilter: "all",
    });
    expect([state.wallTimeMs, state.wallTimeText, state.traceDuration]).toEqual([6900, "6900 ms", 6900]);
    expect(state.steps.map((s) => [s.step_type, s.token_in, s.estimated_cost])).toEqual([
      ["retrieval", 70, 0.0003],
      ["tool_api_call", 44, 0.0002],
      ["llm", 148, 0.0056],
    ]);
  });

  it("has no run for an error record", () => {
    const state = deriveRunDetailState({
      data: { error: "Failed to load run" },
      compareData: null,
      analysis: null,
      compareAnalysis: null,
      stepFilter: "all",
    });
    expect([state.run, state.steps, state.wallTimeText, state.outcome]).toEqual([null, [], "-", "unknown"]);
  });
});

describe("runDetailStandIn", () => {
  it.each([
    { name: "loading, whatever the record", loading: true, data: primary, standIn: { kind: "loading" } },
    { name: "no record", loading: false, data: null, standIn: { kind: "message", text: "Run not found." } },
    {
      name: "an error record",
      loading: false,
      data: { error: "Failed to load run" },
      standIn: { kind: "message", text: "Failed to load run" },
    },
    {
      name: "an error record beside a run",
      loading: false,
      data: { ...primary, error: "" },
      standIn: { kind: "message", text: "" },
    },
    {
      name: "a record without a run",
      loading: false,
      data: { steps: [] },
      standIn: { kind: "message", text: "Invalid API response: missing run data." },
    },
    { name: "a run", loading: false, data: primary, standIn: null },
  ])("stands in for $name", ({ loading, data, standIn }) => {
    expect(runDetailStandIn(loading, data)).toEqual(standIn);
  });
});
