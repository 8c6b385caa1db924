// The reasoning graph of one run: a left-to-right chain of step nodes, one
// lane per page phase, with the diagnosis and the warning words of each
// step marked on nodes and edges. Pure: built once per change of its inputs.

import type { RootCauseView } from "./analysis";
import type { RunOutcome, SecondaryIssueView } from "./outcome";
import { jsonTextPrefix, searchPieces, wordsFound } from "./keywordScan";
import {
  classifyStepPhase,
  normalizeStepType,
  phaseOrder,
  stepDisplayLabel,
  stepIndexNumber,
  type StepPhase,
  type StepView,
} from "./steps";

export const graphGeometry = {
  nodeWidth: 208,
  nodeHeight: 104,
  columnStep: 236,
  laneStep: 132,
  marginX: 42,
  marginY: 34,
  minWidth: 1040,
} as const;

export type NodeTone = "danger" | "warning" | "success" | "default" | "muted";
export type EdgeKind = "normal" | "root" | "fallback" | "loop";
export type EdgeTone = "danger" | "warning" | "success" | "default";

export interface GraphNode {
  id: string;
  step: StepView;
  x: number;
  y: number;
  width: number;
  height: number;
  phase: StepPhase;
  title: string;
  subtitle: string;
  tone: NodeTone;
  badges: string[];
  signals: string[];
  isRootCause: boolean;
  isSecondaryIssue: boolean;
}

export interface GraphEdge {
  id: string;
  from: string;
  to: string;
  kind: EdgeKind;
  tone: EdgeTone;
}

export interface ReasoningGraph {
  nodes: GraphNode[];
  edges: GraphEdge[];
  width: number;
  height: number;
  nodeById: ReadonlyMap<string, GraphNode>;
}

// Keyword lists, each matched anywhere in a step's lower-cased texts.
const warningWords = [
  "retry",
  "fallback",
  "assum",
  "unsupported",
  "empty result",
  "no results",
  "timeout",
  "slow",
  "warning",
  "degraded",
  "hallucin",
  "guess",
  "confident",
];
const loopPattern = /retry|again|repeat|loop/;

// Signals read from a step's keyword text, in the order they are listed.
const keywordSignals: ReadonlyArray<readonly [string, readonly string[]]> = [
  ["Fallback / retry behavior", ["retry", "fallback"]],
  ["Evidence gap or empty retrieval", ["empty result", "no results", "not found"]],
  ["Timeout signal", ["timeout", "timed out"]],
  ["Potential unsupported reasoning", ["assum", "guess", "unsupported", "hallucin", "confident"]],
];
const failureSignal = "Failure or exception signal";
const failureWords = ["error", "exception", "failed"];
const allKeywords = [...new Set([...warningWords, ...keywordSignals.flatMap(([, words]) => words), ...failureWords])];

export const edgeColors: Readonly<Record<EdgeTone, string>> = {
  danger: "#ef4444",
  warning: "#f59e0b",
  success: "#22c55e",
  default: "#64748b",
};

// Raw fields may be any JSON value; texts are taken as they are, anything
// else as its compact JSON text.
export function valueText(value: unknown): string {
  if (value === null || value === undefined) return "";
  if (typeof value === "string") return value;
  try {
    return JSON.stringify(value) ?? String(value);
  } catch {
    return String(value);
  }
}

// A raw field as the inspector shows it: a text as it is, any other value
// as indented JSON, nothing for an absent value or an empty text.
export function evidenceText(value: unknown): string {
  if (value === null || value === undefined) return "";
  if (typeof value === "string") return value;
  try {
    return JSON.stringify(value, null, 2) ?? String(value);
  } catch {
    return String(value);
  }
}

