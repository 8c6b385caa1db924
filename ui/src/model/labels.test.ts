import { describe, expect, it } from "vitest";
import { snakeToTitle, supportChipTone } from "./labels";

describe("snakeToTitle", () => {
  it.each([
    { word: "best_effort", title: "Best Effort" },
    { word: "otel_openinference", title: "Otel Openinference" },
    { word: "native", title: "Native" },
    { word: "__a__b_", title: "A B" },
    { word: "two  words_here", title: "Two Words Here" },
    { word: "mIxed_CASE", title: "MIxed CASE" },
    { word: "", title: "" },
    { word: null, title: "" },
    { word: undefined, title: "" },
  ])("$word reads '$title'", ({ word, title }) => {
    expect(snakeToTitle(word)).toBe(title);
  });
});

describe("supportChipTone", () => {
  it.each([
    { level: "native", tone: "green" },
    { level: "NATIVE", tone: "green" },
    { level: "high", tone: "blue" },
    { level: "Partial", tone: "amber" },
    { level: "best_effort", tone: "red" },
    { level: "Best Effort", tone: "red" },
    { level: " native", tone: "grey" },
    { level: "toString", tone: "grey" },
    { level: "", tone: "grey" },
    { level: null, tone: "grey" },
  ])("$level is $tone", ({ level, tone }) => {
    expect(supportChipTone(level)).toBe(tone);
  });
});
