import { describe, expect, it } from "vitest";
import type { CompareDiagnosisView, RecommendationView } from "./analysis";
import {
  compareSideTone,
  compareSummary,
  firstDivergenceRecommendation,
  labelStepPair,
  pairStatusText,
  pairStepsByIndex,
  type StepPair,
} from "./compare";
import { normalizeStepMetrics, type LoadedStep, type StepView } from "./steps";

function step(fields: LoadedStep): StepView {
  return normalizeStepMetrics(fields);
}

describe("pairStepsByIndex", () => {
  it("pairs the union of indexes in ascending order", () => {
    const primary = [1, 2, 3].map((i) => step({ id: `p${i}`, step_index: i }));
    const compare = [4, 2, 3].map((i) => step({ id: `c${i}`, step_index: i }));
    const pairs = pairStepsByIndex(primary, compare);
    expect(pairs.map((p) => [p.stepIndex, p.primary?.id ?? null, p.compare?.id ?? null])).toEqual([
      [1, "p1", null],
      [2, "p2", "c2"],
      [3, "p3", "c3"],
      [4, null, "c4"],
    ]);
  });

  it("keeps only the later of two steps sharing an index", () => {
    const primary = [step({ id: "first", step_index: 2 }), step({ id: "later", step_index: 2 })];
    const pairs = pairStepsByIndex(primary, [step({ id: "c", step_index: 2 })]);
    expect(pairs).toHaveLength(1);
    expect(pairs[0].primary?.id).toBe("later");
  });

  it("sorts indexes as numbers and gives nothing for two empty runs", () => {
    const primary = [10, 9, 100].map((i) => step({ step_index: i }));
    expect(pairStepsByIndex(primary, []).map((p) => p.stepIndex)).toEqual([9, 10, 100]);
    expect(pairStepsByIndex([], [])).toEqual([]);
  });
});

describe("pair labels and tones", () => {
  const none = { hasMissing: false, hasStatusMismatch: false, hasTypeMismatch: false, hasFailure: false };
  it.each([
    {
      flags: { ...none, hasMissing: true, hasStatusMismatch: true, hasFailure: true },
      label: "Structure change",
      tone: "sky",
      frame: "sky",
    },
    {
      flags: { ...none, hasStatusMismatch: true, hasTypeMismatch: true },
      label: "Status mismatch",
      tone: "amber",
      frame: "amber",
    },
    {
      flags: { ...none, hasTypeMismatch: true, hasFailure: true },
      label: "Type mismatch",
      tone: "amber",
      frame: "amber",
    },
    { flags: { ...none, hasFailure: true }, label: "Failure involved", tone: "rose", frame: "rose" },
    { flags: none, label: "Matched", tone: "emerald", frame: "neutral" },
  ])("$label", ({ flags, label, tone, frame }) => {
    expect(labelStepPair(flags)).toEqual({ label, tone, frameTone: frame });
  });

  const failed = step({ status: "failed" });
  const done = step({ status: "completed" });
  const side = {
    step: done,
    isSlow: false,
    isMissing: false,
    isStatusMismatch: false,
    isTypeMismatch: false,
    isSlower: false,
  };
  it.each([
    { name: "missing side", flags: { ...side, step: null, isMissing: true, isSlow: true }, tone: "sky-dashed" },
    { name: "failed step", flags: { ...side, step: failed, isStatusMismatch: true }, tone: "rose" },
    { name: "FAILED is not failed", flags: { ...side, step: step({ status: "FAILED" }) }, tone: "neutral" },
    { name: "status mismatch", flags: { ...side, isStatusMismatch: true, isSlower: true }, tone: "amber" },
    { name: "type mismatch", flags: { ...side, isTypeMismatch: true }, tone: "amber" },
    { name: "slower", flags: { ...side, isSlower: true, isSlow: true }, tone: "yellow-strong" },
    { name: "slow", flags: { ...side, isSlow: true }, tone: "yellow-faint" },
    { name: "plain", flags: side, tone: "neutral" },
  ])("side tone: $name", ({ flags, tone }) => {
    expect(compareSideTone(flags)).toBe(tone);
  });

  it.each([
    { primary: failed, compare: done, text: "Primary FAILED -> Compared SUCCESS" },
    { primary: null, compare: step({ status: "" }), text: "Primary MISSING -> Compared UNKNOWN" },
    { primary: step({}), compare: null, text: "Primary UNKNOWN -> Compared MISSING" },
    {
      primary: step({ status: "Completed" }),
      compare: step({ status: "success" }),
      text: "Primary COMPLETED -> Compared SUCCESS",
    },
  ])("$text", ({ primary, compare, text }) => {
    expect(pairStatusText(primary, compare)).toBe(text);
  });
});

