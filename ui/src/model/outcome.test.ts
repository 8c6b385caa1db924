import { describe, expect, it } from "vitest";
import {
  capitalizeFirst,
  confidenceTone,
  deriveRunOutcome,
  impactLevel,
  impactTone,
  outcomeBannerTone,
  outcomeHint,
  outcomeLabel,
  outcomeTone,
  parseSecondaryIssueNotes,
  runImpactText,
  runStatusTone,
} from "./outcome";

describe("run outcome, hint, level and impact", () => {
  it.each([
    {
      name: "a recovered failure is degraded",
      status: "failed",
      cause: { label: "Recovered timeout after retry", confidence: "high" },
      outcome: "degraded",
      label: "Degraded",
      hint: "Recovered after a transient issue.",
      level: "Medium",
      first: "The run completed, but reliability or grounding was weakened.",
    },
    {
      name: "a healthy label is a success",
      status: "completed",
      cause: { label: "Healthy run", phase: "Output" },
      outcome: "success",
      label: "Successful",
      hint: "No major issue detected.",
      level: "Minimal",
      first: "The run completed without major reliability concerns.",
    },
    {
      name: "a failed status without diagnosis",
      status: " FAILED ",
      cause: null,
      outcome: "failed",
      label: "Failed",
      hint: "Run stopped before reaching a healthy completion path.",
      level: "High",
      first: "The run did not reach a reliable or complete outcome.",
    },
    {
      name: "a running run without diagnosis",
      status: "running",
      cause: undefined,
      outcome: "unknown",
      label: "Unknown",
      hint: "Outcome could not be determined.",
      level: "Minimal",
      first: "The run outcome could not be fully validated from the available signals.",
    },
    {
      name: "degraded words win over healthy ones",
      status: "completed",
      cause: { label: "Recovered fallback on healthy path" },
      outcome: "degraded",
      label: "Degraded",
      hint: "Recovered after a transient issue.",
      level: "Medium",
      first: "The run completed, but reliability or grounding was weakened.",
    },
    {
      name: "a healthy label overrides a failed status",
      status: "failed",
      cause: { label: "Successful path with detours" },
      outcome: "success",
      label: "Successful",
      hint: "No major issue detected.",
      level: "Minimal",
      first: "The run completed without major reliability concerns.",
    },
    {
      name: "a fallback label without recovery",
      status: "completed",
      cause: { label: "Unsupported answer" },
      outcome: "degraded",
      label: "Degraded",
      hint: "Completed with elevated reliability risk.",
      level: "Medium",
      first: "The run completed, but reliability or grounding was weakened.",
    },
    {
      name: "a success that relied on a retry",
      status: "success",
      cause: { label: "Tool retry storm", confidence: "low" },
      outcome: "success",
      label: "Successful",
      hint: "Completed successfully.",
      level: "Low",
      first: "The run completed, but relied on recovery from an upstream issue.",
    },
    {
      name: "a slow label before the confidence rule",
      status: "completed",
      cause: { label: "Slow retrieval bottleneck", confidence: "medium" },
      outcome: "success",
      label: "Successful",
      hint: "Completed successfully.",
      level: "Low",
      first: "The run completed without major reliability concerns.",
    },
    {
      name: "a high-confidence cause on a success",
      status: "completed",
      cause: { label: "Tool output parse issue", confidence: " High " },
      outcome: "success",
      label: "Successful",
      hint: "Completed successfully.",
      level: "Low",
      first: "The run completed without major reliability concerns.",
    },
    {
      name: "a low-confidence cause on a success",
      status: "completed",
      cause: { label: "Tool output parse issue", confidence: "low" },
      outcome: "success",
      label: "Successful",
      hint: "Completed successfully.",
      level: "Minimal",
      first: "The run completed without major reliability concerns.",
    },
    {
      name: "an empty label leaves the status to decide",
      status: "Completed",
      cause: { label: "  " },
      outcome: "success",
      label: "Successful",
      hint: "Completed successfully.",
      level: "Minimal",
      first: "The run completed without major reliability concerns.",
    },
  ])("$name", ({ status, cause, outcome, label, hint, level, first }) => {
    const derived = deriveRunOutcome(status, cause);
    expect(derived).toBe(outcome);
    expect(outcomeLabel(derived)).toBe(label);
    expect(outcomeHint(derived, cause)).toBe(hint);
    expect(impactLevel(derived, cause)).toBe(level);
    expect(runImpactText(derived, null, cause?.label).split(". ")[0] + ".").toBe(first);
  });

  it.each([
    { phase: "Tool", sentence: "External tools or APIs may have affected completeness, latency, or verification." },
    {
      phase: "tool_call",
      sentence: "External tools or APIs may have affected completeness, latency, or verification.",
    },
    {
      phase: "Retrieve",
      sentence: "Evidence quality or retrieval coverage may have impacted grounding and source trustworthiness.",
    },
    {
      phase: "retrieval",
      sentence: "System behavior may have been shaped by upstream execution conditions that are worth reviewing.",
    },
    {
      phase: " REASON ",
      sentence:
        "Reasoning quality may have influenced correctness even where later steps appeared to complete normally.",
    },
    {
      phase: "planner",
      sentence: "An early planning or policy decision influenced downstream behavior across the run.",
    },
    {
      phase: "final_output",
      sentence: "Final interpretation or response construction may have reduced answer trustworthiness.",
    },
    {
      phase: "output_tool",
      sentence: "External tools or APIs may have affected completeness, latency, or verification.",
    },
    {
      phase: "Parse",
      sentence: "System behavior may have been shaped by upstream execution conditions that are worth reviewing.",
    },
    {
      phase: null,
      sentence: "System behavior may have been shaped by upstream execution conditions that are worth reviewing.",
    },
  ])("the phase $phase gives its second sentence", ({ phase, sentence }) => {
    const text = runImpactText("success", phase, "Healthy run");
    expect(text).toBe(`The run completed without major reliability concerns. ${sentence}`);
    expect(text.split(/(?<=[.!?])\s+/)).toHaveLength(2);
  });
});

