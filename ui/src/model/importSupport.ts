// Label, tone and sentence describing how a run was imported.

import type { RunRecord } from "./runView";
import type { Tone } from "./tones";

export function supportLevelLabel(level: string | null | undefined): string {
  if (!level) return "Unknown";
  if (level === "best_effort") return "Best Effort";
  return level
    .split(/[_\s]+/)
    .map((piece) => piece.charAt(0).toUpperCase() + piece.slice(1))
    .join(" ");
}

function nonEmptyText(value: unknown): value is string {
  return typeof value === "string" && value !== "";
}

type ImportFields = Pick<RunRecord, "support_level" | "adapter_name" | "import_warnings">;

export function hasImportDetails(run: ImportFields | null | undefined): boolean {
  if (!run) return false;
  return (
    nonEmptyText(run.support_level) ||
    nonEmptyText(run.adapter_name) ||
    (Array.isArray(run.import_warnings) && run.import_warnings.length > 0)
  );
}

const supportLevelTones: Readonly<Record<string, Tone>> = {
  best_effort: "amber",
  partial: "sky",
  high: "emerald",
  native: "slate-light",
};

export function supportLevelTone(level: string | null | undefined): Tone {
  const key = (level ?? "").toLowerCase();
  return Object.hasOwn(supportLevelTones, key) ? supportLevelTones[key] : "slate";
}

export function supportLevelText(run: ImportFields | null | undefined): string {
  if (!run) return "";
  const adapter = nonEmptyText(run.adapter_name) ? run.adapter_name : "import adapter";
  switch ((run.support_level ?? "").toLowerCase()) {
    case "best_effort":
      return `Best-effort import using ${adapter}. Review raw JSON before trusting analysis.`;
    case "partial":
      return `Partially supported import using ${adapter}. Some provider-specific details may be flattened.`;
    case "native":
      return "Native schema import.";
    default:
      return `Imported using ${adapter}.`;
  }
}
