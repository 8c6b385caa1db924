import type { ReactNode } from "react";
import { Button, Chip, Spinner, TabPanel, Tabs } from "../../components";
import { runFeedbackFacts } from "../../model/feedback";
import { outcomeLabel, outcomeTone, capitalizeFirst, runStatusTone } from "../../model/outcome";
import type { RunDetailState } from "../../model/runDetailState";
import type { RunRecord } from "../../model/runView";
import { hasImportDetails } from "../../model/importSupport";
import type { SampleRecord } from "../../model/sampleRecords";
import { useRunDetailView, type RunDetailViewHandle } from "../../state/runDetailView";
import { ExportButton } from "../export/ExportButton";
import { FeedbackPanel } from "../feedback/FeedbackPanel";
import { CompareSummaryPanel } from "./compare/CompareSummaryPanel";
import { StepComparisonPanel } from "./compare/StepComparisonPanel";
import { ImportDetailsPanel } from "./ImportDetailsPanel";
import { RawJsonSection } from "./RawJsonSection";
import { ReasoningGraphView } from "./reasoning/ReasoningGraphView";
import { StepDetailsView } from "./steps/StepDetailsView";
import { RunSummaryPanel } from "./summary/RunSummaryPanel";
import { PhaseTimelineTab } from "./timeline/PhaseTimelineTab";
import "./runDetail.css";

export interface RunDetailViewProps {
  // The stored run to show, and the stored run compared with it; both null
  // while a sample is shown.
  runId: number | null;
  compareRunId: number | null;
  sampleData: SampleRecord | null;
  onBack: () => void;
}

// The view's outer element, named by the runs it shows.
function Frame({
  runId,
  compareRunId,
  children,
}: {
  runId: number | null;
  compareRunId: number | null;
  children: ReactNode;
}) {
  return (
    <div className="view run-detail" data-run-id={runId ?? undefined} data-compare-run-id={compareRunId ?? undefined}>
      {children}
    </div>
  );
}

// One stored run, two compared runs, or a built-in sample.
export function RunDetailView({ runId, compareRunId, sampleData, onBack }: RunDetailViewProps) {
  const view = useRunDetailView({ runId, compareRunId, sampleData });
  const { detail, standIn, tab } = view;

  if (standIn) {
    return (
      <Frame runId={runId} compareRunId={compareRunId}>
        <div className="row">
          <Button onClick={onBack}>Back</Button>
        </div>
        {standIn.kind === "loading" ? (
          <Spinner label="Loading run detail..." />
        ) : (
          <p className="error-text" role="alert">
            {standIn.text}
          </p>
        )}
      </Frame>
    );
  }

  const state = detail.state;
  return (
    <Frame runId={runId} compareRunId={compareRunId}>
      <RunHeader state={state} isSampleRun={detail.isSampleRun} onBack={onBack} />
      <div className="row run-actions">
        {!detail.isSampleRun && <Button onClick={detail.refresh}>Refresh</Button>}
        <ExportButton state={state} activeTab={tab} focusStepIndex={view.focusStepIndex} />
        <Button onClick={view.toggleRaw} aria-pressed={view.rawShown}>
          {view.rawShown ? "Hide Raw JSON" : "Show Raw JSON"}
        </Button>
        {!detail.isSampleRun && (
          <Button onClick={() => window.alert("Replay is currently unavailable in local-only mode.")}>Replay</Button>
        )}
      </div>
      <div className="run-tabs">
        <Tabs tabs={view.tabs} active={tab} onChange={view.showTab} label="Run detail" idBase="run-detail" />
      </div>
      <TabPanel idBase="run-detail" tabKey={tab}>
        <ActivePanel state={state} view={view} />
      </TabPanel>
      {view.rawShown && (
        <RawJsonSection
          ref={view.rawSection}
          data={state.data}
          compareData={view.comparing ? state.compareData : null}
        />
      )}
    </Frame>
  );
}

function RunHeader({
  state,
  isSampleRun,
  onBack,
}: {
  state: RunDetailState;
  isSampleRun: boolean;
  onBack: () => void;
}) {
  const run = state.run as RunRecord;
  const compareRun = state.compareRun;
  const titleOf = (r: RunRecord) => (r.title ? r.title : `Run #${r.id}`);
  return (
    <header className="stack run-header">
      <div className="row">
        <Button onClick={onBack}>Back</Button>
        {!compareRun && (
          <>
            <Chip tone={runStatusTone(run.status)}>{`Status: ${capitalizeFirst(run.status)}`}</Chip>
            {state.diagnosisPending ? (
              <Chip tone="slate">Outcome: Loading...</Chip>
            ) : (
              <Chip tone={outcomeTone(state.outcome)}>{`Outcome: ${outcomeLabel(state.outcome)}`}</Chip>
            )}
          </>
        )}
        <Chip tone="slate">{`Run #${run.id}`}</Chip>
        {compareRun && <Chip tone="violet">{`Comparing with Run #${compareRun.id}`}</Chip>}
        {isSampleRun && <Chip tone="sky">Demo run</Chip>}
      </div>
      {compareRun ? (
        <>
          <h2>Compare Runs</h2>
          <div className="two-columns">
            {[
              ["Primary run", run],
              ["Compared run", compareRun],
            ].map(([caption, r]) => (
              <div className="run-box" key={caption as string}>
                <span className="caption">{caption as string}</span>
                <strong>{titleOf(r as RunRecord)}</strong>
                <span className="muted">{`Run #${(r as RunRecord).id}`}</span>
              </div>
            ))}
          </div>
          {run.task_input && <p className="muted">{run.task_input}</p>}
        </>
      ) : (
        <>
          <h2 className="run-title">{run.title}</h2>
          {run.task_input && <p className="muted">{run.task_input}</p>}
        </>
      )}
      {hasImportDetails(run) ? (
        <ImportDetailsPanel run={run} />
      ) : (
        run.diagnostic_summary && <p>{run.diagnostic_summary}</p>
      )}
      {run.failure_reason && <p className="error-line">{`Failure reason: ${run.failure_reason}`}</p>}
    </header>
  );
}

