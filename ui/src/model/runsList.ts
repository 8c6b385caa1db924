// Rules of the runs list: the row a stored run becomes, which rows the search
// and the status filter let through, and the pick of two runs to compare.
import { runTitleOrId } from "./hub";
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
  total_tokens: number | null;
  total_cost: number | null;
  wall_time_ms: number | null;
  started_at: string | null;
  ended_at: string | null;
}

function text(value: string | null | undefined): string | null {
  return typeof value === "string" && value !== "" ? value : null;
}

function number(value: number | null | undefined): number | null {
  return typeof value === "number" && Number.isFinite(value) ? value : null;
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
    total_tokens: number(run.total_tokens),
    total_cost: number(run.total_cost),
    wall_time_ms: number(run.wall_time_ms),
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

// The wall time: end minus start when both are known, else the stored wall
// time, else "-".
export function wallTimeText(row: Pick<RunListRow, "started_at" | "ended_at" | "wall_time_ms">): string {
  if (row.started_at && row.ended_at) {
    const ms = Date.parse(row.ended_at) - Date.parse(row.started_at);
    if (Number.isFinite(ms)) return `${ms} ms`;
  }
  return row.wall_time_ms === null ? "-" : `${row.wall_time_ms} ms`;
}

// Enough digits for per-call prices, without trailing zeros.
function costText(cost: number | null): string {
  return cost === null ? "-" : `$${Number(cost.toFixed(6))}`;
}

export function metricsLine(row: RunListRow): string {
  const tokens = row.total_tokens === null ? "-" : String(row.total_tokens);
  return `Tokens: ${tokens} | Cost: ${costText(row.total_cost)} | Wall Time: ${wallTimeText(row)}`;
}