describe("compareSummary", () => {
  it("counts a missing side once and nothing else for that pair", () => {
    const pairs = pairStepsByIndex(
      [1, 2, 3].map((i) => step({ step_index: i, step_type: "llm", status: "completed", duration_ms: 10 })),
      [1, 2].map((i) => step({ step_index: i, step_type: "llm", status: "completed", duration_ms: 10 })),
    );
    expect(compareSummary(pairs)).toEqual({
      missingCount: 1,
      statusMismatchCount: 0,
      typeMismatchCount: 0,
      slowerPrimaryCount: 0,
      slowerCompareCount: 0,
    });
  });

  it("counts type, exact status and duration differences per full pair", () => {
    const pairs: StepPair[] = [
      {
        stepIndex: 0,
        primary: step({ step_type: "LLM", status: "failed", duration_ms: 5 }),
        compare: step({ step_type: "llm", status: "Failed" }),
      },
      {
        stepIndex: 1,
        primary: step({ step_type: "tool", status: "completed" }),
        compare: step({ step_type: "parse", status: "failed", duration_ms: 1 }),
      },
      {
        stepIndex: 2,
        primary: step({ step_type: "x", status: null, duration_ms: 3 }),
        compare: step({ step_type: "x", duration_ms: 3 }),
      },
    ];
    expect(compareSummary(pairs)).toEqual({
      missingCount: 0,
      statusMismatchCount: 2,
      typeMismatchCount: 1,
      slowerPrimaryCount: 1,
      slowerCompareCount: 1,
    });
    expect(compareSummary([])).toEqual({
      missingCount: 0,
      statusMismatchCount: 0,
      typeMismatchCount: 0,
      slowerPrimaryCount: 0,
      slowerCompareCount: 0,
    });
  });
});