// The parts of a step's keyword text, in order: its summary, error message,
// raw output and raw input when not empty, then its metadata (an empty
// object when absent). The text itself is these joined by blanks, raw
// values that are not texts written as compact JSON, lower-cased.
function keywordParts(step: StepView): unknown[] {
  const parts: unknown[] = [step.summary, step.error_message, step.raw_output, step.raw_input].filter(
    (part) => part !== null && part !== undefined && part !== "",
  );
  parts.push(step.metadata ?? {});
  return parts;
}

export function keywordText(step: StepView): string {
  return keywordParts(step).map(valueText).join(" ").toLowerCase();
}

// What a node takes from its step alone, found once per step record: the
// graph is built again whenever the diagnosis or the run changes.
interface KeywordFacts {
  warning: boolean;
  signals: string[];
  phase: StepPhase;
  type: string;
  title: string;
  subtitle: string;
}

const keywordFactsCache = new WeakMap<StepView, KeywordFacts>();

function keywordFacts(step: StepView): KeywordFacts {
  const cached = keywordFactsCache.get(step);
  if (cached) return cached;
  const found = wordsFound(searchPieces(keywordParts(step)), allKeywords);
  const any = (words: readonly string[]) => words.some((word) => found.has(word));
  const signals = keywordSignals.filter(([, words]) => any(words)).map(([signal]) => signal);
  if (any(failureWords) && !signals.includes("Timeout signal")) signals.push(failureSignal);
  const facts = {
    warning: any(warningWords),
    signals,
    phase: classifyStepPhase(step.step_type),
    type: normalizeStepType(step.step_type),
    title: `${step.step_index ?? ""}. ${stepDisplayLabel(step)}`,
    subtitle: nodeSubtitle(step),
  };
  keywordFactsCache.set(step, facts);
  return facts;
}

// Reads what the nodes of `steps[from..to)` take from their steps ahead of
// the graph, which then finds it ready. Answers where the next slice starts.
export function primeKeywordFacts(steps: readonly StepView[], from: number, to: number): number {
  const end = Math.min(to, steps.length);
  for (let i = from; i < end; i++) keywordFacts(steps[i]);
  return end;
}

const subtitleLimit = 96;

export function nodeSubtitle(step: StepView): string {
  const first = [step.summary, step.error_message, step.raw_output, step.raw_input].find(
    (part) => part !== null && part !== undefined && part !== "",
  );
  // Only the start of a long raw value can show; whitespace runs shrink to
  // one blank, so a few hundred characters of its JSON text are plenty.
  const raw =
    typeof first === "string" || first === undefined ? (first ?? "") : jsonTextPrefix(first, 4 * subtitleLimit);
  const text = raw.replace(/\s+/g, " ").trim();
  if (text === "") return "No summary available.";
  const chars = Array.from(text);
  return chars.length <= subtitleLimit ? text : `${chars.slice(0, subtitleLimit - 3).join("")}…`;
}

// Halves go up, also for negative durations.
export function roundedMs(value: number): string {
  return `${Math.floor(value + 0.5)} ms`;
}

function statusWord(step: StepView): string {
  return (step.status ?? "").trim().toLowerCase();
}

function nodeTone(step: StepView, isRootCause: boolean, facts: KeywordFacts, outcome: RunOutcome): NodeTone {
  const status = statusWord(step);
  if (isRootCause || status === "failed" || status === "error") return "danger";
  if (facts.warning) return "warning";
  if (status === "completed" || status === "success") return outcome === "success" ? "success" : "default";
  return "muted";
}

function nodeSignals(isRootCause: boolean, isSecondary: boolean, facts: KeywordFacts): string[] {
  const signals: string[] = [];
  if (isRootCause) signals.push("Primary root-cause path");
  if (isSecondary) signals.push("Tagged by secondary issue analysis");
  return [...signals, ...facts.signals];
}

// A step's summary, a blank and its raw output, lower-cased; written out
// only for neighbours of one kind, and once per step record.
const loopTextCache = new WeakMap<StepView, string>();

