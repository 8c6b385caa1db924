// The default file name the JSON export proposes.

import type { RunRecord } from "./runView";

const maxNameUnits = 120;

// The start of `text` of at most `limit` UTF-16 code units that does not end
// inside a surrogate pair: half a pair is not text the file dialog takes.
function cutAtCharacter(text: string, limit: number): string {
  if (text.length <= limit) return text;
  const last = text.charCodeAt(limit - 1);
  const endsInsidePair = last >= 0xd800 && last <= 0xdbff;
  return text.slice(0, endsInsidePair ? limit - 1 : limit);
}

// Characters Windows refuses in a file name, and the control characters,
// become "_"; runs of white space become one "_"; the result keeps at most
// 120 UTF-16 code units, cut between characters.
export function sanitizeFileName(text: string): string {
  const cleaned = text
    // eslint-disable-next-line no-control-regex -- control characters are what this replaces
    .replace(/[<>:"/\\|?*\u0000-\u001F]/g, "_")
    .replace(/\s+/g, "_");
  return cutAtCharacter(cleaned, maxNameUnits);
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
    typeof run.title === "string" && run.title !== "" ? run.title : `run_${hasId(run.id) ? run.id : "unknown"}`;
  const versus = compareRun && hasId(compareRun.id) ? `_vs_${compareRun.id}` : "";
  return `${sanitizeFileName(base)}${versus}_report.json`;
}