function ActivePanel({ state, view }: { state: RunDetailState; view: RunDetailViewHandle }) {
  const run = state.run as RunRecord;
  switch (view.tab) {
    case "summary": {
      const facts = runFeedbackFacts(run);
      return (
        <div className="stack">
          <RunSummaryPanel
            diagnosisPending={state.diagnosisPending}
            outcome={state.outcome}
            rootCause={state.rootCause}
            secondaryIssues={state.secondaryIssues}
            recommendations={state.recommendations}
            severityLevel={state.severityLevel}
            traceDuration={state.traceDuration}
            wallTime={state.wallTimeText}
            totalTokens={run.total_tokens}
            totalCost={run.total_cost}
            stepsCount={state.steps.length}
            isSuggestedFixOpen={view.fixOpen}
            onToggleSuggestedFix={view.toggleFix}
            onJumpToStep={view.jumpToStep}
          />
          <FeedbackPanel
            runId={run.id ?? null}
            compareRunId={null}
            diagnosisPending={state.diagnosisPending}
            outcome={state.outcome}
            rootCause={state.rootCause}
            secondaryIssues={state.secondaryIssues}
            recommendations={state.recommendations}
            steps={state.steps}
            traceDuration={state.traceDuration}
            wallTimeMs={state.wallTimeMs}
            totalTokens={facts.totalTokens}
            totalCost={facts.totalCost}
            traceFormat={facts.traceFormat}
          />
        </div>
      );
    }
    case "timeline":
      return (
        <PhaseTimelineTab
          steps={state.steps}
          compareSteps={state.compareSteps}
          focusedPhase={view.focusedPhase}
          clearFocusedPhase={view.clearFocusedPhase}
          focusStepIndex={view.focusStepIndex}
          clearFocusStepIndex={view.clearFocusStepIndex}
        />
      );
    case "reasoning":
      return (
        <ReasoningGraphView
          steps={state.steps}
          rootCause={state.rootCause}
          secondaryIssues={state.secondaryIssues}
          outcome={state.outcome}
          onFocusStep={view.focusStep}
        />
      );
    case "execution":
      return (
        <StepDetailsView
          title="Execution Timeline"
          availableStepTypes={state.availableStepTypes}
          stepFilter={state.stepFilter}
          setStepFilter={view.setStepFilter}
          filteredSteps={state.filteredSteps}
          traceDuration={state.traceDuration}
          slowThreshold={state.slowThreshold}
          openSteps={view.openSteps}
          toggleStep={view.toggleStep}
          openStep={view.openStep}
          copiedKey={view.copiedKey}
          copyToClipboard={view.copyToClipboard}
          focusStepIndex={view.focusStepIndex}
          clearFocusStepIndex={view.clearFocusStepIndex}
          stepKeyPrefix="primary"
        />
      );
    case "compare_summary":
      return (
        <CompareSummaryPanel
          diagnosisPending={state.diagnosisPending}
          comparisonPending={state.comparisonPending}
          compareDiagnosis={state.compareDiagnosis}
          compareRecommendations={state.compareRecommendations}
          compareRun={state.compareRun as RunRecord}
          compareSummary={state.compareSummary}
          compareTraceDuration={state.compareTraceDuration}
          compareWallTime={state.compareWallTimeText}
          primaryRootCause={state.rootCause}
          primaryRun={run}
          traceDuration={state.traceDuration}
          wallTime={state.wallTimeText}
        />
      );
    case "compare":
      return (
        <StepComparisonPanel
          compareDiagnosis={state.compareDiagnosis}
          pairedSteps={state.pairedSteps}
          slowThreshold={state.slowThreshold}
          autoFocusStepIndex={view.focusStepIndex ?? state.divergenceStepIndex}
          openSteps={view.openSteps}
          toggleStep={view.toggleStep}
          openStep={view.openStep}
          copiedKey={view.copiedKey}
          copyToClipboard={view.copyToClipboard}
        />
      );
  }
}