function loopText(step: StepView): string {
  let text = loopTextCache.get(step);
  if (text === undefined) {
    text = `${valueText(step.summary)} ${valueText(step.raw_output)}`.toLowerCase();
    loopTextCache.set(step, text);
  }
  return text;
}

function edgeBetween(a: GraphNode, b: GraphNode): GraphEdge {
  let kind: EdgeKind = "normal";
  let tone: EdgeTone = "default";
  if (b.isRootCause) {
    kind = "root";
    tone = "danger";
  } else if (a.tone === "warning" || b.tone === "warning") {
    kind = "fallback";
    tone = "warning";
  } else if (b.tone === "success" && a.tone !== "danger") {
    tone = "success";
  }
  const sameKind = keywordFacts(a.step).type === keywordFacts(b.step).type && a.phase === b.phase;
  if (sameKind) {
    const la = loopText(a.step);
    const lb = loopText(b.step);
    if (la === lb || loopPattern.test(`${la} ${lb}`)) {
      kind = "loop";
      tone = a.tone === "danger" || b.tone === "danger" ? "danger" : "warning";
    }
  }
  return { id: `${a.id}->${b.id}`, from: a.id, to: b.id, kind, tone };
}

export function laneY(lane: number): number {
  return graphGeometry.marginY + lane * graphGeometry.laneStep;
}

export function canvasWidth(nodeCount: number): number {
  const g = graphGeometry;
  return Math.max(g.minWidth, 2 * g.marginX + Math.max(nodeCount - 1, 0) * g.columnStep + g.nodeWidth);
}

export const canvasHeight = 2 * graphGeometry.marginY + phaseOrder.length * graphGeometry.laneStep;

export function buildReasoningGraph(
  steps: readonly StepView[],
  rootCause: RootCauseView | null,
  secondaryIssues: readonly SecondaryIssueView[],
  outcome: RunOutcome,
): ReasoningGraph {
  const g = graphGeometry;
  const secondaryIndexes = new Set(
    secondaryIssues.map((issue) => issue.failedStepIndex).filter((index): index is number => typeof index === "number"),
  );
  const rootIndex = typeof rootCause?.failedStepIndex === "number" ? rootCause.failedStepIndex : null;

  const nodes = steps.map((step, position): GraphNode => {
    const facts = keywordFacts(step);
    const phase = facts.phase;
    const lane = phaseOrder.indexOf(phase);
    const index = stepIndexNumber(step.step_index);
    const isRootCause = rootIndex !== null && step.step_index === rootIndex;
    const isSecondaryIssue = typeof step.step_index === "number" && secondaryIndexes.has(index);
    const badges = [phase, step.status ? step.status : "unknown"];
    if (typeof step.duration_ms === "number") badges.push(roundedMs(step.duration_ms));
    return {
      id: `${String(step.step_index)}:${position}`,
      step,
      x: g.marginX + position * g.columnStep,
      y: laneY(lane),
      width: g.nodeWidth,
      height: g.nodeHeight,
      phase,
      title: facts.title,
      subtitle: facts.subtitle,
      tone: nodeTone(step, isRootCause, facts, outcome),
      badges,
      signals: nodeSignals(isRootCause, isSecondaryIssue, facts),
      isRootCause,
      isSecondaryIssue,
    };
  });

  const edges: GraphEdge[] = [];
  for (let i = 0; i + 1 < nodes.length; i += 1) edges.push(edgeBetween(nodes[i], nodes[i + 1]));

  return {
    nodes,
    edges,
    width: canvasWidth(nodes.length),
    height: canvasHeight,
    nodeById: new Map(nodes.map((node) => [node.id, node])),
  };
}

// The node a fresh graph selects: the first root-cause node, else the first.
export function initialSelection(graph: ReasoningGraph): string | null {
  return (graph.nodes.find((node) => node.isRootCause) ?? graph.nodes[0])?.id ?? null;
}