describe("firstDivergenceRecommendation", () => {
  const diagnosis = {
    label: "Outcome divergence",
    divergenceLabel: "Outcome divergence",
    signals: [],
  } as unknown as CompareDiagnosisView;
  const base = { title: "Engine recommendation" } as RecommendationView;
  const run = { id: 7 };

  function recommend(pairs: StepPair[], overrides: Record<string, unknown> = {}) {
    return firstDivergenceRecommendation({
      compareRun: run,
      compareDiagnosis: diagnosis,
      compareSummary: { statusMismatchCount: 2 },
      pairedSteps: pairs,
      primaryTraceDuration: 1250,
      compareTraceDuration: 1000,
      baseRecommendation: base,
      ...overrides,
    });
  }

  const pair = (index: number, primary: LoadedStep | null, compare: LoadedStep | null): StepPair => ({
    stepIndex: index,
    primary: primary && step({ step_index: index, ...primary }),
    compare: compare && step({ step_index: index, ...compare }),
  });

  it("writes the same-type texts for a step that failed in the primary run only", () => {
    const rec = recommend([
      pair(1, { step_type: "llm", status: "completed" }, { step_type: "llm", status: "completed" }),
      pair(3, { step_type: "parse", status: "failed" }, { step_type: "parse", status: "completed" }),
    ]);
    expect(rec).toEqual({
      title: "Compare recommendation",
      severity: "high",
      summary:
        "The main difference between the two runs is outcome at step 3, not just performance. The primary run failed where the compared run succeeded on the same step type.",
      likelyRegression: [
        "Primary run failed while compared run succeeded on step 3 (Parse).",
        "This should be treated as a logic or outcome regression before a latency regression.",
        "Overall timing is secondary here: primary run is 250 ms slower overall.",
      ],
      whatChanged: [
        "Step 3 stayed structurally aligned, but status changed from completed in the compared run to failed in the primary run.",
        "Compare diagnosis: Outcome divergence.",
        "Downstream differences after the first failure should be interpreted as propagation, not independent regressions.",
      ],
      recommendedActions: [
        "Investigate why step 3 failed in the primary run while the compared run succeeded.",
        "Prioritize inputs, intermediate outputs, and validation conditions at the first status-divergent step before optimizing latency.",
        "Treat later step mismatches as downstream effects unless they also diverge independently before the first failing step.",
      ],
      instrumentationTips: [
        "Log structured inputs, outputs, and failure metadata for step 3 across both runs.",
        "Capture validator, dependency, and blocker signals at the first status-divergent step.",
        "Record whether downstream steps are true independent failures or simply fallout after the first bad transition.",
      ],
      estimatedImpact: [
        "Reduce misleading compare summaries that over-emphasize latency when the real regression is outcome divergence.",
        "Make first-failure analysis more actionable in failed-vs-successful comparisons.",
        "Improve trust in compare recommendations by aligning them with the actual divergence point.",
      ],
      suggestedTestConfig: [
        "compare_priority = first_status_divergence",
        "treat_downstream_mismatch_as_propagation = true",
        "latency_only_compare_requires_status_alignment = true",
      ],
    });
    expect(Object.keys(rec)).toEqual([
      "title",
      "severity",
      "summary",
      "likelyRegression",
      "whatChanged",
      "recommendedActions",
      "instrumentationTips",
      "estimatedImpact",
      "suggestedTestConfig",
    ]);
  });

  it("writes the other-type texts for a step that failed in the compared run only", () => {
    const rec = recommend(
      [pair(2, { step_type: "tool_call", status: "success" }, { step_type: "llm", status: "failed" })],
      {
        primaryTraceDuration: 900,
        compareTraceDuration: 1000,
        compareDiagnosis: { ...diagnosis, divergenceLabel: "" },
      },
    );
    expect(rec).toMatchObject({
      summary:
        "The main difference between the two runs is an outcome divergence at step 2. The primary run succeeded where the compared run failed.",
      likelyRegression: [
        "Primary run succeeded while compared run failed at the first status-divergent step.",
        "This should be treated as a logic or outcome regression before a latency regression.",
        "Overall timing is secondary here: primary run is 100 ms faster overall.",
      ],
      whatChanged: [
        "The first meaningful divergence appears at step 2 with both structural and status change.",
        "Compare summary includes 2 status mismatch step(s).",
        "Downstream differences after the first failure should be interpreted as propagation, not independent regressions.",
      ],
    });
  });

  it("reads a missing compared status as succeeded and times an equal runtime", () => {
    const rec = recommend([pair(0, { step_type: "llm", status: "failed" }, { step_type: "LLM" })], {
      primaryTraceDuration: 40,
      compareTraceDuration: 40,
      compareDiagnosis: { label: "Run comparison", signals: [] },
    });
    expect(rec).toMatchObject({
      summary:
        "The main difference between the two runs is outcome at step 0, not just performance. The primary run failed where the compared run succeeded on the same step type.",
      likelyRegression: [
        "Primary run failed while compared run succeeded on step 0 (Llm).",
        expect.any(String),
        "Overall timing is secondary here: primary run is about the same total runtime.",
      ],
      whatChanged: [
        "Step 0 stayed structurally aligned, but status changed from unknown in the compared run to failed in the primary run.",
        "Compare summary includes 2 status mismatch step(s).",
        expect.any(String),
      ],
    });
  });

  it("reads only the exact word failed as a failure", () => {
    const rec = recommend([pair(1, { status: "failed" }, { status: "FAILED" })]);
    expect(rec).toMatchObject({
      summary: expect.stringContaining("The primary run failed where the compared run succeeded"),
      whatChanged: [
        "Step 1 stayed structurally aligned, but status changed from FAILED in the compared run to failed in the primary run.",
        expect.any(String),
        expect.any(String),
      ],
    });
  });

  it.each([
    {
      name: "the first divergent pair is completed against success",
      pairs: [
        pair(1, { status: "completed" }, { status: "success" }),
        pair(2, { status: "failed" }, { status: "completed" }),
      ],
      overrides: {},
    },
    {
      name: "neither side of the first divergent pair failed",
      pairs: [pair(1, { status: "running" }, { status: "completed" }), pair(2, { status: "failed" }, {})],
      overrides: {},
    },
    {
      name: "only one-sided pairs differ",
      pairs: [pair(1, { status: "failed" }, null), pair(2, { status: "x" }, { status: "x" })],
      overrides: {},
    },
    {
      name: "there is no compared run",
      pairs: [pair(1, { status: "failed" }, { status: "completed" })],
      overrides: { compareRun: null },
    },
    {
      name: "there is no compare diagnosis",
      pairs: [pair(1, { status: "failed" }, { status: "completed" })],
      overrides: { compareDiagnosis: null },
    },
  ])("keeps the base recommendation when $name", ({ pairs, overrides }) => {
    expect(recommend(pairs, overrides)).toBe(base);
    expect(recommend(pairs, { ...overrides, baseRecommendation: null })).toBeNull();
  });
});
