// Where the workspace is (which view, which run or sample is open, where
// "Back" from an open run leads), and how each way of moving changes it.
import type { SampleRecord } from "./sampleRecords";

export type ViewKey = "hub" | "runs" | "sample-runs" | "analyze-logs" | "run-detail";

export interface WorkspaceState {
  view: ViewKey;
  runId: number | null;
  compareRunId: number | null;
  sampleData: SampleRecord | null;
  backView: ViewKey;
}

export const initialWorkspace: WorkspaceState = {
  view: "hub",
  runId: null,
  compareRunId: null,
  sampleData: null,
  backView: "runs",
};

export type WorkspaceMove =
  | { kind: "show"; view: "runs" | "sample-runs" | "analyze-logs" | "hub" }
  | { kind: "open-run"; runId: number; compareRunId?: number | null; from: "runs" | "analyze-logs" }
  | { kind: "open-sample"; sample: SampleRecord }
  | { kind: "back-from-run" };

export function moveWorkspace(state: WorkspaceState, move: WorkspaceMove): WorkspaceState {
  switch (move.kind) {
    case "show":
      return { ...state, view: move.view };
    case "open-run":
      return {
        view: "run-detail",
        sampleData: null,
        runId: move.runId,
        compareRunId: move.compareRunId ?? null,
        backView: move.from,
      };
    case "open-sample": {
      const id = move.sample.run.id;
      return {
        view: "run-detail",
        sampleData: move.sample,
        runId: typeof id === "number" ? id : null,
        compareRunId: null,
        backView: "sample-runs",
      };
    }
    case "back-from-run":
      return { ...state, view: state.backView };
  }
}