// Cubic path from the middle of A's right side to the middle of B's left.
export function edgePath(from: GraphNode, to: GraphNode): { d: string; arrow: string } {
  const sx = from.x + from.width;
  const sy = from.y + from.height / 2;
  const ex = to.x;
  const ey = to.y + to.height / 2;
  const m = sx + (ex - sx) / 2;
  return {
    d: `M ${sx} ${sy} C ${m} ${sy}, ${m} ${ey}, ${ex} ${ey}`,
    arrow: `${ex - 8},${ey - 5} ${ex},${ey} ${ex - 8},${ey + 5}`,
  };
}

// Inside a node box: the padding of its texts, and the "Root" chip at its
// top right corner.
export const nodeChrome = {
  padding: 12,
  rootChipWidth: 40,
  rootChipInset: 10,
  // Between the end of the title and the chip.
  titleGap: 6,
} as const;

// Left edge of a node's "Root" chip, from the left of the node.
export function rootChipOffset(node: Pick<GraphNode, "width">): number {
  return node.width - nodeChrome.rootChipInset - nodeChrome.rootChipWidth;
}

// The width a node's title may take: up to the "Root" chip on a root-cause
// node, else to the padding on the right.
export function nodeTitleWidth(node: Pick<GraphNode, "width" | "isRootCause">): number {
  const end = node.isRootCause ? rootChipOffset(node) - nodeChrome.titleGap : node.width - nodeChrome.padding;
  return Math.max(0, end - nodeChrome.padding);
}

// `text` when `measure` finds it no wider than `maxWidth`; else its longest
// start (whole characters, trailing blanks dropped) that fits with "…"
// after it, or "…" alone when nothing does. Widths of longer starts must not
// be smaller, as rendered text is.
export function fitText(text: string, maxWidth: number, measure: (text: string) => number): string {
  if (measure(text) <= maxWidth) return text;
  const chars = Array.from(text);
  const cut = (n: number) => `${chars.slice(0, n).join("").trimEnd()}…`;
  let fits = 0;
  let tooLong = chars.length;
  while (tooLong - fits > 1) {
    const middle = Math.floor((fits + tooLong) / 2);
    if (measure(cut(middle)) <= maxWidth) fits = middle;
    else tooLong = middle;
  }
  return cut(fits);
}

// Lines of at most `width` characters, broken at blanks where it can, at
// most `maxLines` of them; a text that does not fit ends in "…".
export function wrapLines(text: string, width: number, maxLines: number): string[] {
  const words = text.split(" ").filter((word) => word !== "");
  const lines: string[] = [];
  let line = "";
  const push = (piece: string) => {
    lines.push(piece);
  };
  for (let word of words) {
    while (Array.from(word).length > width) {
      if (line !== "") {
        push(line);
        line = "";
      }
      const chars = Array.from(word);
      push(chars.slice(0, width).join(""));
      word = chars.slice(width).join("");
    }
    const candidate = line === "" ? word : `${line} ${word}`;
    if (Array.from(candidate).length <= width) {
      line = candidate;
    } else {
      push(line);
      line = word;
    }
  }
  if (line !== "") push(line);
  if (lines.length <= maxLines) return lines;
  const kept = lines.slice(0, maxLines);
  const last = Array.from(kept[maxLines - 1]);
  kept[maxLines - 1] = `${last.slice(0, Math.max(width - 1, 0)).join("")}…`;
  return kept;
}

// The nodes whose boxes reach into [left, right), and the edges between
// them; nodes sit in consecutive columns, so this is one run of positions.
export function visibleRange(nodeCount: number, left: number, right: number): { first: number; last: number } {
  const g = graphGeometry;
  const first = Math.max(0, Math.floor((left - g.marginX - g.nodeWidth) / g.columnStep));
  const last = Math.min(nodeCount - 1, Math.ceil((right - g.marginX) / g.columnStep));
  return { first, last };
}
