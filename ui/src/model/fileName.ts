// The default file name the JSON export proposes.

import type { RunRecord } from "./runView";

// Characters Windows refuses in a file name, and the control characters,
// become "_"; runs of white space become one "_"; the result keeps at most
// 120 UTF-16 code units.
export function sanitizeFileName(text: string): string {
  return text
    // eslint-disable-next-line no-control-regex -- control characters are what this replaces
    .replace(/[<>:"/\\|?*\u0000-\u001F]/g, "_")
    .replace(/\s+/g, "_")
    .slice(0, 120);
}

function hasId(id: unknown): boolean {
  return id !== null && id !== undefined && id !== "" && id !== 0;
}

// The run's title (else "run_" and its id) cleaned, then "_vs_" and the
// compared run's id when comparing, then "_report.json".
export function reportFileName(
  run: Pick<RunRecord, "id" | "title">,
  compareRun?: Pick<RunRecord, "id"> | null,
): string {
  const base =
    typeof run.title === "string" && run.title !== ""
      ? run.title
      : `run_${hasId(run.id) ? run.id : "unknown"}`;
  const versus = compareRun && hasId(compareRun.id) ? `_vs_${compareRun.id}` : "";
  return `${sanitizeFileName(base)}${versus}_report.json`;
}
