import { describe, expect, it } from "vitest";
import { compareTabs, initialTab, singleTabs, tabFor, type TabKey } from "./runDetailTabs";

describe("run-detail tabs", () => {
  it.each([
    { compareRunId: null, isSample: false, tab: "summary" },
    { compareRunId: 7, isSample: false, tab: "compare_summary" },
    { compareRunId: 7, isSample: true, tab: "summary" },
  ])("opens on $tab with compared run $compareRunId (sample: $isSample)", ({ compareRunId, isSample, tab }) => {
    expect(initialTab(compareRunId, isSample)).toBe(tab);
  });

  // A chosen tab shows as itself in its own mode; in the other mode it falls
  // back to that mode's first tab, except the step details, which stay.
  it.each(singleTabs.concat(compareTabs).map((tab) => tab.key))("shows %s in either mode", (key: TabKey) => {
    const single = singleTabs.some((tab) => tab.key === key);
    expect(tabFor(key, false)).toBe(single ? key : "summary");
    expect(tabFor(key, true)).toBe(!single || key === "execution" ? key : "compare_summary");
  });
});
