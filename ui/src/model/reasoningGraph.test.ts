import { describe, expect, it } from "vitest";
import type { RootCauseView } from "./analysis";
import {
  buildReasoningGraph,
  edgePath,
  initialSelection,
  keywordText,
  nodeSubtitle,
  visibleRange,
  wrapLines,
  fitText,
  nodeTitleWidth,
} from "./reasoningGraph";
import { normalizeStepMetrics, type LoadedStep, type StepView } from "./steps";

function steps(...list: LoadedStep[]): StepView[] {
  return list.map(normalizeStepMetrics);
}

const ok = (step_index: number, extra: Partial<LoadedStep> = {}): LoadedStep => ({
  step_index,
  step_type: "llm",
  status: "completed",
  summary: `step ${step_index}`,
  duration_ms: 100,
  ...extra,
});

const root = (failedStepIndex: number): RootCauseView => ({ label: "Tool timeout", failedStepIndex, signals: [] });

describe("buildReasoningGraph layout", () => {
  it.each([
    { n: 1, width: 1040 },
    { n: 4, width: 1040 },
    { n: 5, width: 1236 },
  ])("$n steps make a canvas $width wide and 992 high", ({ n, width }) => {
    const graph = buildReasoningGraph(steps(...Array.from({ length: n }, (_, i) => ok(i + 1))), null, [], "success");
    expect([graph.width, graph.height]).toEqual([width, 992]);
    expect(graph.edges).toHaveLength(n - 1);
  });

  it("places a node by position and phase lane", () => {
    const graph = buildReasoningGraph(
      steps(ok(1, { step_type: "search" }), ok(2, { step_type: "parse" })),
      null,
      [],
      "success",
    );
    expect(graph.nodes.map((n) => [n.x, n.y, n.phase])).toEqual([
      [42, 34 + 132, "Retrieve"],
      [42 + 236, 34 + 4 * 132, "Parse"],
    ]);
  });

  it("gives steps sharing an index distinct ids, each matching root", () => {
    const graph = buildReasoningGraph(steps(ok(3), ok(3)), root(3), [], "failed");
    expect(new Set(graph.nodes.map((n) => n.id)).size).toBe(2);
    expect(graph.nodes.every((n) => n.isRootCause)).toBe(true);
  });
});

