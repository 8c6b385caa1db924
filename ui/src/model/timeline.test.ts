import { describe, expect, it } from "vitest";
import { normalizeStepMetrics, type LoadedStep } from "./steps";
import {
  buildPhaseTimeline,
  buildTimelineSegments,
  phaseOrderIndex,
  phaseStatus,
  phaseTone,
  segmentTone,
} from "./timeline";

const steps = (list: LoadedStep[]) => list.map(normalizeStepMetrics);

describe("buildTimelineSegments", () => {
  it.each([
    {
      name: "one step of 0 ms fills the bar",
      input: [{ duration_ms: 0 }],
      total: 1,
      layout: [[0, 0, 0, 100]],
    },
    {
      name: "one positive step fills the bar",
      input: [{ duration_ms: 300 }],
      total: 300,
      layout: [[0, 300, 0, 100]],
    },
    {
      name: "a short step is widened to 6 percent",
      input: [{ duration_ms: 10 }, { duration_ms: 990 }],
      total: 1000,
      layout: [
        [0, 10, 0, 6],
        [10, 1000, 1, 99],
      ],
    },
    {
      name: "all-zero steps still get the floor",
      input: [{ duration_ms: 0 }, { duration_ms: null }],
      total: 1,
      layout: [
        [0, 0, 0, 6],
        [0, 0, 0, 6],
      ],
    },
    {
      name: "text durations read as numbers, negatives as 0",
      input: [{ duration_ms: "250 ms" as unknown as number }, { duration_ms: -40 }, { duration_ms: 750 }],
      total: 1000,
      layout: [
        [0, 250, 0, 25],
        [250, 250, 25, 6],
        [250, 1000, 25, 75],
      ],
    },
  ])("$name", ({ input, total, layout }) => {
    const result = buildTimelineSegments(steps(input.map((s, i) => ({ step_index: i, ...s }))), 1200);
    expect(result.totalDuration).toBe(total);
    expect(result.slowThreshold).toBe(1200);
    expect(result.segments.map((s) => [s.startMs, s.endMs, s.percentStart, s.percentWidth])).toEqual(layout);
  });

  it("describes each step in step order", () => {
    const result = buildTimelineSegments(
      steps([
        { id: "b", step_index: 2, step_type: "LLM Call", status: "failed", duration_ms: 5 },
        {
          id: "a",
          step_index: 1,
          step_type: "web search",
          display_name: "Search",
          status: "completed",
          duration_ms: 5,
        },
      ]),
      100,
    );
    expect(result.segments).toEqual([
      {
        id: "a",
        stepIndex: 1,
        label: "Search",
        stepType: "web_search",
        phase: "Retrieve",
        status: "completed",
        startMs: 0,
        endMs: 5,
        durationMs: 5,
        percentStart: 0,
        percentWidth: 50,
      },
      {
        id: "b",
        stepIndex: 2,
        label: "Llm Call",
        stepType: "llm_call",
        phase: "Tool",
        status: "failed",
        startMs: 5,
        endMs: 10,
        durationMs: 5,
        percentStart: 50,
        percentWidth: 50,
      },
    ]);
  });
});

describe("phase status and tones", () => {
  it.each([
    { input: [{ status: "completed", duration_ms: 1200 }], status: "slow" },
    { input: [{ status: "completed", duration_ms: 1199 }], status: "success" },
    { input: [{ status: "FAILED", duration_ms: 5000 }], status: "failed" },
    { input: [{ status: "completed", duration_ms: 5000 }, { status: "Failed" }], status: "failed" },
    { input: [{ status: "running" }], status: "success" },
    { input: [], status: "success" },
  ])("$input is $status", ({ input, status }) => {
    expect(phaseStatus(steps(input), 1200)).toBe(status);
  });

  it.each([
    { status: "FAILED", ms: 0, tone: "red" },
    { status: "completed", ms: 1200, tone: "amber" },
    { status: null, ms: 1199, tone: "emerald" },
  ])("segment $status of $ms ms is $tone", ({ status, ms, tone }) => {
    expect(segmentTone(status, ms, 1200)).toBe(tone);
  });

  it("tones phases and orders phase names", () => {
    expect([phaseTone("failed"), phaseTone("slow"), phaseTone("success")]).toEqual(["red", "amber", "neutral"]);
    expect(["Plan", "Retrieve", "Other", "plan", ""].map(phaseOrderIndex)).toEqual([0, 1, 6, 7, 7]);
  });
});

