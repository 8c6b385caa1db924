// Writing a run's JSON report where the user chooses.
import { useCallback } from "react";
import { askSavePath, writeTextToFile } from "../api/plugins";
import { reportFileName } from "../model/fileName";
import { buildRunReport, runReportText, type ReportViewState } from "../model/report";
import type { RunDetailState } from "../model/runDetailState";

export function useExportReport() {
  return useCallback(async (state: RunDetailState, view: ReportViewState) => {
    try {
      const text = runReportText(buildRunReport(state, view));
      const path = await askSavePath({
        defaultPath: reportFileName(state.run ?? {}, state.compareRun),
        filters: [{ name: "JSON", extensions: ["json"] }],
      });
      if (path === null) return;
      await writeTextToFile(path, text);
      window.alert(`Exported JSON to:\n${path}`);
    } catch (reason) {
      console.error("Failed to export JSON:", reason);
      window.alert("Failed to export JSON.");
    }
  }, []);
}
