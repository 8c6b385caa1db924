// The run-detail view's tabs: four for one run, two for a comparison, and
// which of them shows.

export type TabKey = "summary" | "timeline" | "reasoning" | "execution" | "compare_summary" | "compare";

export interface RunDetailTab {
  key: TabKey;
  label: string;
}

export const singleTabs: readonly RunDetailTab[] = [
  { key: "summary", label: "Summary" },
  { key: "timeline", label: "Phase Timeline" },
  { key: "reasoning", label: "Reasoning Graph" },
  { key: "execution", label: "Step Details" },
];

export const compareTabs: readonly RunDetailTab[] = [
  { key: "compare_summary", label: "Compare Summary" },
  { key: "compare", label: "Step Comparison" },
];

// The first tab: the comparison's summary when a stored run is opened with
// another, else the run's summary.
export function initialTab(compareRunId: number | null, isSample: boolean): TabKey {
  return compareRunId !== null && !isSample ? "compare_summary" : "summary";
}

// The tab that shows for the chosen one: tabs of the other mode fall back to
// the first tab of this one.
export function tabFor(tab: TabKey, comparing: boolean): TabKey {
  if (!comparing && (tab === "compare_summary" || tab === "compare")) return "summary";
  if (comparing && (tab === "summary" || tab === "timeline" || tab === "reasoning")) return "compare_summary";
  return tab;
}
