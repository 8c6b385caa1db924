import { useState } from "react";
import { PageHeader, Spinner, Tabs } from "../../components";
import { toTraceFormat } from "../../model/feedback";
import type { SampleRecord } from "../../samples/sampleRuns";
import { useRunDetailPreview } from "../../state/runDetailPreview";
import { ExportButton } from "../export/ExportButton";
import { FeedbackPanel } from "../feedback/FeedbackPanel";

export interface RunDetailViewProps {
  // The stored run to show, and the stored run compared with it; both null
  // while a sample is shown.
  runId: number | null;
  compareRunId: number | null;
  sampleData: SampleRecord | null;
  onBack: () => void;
}

function numberOrNull(value: unknown): number | null {
  return typeof value === "number" && Number.isFinite(value) ? value : null;
}

// One stored run, two compared runs, or a built-in sample.
export function RunDetailView({ runId, compareRunId, sampleData, onBack }: RunDetailViewProps) {
  const state = useRunDetailPreview(runId, compareRunId, sampleData);
  const comparing = compareRunId !== null && !sampleData;
  const [tab, setTab] = useState(comparing ? "compare_summary" : "summary");
  const run = state?.run ?? null;
  const tabs = comparing
    ? [{ key: "compare_summary", label: "Compare Summary" }]
    : [
        { key: "summary", label: "Summary" },
        { key: "timeline", label: "Phase Timeline" },
      ];
  return (
    <div className="view run-detail">
      <PageHeader heading={run?.title ?? "Run"} line="Run details" onBack={onBack} />
      {!state && <Spinner label="Loading run detail..." />}
      {state && !run && <p>{state.data?.error ?? "Run not found."}</p>}
      {state && run && (
        <div className="stack">
          <div className="row">
            <ExportButton state={state} activeTab={tab} focusStepIndex={null} />
          </div>
          <Tabs tabs={tabs} active={tab} onChange={setTab} label="Run detail" idBase="run-detail" />
          {tab === "summary" && (
            <FeedbackPanel
              runId={run.id ?? null}
              compareRunId={null}
              outcome={state.outcome}
              rootCause={state.rootCause}
              secondaryIssues={state.secondaryIssues}
              recommendations={state.recommendations}
              steps={state.steps}
              traceDuration={state.traceDuration}
              wallTimeMs={state.wallTimeMs}
              totalTokens={numberOrNull(run.total_tokens)}
              totalCost={numberOrNull(run.total_cost)}
              traceFormat={toTraceFormat(run.source_schema)}
            />
          )}
        </div>
      )}
    </div>
  );
}
