import { describe, expect, it } from "vitest";
import { pairStepsByIndex } from "./compare";
import {
  compareValueText,
  firstClearDifference,
  pairFactTexts,
  pairFlags,
  pairLabelOf,
  sideDurationText,
  sideTone,
} from "./stepComparison";
import { normalizeStepMetrics, type LoadedStep } from "./steps";

const views = (list: LoadedStep[]) => list.map(normalizeStepMetrics);
const step = (step_index: number, extra: Partial<LoadedStep> = {}): LoadedStep => ({
  step_index,
  step_type: "llm",
  status: "completed",
  duration_ms: 100,
  ...extra,
});

describe("pairFlags", () => {
  it("reads a pair with only a compared step as a structure change", () => {
    const [pair] = pairStepsByIndex([], views([step(1)]));
    const flags = pairFlags(pair, 1200);
    expect(flags).toMatchObject({ structureChange: true, typeMismatch: false, statusMismatch: false, delta: null });
    expect(pairLabelOf(flags).label).toBe("Structure change");
    expect(sideTone(null, "primary", flags)).toBe("sky-dashed");
  });

  it("makes a slower primary above the threshold slow and slower", () => {
    const [pair] = pairStepsByIndex(views([step(1, { duration_ms: 2000 })]), views([step(1, { duration_ms: 500 })]));
    const flags = pairFlags(pair, 1200);
    expect(flags).toMatchObject({ delta: 1500, primarySlow: true, comparedSlow: false });
    expect(sideTone(pair.primary, "primary", flags)).toBe("yellow-strong");
    expect(sideTone(pair.compare, "compare", flags)).toBe("neutral");
    expect(pairLabelOf(flags).label).toBe("Matched");
  });

  it("has no delta when a side lacks a duration", () => {
    const [pair] = pairStepsByIndex(views([step(1, { duration_ms: undefined })]), views([step(1)]));
    expect(pairFlags(pair, 1200).delta).toBeNull();
    expect(sideDurationText(pair.primary!)).toBe("-");
    expect(sideDurationText(pair.compare!)).toBe("100 ms");
  });

  it.each([
    { a: { status: "failed" }, b: {}, label: "Status mismatch" },
    { a: { status: "Completed" }, b: {}, label: "Status mismatch" },
    { a: { step_type: "tool" }, b: {}, label: "Type mismatch" },
    { a: { status: "failed" }, b: { status: "failed" }, label: "Failure involved" },
  ])("labels $label", ({ a, b, label }) => {
    const [pair] = pairStepsByIndex(views([step(1, a)]), views([step(1, b)]));
    expect(pairLabelOf(pairFlags(pair, 1200)).label).toBe(label);
  });
});

describe("pairFactTexts", () => {
  it.each([
    { name: "only a compared step", a: [], b: [step(1)], kind: "-", result: "-", label: "Structure change" },
    {
      name: "only a primary step",
      a: [step(1, { status: "failed" })],
      b: [],
      kind: "-",
      result: "-",
      label: "Structure change",
    },
    { name: "two agreeing steps", a: [step(1)], b: [step(1)], kind: "Yes", result: "Yes", label: "Matched" },
    {
      name: "another type",
      a: [step(1, { step_type: "tool" })],
      b: [step(1)],
      kind: "No",
      result: "Yes",
      label: "Type mismatch",
    },
    {
      name: "another status",
      a: [step(1, { status: "failed" })],
      b: [step(1)],
      kind: "Yes",
      result: "No",
      label: "Status mismatch",
    },
    {
      name: "both changed",
      a: [step(1, { step_type: "tool", status: "failed" })],
      b: [step(1)],
      kind: "No",
      result: "No",
      label: "Status mismatch",
    },
  ])("$name: $kind, $result", ({ a, b, kind, result, label }) => {
    const [pair] = pairStepsByIndex(views(a), views(b));
    const flags = pairFlags(pair, 1200);
    expect(pairFactTexts(flags)).toEqual({ sameKind: kind, sameResult: result });
    expect(pairLabelOf(flags).label).toBe(label);
  });
});

describe("firstClearDifference", () => {
  const agreeing = (deltas: number[]) =>
    pairStepsByIndex(
      views(deltas.map((_, i) => step(i, { duration_ms: 100 }))),
      views(deltas.map((d, i) => step(i, { duration_ms: 100 + d }))),
    );

  it.each([
    { deltas: [0, 1200, 1201], focus: 2 },
    { deltas: [0, 1200], focus: null },
    { deltas: [-1300, 0], focus: 0 },
  ])("durations apart by $deltas focus $focus", ({ deltas, focus }) => {
    expect(firstClearDifference(agreeing(deltas), null, 1200)).toBe(focus);
  });

  it("prefers a given index, 0 included", () => {
    expect(firstClearDifference(agreeing([0, 5000]), 0, 1200)).toBe(0);
  });

  it("stops at a missing side", () => {
    const pairs = pairStepsByIndex(views([step(1), step(2)]), views([step(1)]));
    expect(firstClearDifference(pairs, undefined, 1200)).toBe(2);
  });
});

describe("compareValueText", () => {
  it.each([
    [undefined, "-"],
    [null, "-"],
    ["  ", "-"],
    ["x", "x"],
    [{ a: 1 }, '{\n  "a": 1\n}'],
    [0, "0"],
  ])("%j reads %j", (value, text) => {
    expect(compareValueText(value)).toBe(text);
  });
});
