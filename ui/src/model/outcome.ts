// How a run ended and how much that matters, in the words the page shows.
// The page derives the outcome itself from the run's status and the primary
// root cause; it does not read the engine's `outcome`.
//
// Throughout, "label" is the primary root cause's label, tested by plain
// substring search on its trimmed, lower-cased form.

import type { RecommendationView, RootCauseView } from "./analysis";
import type { Tone } from "./tones";

export type RunOutcome = "success" | "failed" | "degraded" | "unknown";
export type ImpactLevel = "High" | "Medium" | "Low" | "Minimal";

// A secondary issue as shown: a root cause without its signals; members
// without a value are absent.
export type SecondaryIssueView = Omit<RootCauseView, "signals">;

type CauseLike = Pick<RootCauseView, "label" | "confidence"> | null | undefined;

export function trimLower(text: string | null | undefined): string {
  return (text ?? "").trim().toLowerCase();
}

function containsAny(text: string, words: readonly string[]): boolean {
  return words.some((word) => text.includes(word));
}

const degradedWords = ["recovered", "fallback", "unsupported answer", "context poisoning"];
const healthyWords = ["healthy", "successful path"];
const recoveryWords = ["timeout", "retry", "recovered"];

// Degraded words are tested before the healthy ones, so a label holding
// both reads as degraded.
export function deriveRunOutcome(status: string | null | undefined, cause: CauseLike): RunOutcome {
  const label = trimLower(cause?.label);
  if (label !== "" && containsAny(label, degradedWords)) return "degraded";
  if (label !== "" && containsAny(label, healthyWords)) return "success";
  const s = trimLower(status);
  if (s === "failed") return "failed";
  if (s === "completed" || s === "success") return "success";
  return "unknown";
}

const outcomeLabels: Readonly<Record<string, string>> = {
  success: "Successful",
  failed: "Failed",
  degraded: "Degraded",
};

export function outcomeLabel(outcome: string): string {
  return Object.hasOwn(outcomeLabels, outcome) ? outcomeLabels[outcome] : "Unknown";
}

export function outcomeHint(outcome: string, cause: CauseLike): string {
  const label = trimLower(cause?.label);
  if (outcome === "failed") return "Run stopped before reaching a healthy completion path.";
  if (label.includes("recovered")) return "Recovered after a transient issue.";
  if (outcome === "degraded") return "Completed with elevated reliability risk.";
  if (containsAny(label, healthyWords)) return "No major issue detected.";
  if (outcome === "success") return "Completed successfully.";
  return "Outcome could not be determined.";
}

// Second sentence of the run impact: the first phase word the engine's
// free-text phase contains.
const phaseImpactSentences: ReadonlyArray<readonly [string, string]> = [
  ["tool", "External tools or APIs may have affected completeness, latency, or verification."],
  ["retrieve", "Evidence quality or retrieval coverage may have impacted grounding and source trustworthiness."],
  ["reason", "Reasoning quality may have influenced correctness even where later steps appeared to complete normally."],
  ["plan", "An early planning or policy decision influenced downstream behavior across the run."],
  ["output", "Final interpretation or response construction may have reduced answer trustworthiness."],
];
const generalImpactSentence =
  "System behavior may have been shaped by upstream execution conditions that are worth reviewing.";

function outcomeImpactSentence(outcome: string, label: string): string {
  switch (outcome) {
    case "failed":
      return "The run did not reach a reliable or complete outcome.";
    case "degraded":
      return "The run completed, but reliability or grounding was weakened.";
    case "success":
      return containsAny(label, recoveryWords)
        ? "The run completed, but relied on recovery from an upstream issue."
        : "The run completed without major reliability concerns.";
    default:
      return "The run outcome could not be fully validated from the available signals.";
  }
}

// Two sentences joined by one blank; each ends with its only full stop.
export function runImpactText(
  outcome: string | null | undefined,
  phase: string | null | undefined,
  label: string | null | undefined,
): string {
  const p = trimLower(phase);
  const row = phaseImpactSentences.find(([word]) => p.includes(word));
  const second = row ? row[1] : generalImpactSentence;
  return `${outcomeImpactSentence(trimLower(outcome), trimLower(label))} ${second}`;
}

export function impactLevel(outcome: string, cause: CauseLike): ImpactLevel {
  if (outcome === "failed") return "High";
  if (outcome === "degraded") return "Medium";
  const label = trimLower(cause?.label);
  if (containsAny(label, [...recoveryWords, "slow"])) return "Low";
  if (containsAny(label, healthyWords)) return "Minimal";
  const confidence = trimLower(cause?.confidence);
  if (confidence === "high" || confidence === "medium") return "Low";
  return "Minimal";
}

// ----------------------------------------------------------------- tones

const outcomeTones: Readonly<Record<string, Tone>> = {
  failed: "red",
  degraded: "amber",
  success: "emerald",
};

function toneOf(table: Readonly<Record<string, Tone>>, key: string, fallback: Tone): Tone {
  return Object.hasOwn(table, key) ? table[key] : fallback;
}

export function outcomeTone(outcome: string): Tone {
  return toneOf(outcomeTones, outcome, "slate");
}

// The outcome banner's frame and wash follow the chip's tone.
export const outcomeBannerTone = outcomeTone;

const runStatusTones: Readonly<Record<string, Tone>> = {
  failed: "red",
  success: "emerald",
  completed: "emerald",
  running: "amber",
};
const confidenceTones: Readonly<Record<string, Tone>> = { high: "emerald", medium: "amber", low: "slate" };
const impactTones: Readonly<Record<string, Tone>> = {
  high: "red",
  medium: "amber",
  low: "emerald",
  minimal: "emerald",
};

// Lower-cased, not trimmed.
export function runStatusTone(status: string | null | undefined): Tone {
  return toneOf(runStatusTones, (status ?? "").toLowerCase(), "slate");
}

export function confidenceTone(confidence: string | null | undefined): Tone {
  return toneOf(confidenceTones, trimLower(confidence), "slate-dark");
}

export function impactTone(level: string | null | undefined): Tone {
  return toneOf(impactTones, trimLower(level), "slate-dark");
}

// ------------------------------------------------------------------ texts

export function capitalizeFirst(text: string | null | undefined): string {
  if (!text) return "Unknown";
  return text.charAt(0).toUpperCase() + text.slice(1);
}

// "Slow retrieval bottleneck (Retrieve)" gives that label with the phase
// "Retrieve"; a note without trailing parentheses, or one that spans more
// than one line, is kept whole as the label; notes whose label is empty are
// dropped.
const lineBreak = /[\n\r\u2028\u2029]/;

export function parseSecondaryIssueNotes(
  recommendation: Pick<RecommendationView, "secondaryIssueNotes"> | null | undefined,
): SecondaryIssueView[] {
  const notes = recommendation?.secondaryIssueNotes ?? [];
  const issues: SecondaryIssueView[] = [];
  for (const note of notes) {
    const match = lineBreak.test(note) ? null : /^(.*?)\s*\((.*?)\)\s*$/.exec(note);
    const issue: SecondaryIssueView = match ? { label: match[1].trim(), phase: match[2].trim() } : { label: note };
    if (issue.label !== "") issues.push(issue);
  }
  return issues;
}