describe("tones", () => {
  it.each([
    { outcome: "failed", tone: "red" },
    { outcome: "degraded", tone: "amber" },
    { outcome: "success", tone: "emerald" },
    { outcome: "unknown", tone: "slate" },
    { outcome: "Failed", tone: "slate" },
  ])("outcome $outcome is $tone", ({ outcome, tone }) => {
    expect(outcomeTone(outcome)).toBe(tone);
    expect(outcomeBannerTone(outcome)).toBe(tone);
  });

  it.each([
    { status: "FAILED", tone: "red" },
    { status: "Success", tone: "emerald" },
    { status: "completed", tone: "emerald" },
    { status: "running", tone: "amber" },
    { status: " running", tone: "slate" },
    { status: null, tone: "slate" },
  ])("status $status is $tone", ({ status, tone }) => {
    expect(runStatusTone(status)).toBe(tone);
  });

  it.each([
    { word: " High", confidence: "emerald", impact: "red" },
    { word: "medium", confidence: "amber", impact: "amber" },
    { word: "low", confidence: "slate", impact: "emerald" },
    { word: "Minimal", confidence: "slate-dark", impact: "emerald" },
    { word: "constructor", confidence: "slate-dark", impact: "slate-dark" },
    { word: null, confidence: "slate-dark", impact: "slate-dark" },
  ])("$word reads as confidence $confidence and impact $impact", ({ word, confidence, impact }) => {
    expect(confidenceTone(word)).toBe(confidence);
    expect(impactTone(word)).toBe(impact);
  });
});

describe("texts", () => {
  it.each([
    { text: "completed", out: "Completed" },
    { text: "FAILED", out: "FAILED" },
    { text: "", out: "Unknown" },
    { text: null, out: "Unknown" },
    { text: " running", out: " running" },
  ])("capitalizeFirst($text) is $out", ({ text, out }) => {
    expect(capitalizeFirst(text)).toBe(out);
  });

  it("reads secondary issues from the notes", () => {
    const notes = [
      "Slow retrieval bottleneck (Retrieve)",
      "Latency concentration",
      "(Tool)",
      "A (b) (c)",
      "  Spaced label  ( Reason )  ",
      "Two\nlines (Tool)",
      "Empty phase ()",
      "",
      "Trailing (x) text",
      "Broken\n(Tool)",
      "Ends with a break (Tool)\n",
      "Carriage\r(Tool)",
    ];
    expect(parseSecondaryIssueNotes({ secondaryIssueNotes: notes })).toEqual([
      { label: "Slow retrieval bottleneck", phase: "Retrieve" },
      { label: "Latency concentration" },
      { label: "A", phase: "b) (c" },
      { label: "Spaced label", phase: "Reason" },
      { label: "Two\nlines (Tool)" },
      { label: "Empty phase", phase: "" },
      { label: "Trailing (x) text" },
      { label: "Broken\n(Tool)" },
      { label: "Ends with a break (Tool)\n" },
      { label: "Carriage\r(Tool)" },
    ]);
    expect(parseSecondaryIssueNotes(null)).toEqual([]);
    expect(parseSecondaryIssueNotes(undefined)).toEqual([]);
  });
});
