import { useCallback, useEffect, useRef, useState } from "react";
import { Button, Chip, Spinner, TabPanel, Tabs, type TabItem } from "../../components";
import { outcomeLabel, outcomeTone, capitalizeFirst, runStatusTone } from "../../model/outcome";
import type { RunDetailRecord, RunDetailState } from "../../model/runDetailState";
import type { RunRecord } from "../../model/runView";
import { hasImportDetails } from "../../model/importSupport";
import type { SampleRecord } from "../../model/sampleRecords";
import { stepCopyMark, useCopyMark } from "../../state/copyMark";
import { useRunDetail } from "../../state/runDetail";
import { ExportButton } from "../export/ExportButton";
import { FeedbackPanel, type TraceFormat } from "../feedback/FeedbackPanel";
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

export type TabKey = "summary" | "timeline" | "reasoning" | "execution" | "compare_summary" | "compare";

const singleTabs: readonly TabItem<TabKey>[] = [
  { key: "summary", label: "Summary" },
  { key: "timeline", label: "Phase Timeline" },
  { key: "reasoning", label: "Reasoning Graph" },
  { key: "execution", label: "Step Details" },
];
const compareTabs: readonly TabItem<TabKey>[] = [
  { key: "compare_summary", label: "Compare Summary" },
  { key: "compare", label: "Step Comparison" },
];

// Tabs of the other mode fall back to the first tab of this one.
function tabFor(tab: TabKey, comparing: boolean): TabKey {
  if (!comparing && (tab === "compare_summary" || tab === "compare")) return "summary";
  if (comparing && (tab === "summary" || tab === "timeline" || tab === "reasoning")) return "compare_summary";
  return tab;
}

function traceFormatOf(run: RunRecord | null): TraceFormat {
  const schema = run?.source_schema;
  return schema === "native" || schema === "otel" || schema === "openinference" ? schema : "unknown";
}

function numberOrNull(value: unknown): number | null {
  return typeof value === "number" ? value : null;
}

