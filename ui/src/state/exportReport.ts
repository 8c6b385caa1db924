// Writing a run's JSON report where the user chooses.
import { useCallback } from "react";
import { askSavePath, writeTextToFile, type SaveDialogOptions } from "../api/plugins";
import { reportFileName } from "../model/fileName";
import { buildRunReport, runReportText, type ReportViewState } from "../model/report";
import type { RunDetailState } from "../model/runDetailState";

export interface ExportServices {
  askSavePath(options: SaveDialogOptions): Promise<string | null>;
  writeTextToFile(path: string, text: string): Promise<void>;
  alert(text: string): void;
  logError(text: string, error: unknown): void;
}

const desktopServices: ExportServices = {
  askSavePath,
  writeTextToFile: (path, text) => writeTextToFile(path, text),
  alert: (text) => window.alert(text),
  logError: (text, error) => console.error(text, error),
};

// Builds the report, asks where to put it and writes it there. A cancelled
// dialog ends the export silently; any failure is logged and alerted.
export async function exportRunReport(
  state: RunDetailState,
  view: ReportViewState,
  services: ExportServices = desktopServices,
): Promise<void> {
  try {
    const text = runReportText(buildRunReport(state, view));
    const path = await services.askSavePath({
      defaultPath: reportFileName(state.run ?? {}, state.compareRun),
      filters: [{ name: "JSON", extensions: ["json"] }],
    });
    if (path === null || path === undefined) return;
    await services.writeTextToFile(path, text);
    services.alert(`Exported JSON to:\n${path}`);
  } catch (reason) {
    services.logError("Failed to export JSON:", reason);
    services.alert("Failed to export JSON.");
  }
}

export function useExportReport() {
  return useCallback((state: RunDetailState, view: ReportViewState) => exportRunReport(state, view), []);
}