describe("buildReasoningGraph marks", () => {
  it("marks the root-cause step danger with a red solid edge into it", () => {
    const graph = buildReasoningGraph(
      steps(ok(1, { step_type: "search" }), ok(2, { step_type: "tool" }), ok(3, { step_type: "parse" })),
      root(3),
      [],
      "failed",
    );
    const node = graph.nodes[2];
    expect(node.tone).toBe("danger");
    expect(node.signals[0]).toBe("Primary root-cause path");
    expect(graph.edges[1]).toMatchObject({ kind: "root", tone: "danger" });
    expect(initialSelection(graph)).toBe(node.id);
  });

  it("marks a fallback step as warning with dashed amber edges on both sides", () => {
    const graph = buildReasoningGraph(
      steps(ok(1, { step_type: "search" }), ok(2, { summary: "fallback answer" }), ok(3, { step_type: "parse" })),
      null,
      [],
      "success",
    );
    expect(graph.nodes[1].tone).toBe("warning");
    expect(graph.nodes[1].signals).toContain("Fallback / retry behavior");
    expect(graph.edges.map((e) => [e.kind, e.tone])).toEqual([
      ["fallback", "warning"],
      ["fallback", "warning"],
    ]);
  });

  it("reports a timeout rather than a failure signal", () => {
    const graph = buildReasoningGraph(
      steps(ok(1, { status: "failed", error_message: "timeout error" })),
      null,
      [],
      "failed",
    );
    expect(graph.nodes[0].tone).toBe("danger");
    expect(graph.nodes[0].signals).toContain("Timeout signal");
    expect(graph.nodes[0].signals).not.toContain("Failure or exception signal");
  });

  it.each([
    { a: "completed", tone: "warning" },
    { a: "failed", tone: "danger" },
  ])("a repeated step after a $a one makes a $tone loop edge", ({ a, tone }) => {
    const graph = buildReasoningGraph(
      steps(ok(1, { status: a, summary: "same", raw_output: "x" }), ok(2, { summary: "same", raw_output: "x" })),
      null,
      [],
      "unknown",
    );
    expect(graph.edges[0]).toMatchObject({ kind: "loop", tone });
  });

  it.each([
    { outcome: "success" as const, node: "success", edge: "success" },
    { outcome: "failed" as const, node: "default", edge: "default" },
  ])("a completed step under $outcome is $node", ({ outcome, node, edge }) => {
    const graph = buildReasoningGraph(steps(ok(1, { step_type: "search" }), ok(2)), null, [], outcome);
    expect(graph.nodes[1].tone).toBe(node);
    expect(graph.edges[0].tone).toBe(edge);
  });

  it("mutes a running step without warning words", () => {
    const graph = buildReasoningGraph(steps(ok(1, { status: "running" })), null, [], "unknown");
    expect(graph.nodes[0].tone).toBe("muted");
  });

  it("shows a duration badge only for a numeric duration", () => {
    const graph = buildReasoningGraph(
      steps(ok(1, { duration_ms: undefined, status: "" }), ok(2, { duration_ms: 0 })),
      null,
      [],
      "success",
    );
    expect(graph.nodes[0].badges).toEqual(["Reason", "unknown"]);
    expect(graph.nodes[1].badges).toEqual(["Reason", "completed", "0 ms"]);
  });

  it("tags only secondary issues that name a step", () => {
    const graph = buildReasoningGraph(
      steps(ok(1), ok(2)),
      null,
      [{ label: "a", failedStepIndex: 2 }, { label: "b" }],
      "success",
    );
    expect(graph.nodes.map((n) => n.isSecondaryIssue)).toEqual([false, true]);
  });
});

describe("nodeSubtitle", () => {
  it.each([
    { summary: "x".repeat(96), text: "x".repeat(96) },
    { summary: "y".repeat(100), text: `${"y".repeat(93)}…` },
    { summary: "  a \n\t b  ", text: "a b" },
    { summary: "", text: "No summary available." },
  ])("summary of $summary.length characters", ({ summary, text }) => {
    expect(nodeSubtitle(normalizeStepMetrics({ summary }))).toBe(text);
  });

  it("falls back to the raw output, written as JSON when it is not a text", () => {
    expect(nodeSubtitle(normalizeStepMetrics({ raw_output: { a: 1 } }))).toBe('{"a":1}');
  });
});

describe("edgePath", () => {
  it("curves from the middle of one side to the other with an arrowhead", () => {
    const graph = buildReasoningGraph(steps(ok(1), ok(2)), null, [], "success");
    const { d, arrow } = edgePath(graph.nodes[0], graph.nodes[1]);
    expect(d).toBe(
      `M 250 ${34 + 3 * 132 + 52} C 264 ${34 + 3 * 132 + 52}, 264 ${34 + 3 * 132 + 52}, 278 ${34 + 3 * 132 + 52}`,
    );
    expect(arrow).toBe(`270,${34 + 3 * 132 + 47} 278,${34 + 3 * 132 + 52} 270,${34 + 3 * 132 + 57}`);
  });
});

describe("wrapLines", () => {
  it.each([
    { text: "one two three", width: 7, lines: ["one two", "three"] },
    { text: "abcdefghij", width: 4, lines: ["abcd", "efgh", "ij"] },
    { text: "aa bb cc dd ee", width: 5, max: 2, lines: ["aa bb", "cc d…"] },
    { text: "", width: 5, lines: [] },
  ])("$text in $width columns", ({ text, width, max, lines }) => {
    expect(wrapLines(text, width, max ?? 3)).toEqual(lines);
  });
});