// One stored run, two compared runs, or a built-in sample.
export function RunDetailView({ runId, compareRunId, sampleData, onBack }: RunDetailViewProps) {
  const [stepFilter, setStepFilter] = useState("all");
  const detail = useRunDetail(
    { runId: sampleData ? null : runId, compareRunId: sampleData ? null : compareRunId, sampleData: sampleData as RunDetailRecord | null },
    stepFilter,
  );
  const [activeTab, setActiveTab] = useState<TabKey>(compareRunId !== null && !sampleData ? "compare_summary" : "summary");
  const [focusStepIndex, setFocusStepIndex] = useState<number | null>(null);
  const [focusedPhase, setFocusedPhase] = useState<string | null>(null);
  const [openSteps, setOpenSteps] = useState<Readonly<Record<string, boolean>>>({});
  const [fixOpen, setFixOpen] = useState(false);
  const [rawShown, setRawShown] = useState(false);
  const rawSection = useRef<HTMLElement>(null);
  const { copiedKey, copyToClipboard } = useCopyMark(stepCopyMark);

  // The raw JSON opens below the panels, mostly out of sight: bring it up.
  useEffect(() => {
    if (rawShown) rawSection.current?.scrollIntoView({ block: "start", behavior: "smooth" });
  }, [rawShown]);

  const toggleStep = useCallback((key: string) => setOpenSteps((open) => ({ ...open, [key]: !open[key] })), []);
  const openStep = useCallback(
    (key: string) => setOpenSteps((open) => (open[key] ? open : { ...open, [key]: true })),
    [],
  );
  const clearFocusStepIndex = useCallback(() => setFocusStepIndex(null), []);
  const clearFocusedPhase = useCallback(() => setFocusedPhase(null), []);

  if (detail.loading) {
    return (
      <div className="view run-detail" data-run-id={runId ?? undefined} data-compare-run-id={compareRunId ?? undefined}>
        <div className="row">
          <Button onClick={onBack}>Back</Button>
        </div>
        <Spinner label="Loading run detail..." />
      </div>
    );
  }
  const data = detail.data;
  if (!data || data.error !== undefined) {
    return (
      <div className="view run-detail" data-run-id={runId ?? undefined} data-compare-run-id={compareRunId ?? undefined}>
        <div className="row">
          <Button onClick={onBack}>Back</Button>
        </div>
        <p className="error-text" role="alert">
          {data?.error ?? "Run not found."}
        </p>
      </div>
    );
  }
  if (!data.run) {
    return (
      <div className="view run-detail" data-run-id={runId ?? undefined} data-compare-run-id={compareRunId ?? undefined}>
        <div className="row">
          <Button onClick={onBack}>Back</Button>
        </div>
        <p className="error-text" role="alert">
          Invalid API response: missing run data.
        </p>
      </div>
    );
  }

  const state = detail.state;
  const comparing = state.compareRun !== null;
  const tab = tabFor(activeTab, comparing);
  const view: ViewActions = {
    tab,
    focusStepIndex,
    focusedPhase,
    openSteps,
    fixOpen,
    copiedKey,
    copyToClipboard,
    toggleStep,
    openStep,
    setStepFilter,
    clearFocusStepIndex,
    clearFocusedPhase,
    toggleFix: () => setFixOpen((open) => !open),
    jumpToStep: (index) => {
      setFocusStepIndex(index);
      setFocusedPhase(null);
      setActiveTab("timeline");
    },
    focusStep: (index) => {
      setFocusStepIndex(index);
      setActiveTab("execution");
    },
  };

  return (
    <div className="view run-detail" data-run-id={runId ?? undefined} data-compare-run-id={compareRunId ?? undefined}>
      <RunHeader
        state={state}
        isSampleRun={detail.isSampleRun}
        onBack={onBack}
      />
      <div className="row run-actions">
        {!detail.isSampleRun && <Button onClick={detail.refresh}>Refresh</Button>}
        <ExportButton state={state} activeTab={tab} focusStepIndex={focusStepIndex} />
        <Button onClick={() => setRawShown((shown) => !shown)} aria-pressed={rawShown}>
          {rawShown ? "Hide Raw JSON" : "Show Raw JSON"}
        </Button>
        {!detail.isSampleRun && (
          <Button onClick={() => window.alert("Replay is currently unavailable in local-only mode.")}>Replay</Button>
        )}
      </div>
      <div className="run-tabs">
        <Tabs
          tabs={comparing ? compareTabs : singleTabs}
          active={tab}
          onChange={setActiveTab}
          label="Run detail"
          idBase="run-detail"
        />
      </div>
      <TabPanel idBase="run-detail" tabKey={tab}>
        <ActivePanel state={state} view={view} />
      </TabPanel>
      {rawShown && (
        <RawJsonSection ref={rawSection} data={state.data} compareData={comparing ? state.compareData : null} />
      )}
    </div>
  );
}

interface ViewActions {
  tab: TabKey;
  focusStepIndex: number | null;
  focusedPhase: string | null;
  openSteps: Readonly<Record<string, boolean>>;
  fixOpen: boolean;
  copiedKey: string | null;
  copyToClipboard: (key: string, text: string, label: string) => void;
  toggleStep: (key: string) => void;
  openStep: (key: string) => void;
  setStepFilter: (type: string) => void;
  clearFocusStepIndex: () => void;
  clearFocusedPhase: () => void;
  toggleFix: () => void;
  jumpToStep: (index: number) => void;
  focusStep: (index: number) => void;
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

function ActivePanel({ state, view }: { state: RunDetailState; view: ViewActions }) {
  const run = state.run as RunRecord;
  switch (view.tab) {
    case "summary":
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
            outcome={state.outcome}
            rootCause={state.rootCause}
            secondaryIssues={state.secondaryIssues}
            recommendations={state.recommendations}
            steps={state.steps}
            traceDuration={state.traceDuration}
            wallTimeMs={state.wallTimeMs}
            totalTokens={numberOrNull(run.total_tokens)}
            totalCost={numberOrNull(run.total_cost)}
            traceFormat={traceFormatOf(run)}
          />
        </div>
      );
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
