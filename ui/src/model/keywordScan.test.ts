import { describe, expect, it } from "vitest";
import { jsonTextPrefix } from "./keywordScan";

describe("jsonTextPrefix", () => {
  it.each([
    { name: "a short object whole", value: { a: [1, "x", null, true], b: { c: "d" } }, limit: 100 },
    { name: "a long string cut", value: { q: "x".repeat(8000) }, limit: 40 },
    { name: "escapes kept", value: { q: 'a"b\\c\nd'.repeat(20) }, limit: 30 },
    { name: "a pair of surrogates at the cut", value: ["😀".repeat(50)], limit: 12 },
    {
      name: "many small members",
      value: Object.fromEntries(Array.from({ length: 200 }, (_, i) => [`k${i}`, i])),
      limit: 50,
    },
  ])("$name is a prefix of the JSON text", ({ value, limit }) => {
    const whole = JSON.stringify(value);
    const prefix = jsonTextPrefix(value, limit);
    expect(whole.startsWith(prefix)).toBe(true);
    expect(prefix.length >= limit || prefix === whole).toBe(true);
  });
});