describe("node titles", () => {
  // A stand-in for the page's measure: 7 pixels a character, 14 for a wide
  // one.
  const measure = (text: string) => Array.from(text).reduce((sum, c) => sum + (/[W世界]/.test(c) ? 14 : 7), 0);

  it.each([
    { text: "3. Search", width: 140, fitted: "3. Search" },
    { text: "12345678901234567890", width: 140, fitted: "12345678901234567890" },
    { text: "123456789012345678901", width: 140, fitted: "1234567890123456789…" },
    { text: "WWWWWWWWWWWW", width: 140, fitted: "WWWWWWWWW…" },
    { text: "1. Call the weather tool now", width: 140, fitted: "1. Call the weather…" },
    { text: "123456789012345678 tail", width: 140, fitted: "123456789012345678…" },
    { text: "2. 世界世界世界世界世界世界", width: 140, fitted: "2. 世界世界世界世界…" },
    { text: "a😀😀😀", width: 21, fitted: "a😀…" },
    { text: "abc", width: 3, fitted: "…" },
  ])("$text in $width px reads $fitted", ({ text, width, fitted }) => {
    const out = fitText(text, width, measure);
    expect(out).toBe(fitted);
    expect(measure(out) <= width || out === "…").toBe(true);
  });

  it("stops a root-cause node's title short of its chip", () => {
    const node = { width: 208, isRootCause: false };
    expect(nodeTitleWidth(node)).toBe(184);
    // The chip starts 50 px from the right edge, 6 px of air before it.
    expect(nodeTitleWidth({ ...node, isRootCause: true })).toBe(208 - 50 - 6 - 12);
    const graph = buildReasoningGraph(
      steps(ok(1, { display_name: "Call the regional weather service" })),
      root(1),
      [],
      "failed",
    );
    const [drawn] = graph.nodes;
    const title = fitText(drawn.title, nodeTitleWidth(drawn), measure);
    expect(title).toBe("1. Call the regiona…");
    expect(12 + measure(title)).toBeLessThanOrEqual(208 - 50 - 6);
  });
});

describe("visibleRange", () => {
  it.each([
    { left: 0, right: 800, first: 0, last: 4 },
    { left: 236 * 100, right: 236 * 100 + 800, first: 98, last: 104 },
    { left: 0, right: 1e9, first: 0, last: 4999 },
  ])("a window from $left shows $first to $last", ({ left, right, first, last }) => {
    expect(visibleRange(5000, left, right)).toEqual({ first, last });
  });
});

describe("keyword search over raw values", () => {
  // The rule as written: signals read off the lower-cased joined text.
  const reference: ReadonlyArray<readonly [string, RegExp]> = [
    ["Fallback / retry behavior", /retry|fallback/],
    ["Evidence gap or empty retrieval", /empty result|no results|not found/],
    ["Timeout signal", /timeout|timed out/],
    ["Potential unsupported reasoning", /assum|guess|unsupported|hallucin|confident/],
  ];
  function expected(step: StepView): string[] {
    const text = keywordText(step);
    const signals = reference.filter(([, p]) => p.test(text)).map(([s]) => s);
    if (/error|exception|failed/.test(text) && !signals.includes("Timeout signal"))
      signals.push("Failure or exception signal");
    return signals;
  }

  it.each([
    {
      name: "a keyword across the blank between two parts",
      step: { summary: "request timed", error_message: "out at the gateway" },
    },
    { name: "a keyword in an object key", step: { metadata: { timeout_ms: 5000 } } },
    { name: "letters an escape adds", step: { raw_output: { a: "\timeout" } } },
    { name: "capital letters", step: { raw_input: ["NO RESULTS", { X: "Hallucinated" }] } },
    { name: "a keyword split between two values", step: { raw_output: { a: "empty", b: "result" } } },
    { name: "a number and a boolean", step: { raw_output: 404, raw_input: false, summary: "guess" } },
    { name: "nothing at all", step: { summary: "", raw_output: null } },
  ])("finds what the text rule finds: $name", ({ step }) => {
    const view = normalizeStepMetrics(step as LoadedStep);
    const graph = buildReasoningGraph([view], null, [], "success");
    expect(graph.nodes[0].signals).toEqual(expected(view));
  });
});
