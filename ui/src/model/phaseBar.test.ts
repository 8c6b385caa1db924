import { describe, expect, it } from "vitest";
import {
  blockHoverText,
  blockLabel,
  blockPlacement,
  blockTone,
  mergePhaseSegments,
  mergeStatus,
  parseThresholdInput,
  stepRowChip,
  visibleBlocks,
} from "./phaseBar";
import { buildStepDetailItems } from "./stepDetails";
import { normalizeStepMetrics, type LoadedStep } from "./steps";
import { buildTimelineSegments } from "./timeline";

function blocksOf(list: LoadedStep[]) {
  return mergePhaseSegments(buildTimelineSegments(list.map(normalizeStepMetrics), 1200).segments);
}

describe("mergePhaseSegments", () => {
  it("keeps alternating phases apart and merges neighbours of one phase", () => {
    const alternating = blocksOf([
      { step_index: 1, step_type: "search", duration_ms: 100 },
      { step_index: 2, step_type: "llm", duration_ms: 100 },
      { step_index: 3, step_type: "search", duration_ms: 100 },
    ]);
    expect(alternating.map(blockLabel)).toEqual(["#1 · Retrieve", "#2 · Reason", "#3 · Retrieve"]);

    const merged = blocksOf([
      { step_index: 1, step_type: "search", duration_ms: 100, status: "completed" },
      { step_index: 2, step_type: "search", duration_ms: 300, status: "failed" },
    ]);
    expect(merged).toHaveLength(1);
    expect(blockLabel(merged[0])).toBe("#1-2 · Retrieve");
    expect(blockHoverText(merged[0])).toBe("Steps 1-2 | Phase: Retrieve | 0 ms -> 400 ms");
    expect(merged[0]).toMatchObject({ status: "failed", durationMs: 400, percentWidth: 100 });
  });

  it.each([
    { duration: 500, width: 100 },
    { duration: 0, width: 6 },
  ])("a single step of $duration ms is $width% wide", ({ duration, width }) => {
    const [block] = blocksOf([{ step_index: 1, duration_ms: duration }]);
    expect(blockPlacement(block)).toEqual({ left: 0, width });
    expect(blockHoverText(block)).toBe(`Step 1 | Phase: Other | 0 ms -> ${duration} ms`);
  });

  it("clamps a late block inside the bar", () => {
    expect(blockPlacement({ percentStart: 99, percentWidth: 6 } as Parameters<typeof blockPlacement>[0])).toEqual({
      left: 96,
      width: 4,
    });
    expect(
      blockPlacement({ percentStart: Number.NaN, percentWidth: Infinity } as Parameters<typeof blockPlacement>[0]),
    ).toEqual({ left: 0, width: 0 });
  });

  it("tones a block at exactly the threshold amber", () => {
    const [block] = blocksOf([{ step_index: 1, duration_ms: 1200, status: "completed" }]);
    expect(blockTone(block, 1200)).toBe("amber");
    expect(stepRowChip("completed", 1200, 1200).label).toBe("SUCCESS");
  });
});

describe("mergeStatus", () => {
  it.each([
    ["completed", "FAILED", "failed"],
    ["running", "completed", "running"],
    ["Completed", "x", "completed"],
    ["", "odd", "odd"],
    ["weird", "odd", "weird"],
  ])("%s and %s give %s", (a, b, merged) => {
    expect(mergeStatus(a, b)).toBe(merged);
  });
});

describe("parseThresholdInput", () => {
  it.each([
    ["1500", 1500],
    ["", 0],
    ["-5", -5],
    ["abc", null],
    ["12x", null],
  ])("%j reads %j", (text, value) => {
    expect(parseThresholdInput(text)).toBe(value);
  });
});

describe("stepRowChip", () => {
  // Past "FAILED" and "SLOW" the row reads as the step details' pill does.
  it.each([
    ["FAILED", 0, "FAILED", "red"],
    ["failed", 5000, "FAILED", "red"],
    ["completed", 1201, "SLOW", "amber"],
    ["running", 1201, "SLOW", "amber"],
    ["completed", 5, "SUCCESS", "emerald"],
    ["Completed", 5, "SUCCESS", "emerald"],
    ["success", 1200, "SUCCESS", "emerald"],
    [undefined, 5, "UNKNOWN", "emerald"],
    [null, 5, "UNKNOWN", "emerald"],
    ["", 5, "UNKNOWN", "emerald"],
    ["running", 5, "RUNNING", "emerald"],
    ["error", 5, "ERROR", "emerald"],
    ["Timed_Out", 5, "TIMED_OUT", "emerald"],
  ])("%j step of %d ms reads %s", (status, ms, label, tone) => {
    expect(stepRowChip(status, ms, 1200)).toEqual({ label, tone });
  });

  it("shows the same label as the step details for every status that is not failed", () => {
    for (const status of ["completed", "Completed", "success", "", null, "running", "error"]) {
      const [item] = buildStepDetailItems(
        [normalizeStepMetrics({ step_type: "llm", status, duration_ms: 5 })],
        5,
        1200,
      );
      expect(stepRowChip(status, 5, 1200).label).toBe(item.status_label);
    }
  });
});

describe("visibleBlocks", () => {
  const block = (left: number, width: number) =>
    ({ percentStart: left, percentWidth: width }) as Parameters<typeof blockPlacement>[0];

  it.each([
    { name: "apart", blocks: [block(0, 10), block(20, 10)], shown: [0, 1] },
    { name: "covered by the next", blocks: [block(0, 6), block(0.01, 6)], shown: [1] },
    { name: "reaching past the later ones", blocks: [block(0, 50), block(0.01, 6)], shown: [0, 1] },
    { name: "covered by a chain", blocks: [block(0, 8), block(0.01, 6), block(5, 6)], shown: [1, 2] },
    { name: "behind a gap", blocks: [block(0, 30), block(0.01, 6), block(20, 10)], shown: [0, 1, 2] },
  ])("$name", ({ blocks, shown }) => {
    const drawn = visibleBlocks(blocks);
    expect(drawn.map((d) => blocks.indexOf(d.block))).toEqual(shown);
  });

  it("draws a few dozen of 5,000 alternating steps", () => {
    const steps = Array.from({ length: 5000 }, (_, i) => ({
      step_index: i,
      step_type: i % 2 ? "search" : "llm",
      duration_ms: 10,
    }));
    const shown = visibleBlocks(blocksOf(steps));
    expect(shown.length).toBeLessThan(100);
    expect(shown[shown.length - 1].block.firstStepIndex).toBe(4999);
  });
});