describe("buildPhaseTimeline", () => {
  it("gathers a phase's steps even when other phases lie between them", () => {
    const timeline = buildPhaseTimeline(
      steps([
        { step_index: 1, step_type: "plan", duration_ms: 100, status: "completed" },
        { step_index: 2, step_type: "search", duration_ms: 300, status: "completed" },
        { step_index: 3, step_type: "plan", duration_ms: 200, status: "completed" },
      ]),
      1200,
    );
    expect(timeline.totalDuration).toBe(600);
    expect(timeline.phases.map((p) => [p.phase, p.stepCount, p.startMs, p.endMs, p.durationMs])).toEqual([
      ["Plan", 2, 0, 600, 300],
      ["Retrieve", 1, 100, 400, 300],
    ]);
    expect(timeline.phases[0].percentOfTrace).toBe(50);
    expect(timeline.phases[0].avgDurationMs).toBe(150);
  });

  it("counts slow, failed and successful steps and sums tokens and cost", () => {
    const timeline = buildPhaseTimeline(
      steps([
        {
          step_index: 1,
          step_type: "llm",
          duration_ms: 1200,
          status: "completed",
          token_in: 10,
          token_out: 5,
          estimated_cost: 0.5,
        },
        { step_index: 2, step_type: "llm", duration_ms: 5000, status: "failed", token_in: -3, estimated_cost: -1 },
        {
          step_index: 3,
          step_type: "llm",
          duration_ms: 3,
          status: "success",
          metadata: { prompt_tokens: 7, cost: 0.25 },
        },
        { step_index: 4, step_type: "llm", duration_ms: 2, status: "running" },
        { step_index: 5, step_type: "llm", duration_ms: 0, status: "Completed" },
      ]),
      1200,
    );
    expect(timeline.phases).toHaveLength(1);
    const { steps: members, ...reason } = timeline.phases[0];
    expect(members.map((s) => s.step_index)).toEqual([1, 2, 3, 4, 5]);
    expect(reason).toEqual({
      phase: "Reason",
      stepCount: 5,
      durationMs: 6205,
      avgDurationMs: 1241,
      startMs: 0,
      endMs: 6205,
      percentOfTrace: 100,
      slowCount: 1,
      failedCount: 1,
      successCount: 1,
      slowRate: 20,
      failureRate: 20,
      successRate: 20,
      tokenIn: 17,
      tokenOut: 5,
      totalTokens: 22,
      totalCost: 0.75,
      status: "failed",
    });
  });

  it("rounds the average half up and orders phases by the page's phase order", () => {
    const timeline = buildPhaseTimeline(
      steps([
        { step_index: 1, step_type: "answer", duration_ms: 1, status: "completed" },
        { step_index: 2, step_type: "misc", duration_ms: 2 },
        { step_index: 3, step_type: "tool", duration_ms: 2 },
        { step_index: 4, step_type: "tool", duration_ms: 3 },
        { step_index: 5, step_type: "plan", duration_ms: 4 },
      ]),
      1200,
    );
    expect(timeline.phases.map((p) => p.phase)).toEqual(["Plan", "Tool", "Output", "Other"]);
    expect(timeline.phases[1].avgDurationMs).toBe(3);
    expect(timeline.phases[0].status).toBe("success");
  });

  it("gives 0 percent for every phase when all durations are 0", () => {
    const timeline = buildPhaseTimeline(steps([{ step_type: "plan" }, { step_type: "llm", duration_ms: 0 }]), 1200);
    expect(timeline.totalDuration).toBe(0);
    expect(timeline.phases.map((p) => [p.percentOfTrace, p.avgDurationMs])).toEqual([
      [0, 0],
      [0, 0],
    ]);
    expect(buildPhaseTimeline([], 1200)).toEqual({ phases: [], totalDuration: 0 });
  });
});
