import { describe, expect, it } from "vitest";
import { summaryCostText, summaryTokensText } from "./summaryFigures";

describe("summary cards", () => {
  it.each([
    [0, "$0.0000"],
    [-1, "$0.0000"],
    [0.0000005, "<$0.000001"],
    [0.000001, "$0.000001"],
    [0.0084, "$0.008400"],
    [0.25, "$0.2500"],
    ["0.5", "-"],
    [null, "-"],
  ])("cost %j reads %s", (cost, text) => {
    expect(summaryCostText(cost)).toBe(text);
  });

  it.each([
    [1098, "1098"],
    ["12k", "12k"],
    [null, "-"],
    [undefined, "-"],
  ])("tokens %j read %s", (tokens, text) => {
    expect(summaryTokensText(tokens)).toBe(text);
  });
});
