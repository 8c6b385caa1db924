import { useCallback, useReducer } from "react";
import { initialWorkspace, moveWorkspace } from "../../model/workspace";
import type { SampleRecord } from "../../model/sampleRecords";
import { useRecentRuns } from "../../state/runs";
import { AnalyzeLogsView } from "../import/AnalyzeLogsView";
import { RunDetailView } from "../run-detail/RunDetailView";
import { RunsView } from "../runs/RunsView";
import { SampleRunsView } from "../sample-runs/SampleRunsView";
import { HubView } from "./HubView";

// The workspace below the banners: one view at a time, each created afresh
// when entered.
export function WorkspaceScreen() {
  const [state, move] = useReducer(moveWorkspace, initialWorkspace);
  const recentRuns = useRecentRuns(state.view === "hub");

  const toHub = useCallback(() => move({ kind: "show", view: "hub" }), []);
  const openFromRuns = useCallback(
    (runId: number, compareRunId?: number) => move({ kind: "open-run", runId, compareRunId, from: "runs" }),
    [],
  );
  const openCreated = useCallback((runId: number) => move({ kind: "open-run", runId, from: "analyze-logs" }), []);
  const openSample = useCallback((sample: SampleRecord) => move({ kind: "open-sample", sample }), []);
  const backFromRun = useCallback(() => move({ kind: "back-from-run" }), []);

  return (
    <main className="workspace" data-view={state.view}>
      {state.view === "hub" && (
        <HubView
          recentRuns={recentRuns}
          onAnalyzeLogs={() => move({ kind: "show", view: "analyze-logs" })}
          onRuns={() => move({ kind: "show", view: "runs" })}
          onSampleRuns={() => move({ kind: "show", view: "sample-runs" })}
          onOpenRun={(runId) => move({ kind: "open-run", runId, from: "runs" })}
        />
      )}
      {state.view === "runs" && <RunsView onBack={toHub} onOpenRun={openFromRuns} />}
      {state.view === "sample-runs" && <SampleRunsView onBack={toHub} onOpenSampleRun={openSample} />}
      {state.view === "analyze-logs" && <AnalyzeLogsView onBack={toHub} onOpenCreatedRun={openCreated} />}
      {state.view === "run-detail" && (
        <RunDetailView
          key={`${state.runId}-${state.compareRunId}-${state.sampleData?.run.id ?? ""}`}
          runId={state.sampleData ? null : state.runId}
          compareRunId={state.sampleData ? null : state.compareRunId}
          sampleData={state.sampleData}
          onBack={backFromRun}
        />
      )}
    </main>
  );
}
