import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CopyMarks, exampleCopyMark, stepCopyMark, type CopyMarkRule } from "./copyMark";

// Marks under `rule` on Vitest's fake clock; `shown` is the key the view
// would show now.
function marksUnder(rule: CopyMarkRule) {
  let shown: string | null = null;
  const marks = new CopyMarks(rule, (key) => (shown = key), {
    setTimeout: (callback, ms) => setTimeout(callback, ms),
    clearTimeout: (timer) => clearTimeout(timer as ReturnType<typeof setTimeout>),
  });
  return { marks, shown: () => shown };
}

describe("CopyMarks", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  // Copies of `first` at 0 ms and `second` at 1,000 ms; what is marked at
  // each of `at`'s times.
  it.each([
    { rule: "step", first: "a", second: "b", at: { 1499: "b", 1500: null, 2500: null } },
    { rule: "step", first: "a", second: "a", at: { 1499: "a", 1500: null } },
    { rule: "example", first: "a", second: "b", at: { 1799: "b", 1800: "b", 2799: "b", 2800: null } },
    { rule: "example", first: "a", second: "a", at: { 1799: "a", 1800: null } },
  ])("under the $rule rule, $first then $second a second later", ({ rule, first, second, at }) => {
    const { marks, shown } = marksUnder(rule === "step" ? stepCopyMark : exampleCopyMark);
    marks.mark(first);
    expect(shown()).toBe(first);
    vi.advanceTimersByTime(1000);
    marks.mark(second);
    expect(shown()).toBe(second);
    let now = 1000;
    for (const [time, key] of Object.entries(at)) {
      vi.advanceTimersByTime(Number(time) - now);
      now = Number(time);
      expect(shown(), `at ${time} ms`).toBe(key);
    }
  });

  it("marks nothing more once closed, and drops its pending timers", () => {
    const { marks, shown } = marksUnder(stepCopyMark);
    marks.mark("a");
    marks.close();
    expect(vi.getTimerCount()).toBe(0);
    marks.mark("b");
    vi.advanceTimersByTime(5000);
    expect(shown()).toBe("a");
  });
});
