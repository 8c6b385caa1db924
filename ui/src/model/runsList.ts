// Rules of the runs list: the row a stored run becomes, which rows the search
// and the status filter let through, and the pick of two runs to compare.
import { runTitleOrId } from "./hub";
import { runTotalCost, runTotalTokens } from "./runView";
import { summaryCostText, summaryTokensText } from "./summaryFigures";
import type { Tone } from "./tones";
import type { StoredRun } from "./types";

export type StatusFilter = "all" | "completed" | "failed" | "running";
export const statusFilters: readonly { value: StatusFilter; label: string }[] = [
  { value: "all", label: "All" },
  { value: "completed", label: "Completed" },
  { value: "failed", label: "Failed" },
  { value: "running", label: "Running" },
];

export interface RunListRow {
  id: number;
  title: string;
  status: string;
  diagnostic_summary: string | null;
  support_level: string | null;
  adapter_name: string | null;
  source_schema: string | null;
  total_tokens: number;
  total_cost: number;
  started_at: string | null;
  ended_at: string | null;
}

function text(value: string | null | undefined): string | null {
  return typeof value === "string" && value !== "" ? value : null;
}

export function toRunListRow(run: StoredRun): RunListRow {
  return {
    id: run.id,
    title: runTitleOrId(run),
    status: text(run.status) ?? "completed",
    diagnostic_summary: text(run.summary),
    support_level: run.support_level ?? null,
    adapter_name: run.adapter_name ?? null,
    source_schema: run.source_schema ?? null,
    // Tokens and cost as the run detail derives them from the stored run, so
    // that the list and the Summary read alike. `list_runs` loads no steps:
    // a run whose only token counts lie in its steps reads 0 tokens here,
    // while its Summary adds up the steps.
    total_tokens: runTotalTokens(run, []),
    total_cost: runTotalCost(run),
    started_at: text(run.started_at),
    ended_at: text(run.ended_at),
  };
}

// Rows matching the search (title, status or summary, any case) and passing
// the filter (exact status), highest id first.
export function visibleRuns(rows: readonly RunListRow[], search: string, filter: StatusFilter): RunListRow[] {
  const q = search.toLowerCase().trim();
  return rows
    .filter((row) => {
      const matches =
        q === "" ||
        row.title.toLowerCase().includes(q) ||
        row.status.toLowerCase().includes(q) ||
        (row.diagnostic_summary !== null && row.diagnostic_summary.toLowerCase().includes(q));
      return matches && (filter === "all" || row.status === filter);
    })
    .sort((a, b) => b.id - a.id);
}

// At most two ids in the order picked; a third pick drops the oldest.
export function toggleCompareSelection(selected: readonly number[], id: number): number[] {
  if (selected.includes(id)) return selected.filter((other) => other !== id);
  if (selected.length >= 2) return [selected[1], id];
  return [...selected, id];
}

export function selectionLine(selected: readonly number[]): string {
  return `Selected for compare: ${selected.join(" vs ")}`;
}

export function runStatusPillTone(status: string): Tone {
  switch (status) {
    case "failed":
      return "red";
    case "completed":
      return "green";
    case "running":
      return "yellow";
    default:
      return "grey";
  }
}

// The wall time: end minus start when both are known, else "-".
export function wallTimeText(row: Pick<RunListRow, "started_at" | "ended_at">): string {
  if (row.started_at && row.ended_at) {
    const ms = Date.parse(row.ended_at) - Date.parse(row.started_at);
    if (Number.isFinite(ms)) return `${ms} ms`;
  }
  return "-";
}

// The figures are the Summary cards' (Tokens and Cost); the line writes the
// "$" itself, so the cost figure is the Cost card's text without its "$": a
// cost below a millionth of a dollar reads "Cost: $<0.000001".
export function metricsLine(row: RunListRow): string {
  const cost = summaryCostText(row.total_cost).replace("$", "");
  return `Tokens: ${summaryTokensText(row.total_tokens)} | Cost: $${cost} | Wall Time: ${wallTimeText(row)}`;
}
