// What the hub shows of stored runs.
import type { StoredRun } from "./types";

type Titled = Pick<StoredRun, "id" | "title">;

// A run's title, or "Run " and its id when it has none.
export function runTitleOrId(run: Titled): string {
  return typeof run.title === "string" && run.title !== "" ? run.title : `Run ${run.id}`;
}

function nonEmpty(text: string | null | undefined): text is string {
  return typeof text === "string" && text !== "";
}

// The line under a recent run's title.
export function recentRunLine(run: Pick<StoredRun, "summary" | "source_schema">): string {
  if (nonEmpty(run.summary)) return run.summary;
  if (nonEmpty(run.source_schema)) return run.source_schema;
  return "Saved run ready for review.";
}

export const recentRunCount = 3;

export function recentRuns(runs: readonly StoredRun[]): StoredRun[] {
  return runs.slice(0, recentRunCount);
}
