// The run-detail view's own state over its records: the chosen tab, the
// step filter, the focused step and phase, the open step cards, the open
// suggested fix, the raw JSON section and the copy mark. The view draws what
// `useRunDetailView` gives it and calls its actions.

import { useEffect, useMemo, useReducer, useRef, type RefObject } from "react";
import { runDetailStandIn, type RunDetailStandIn } from "../model/runDetailState";
import { compareTabs, initialTab, singleTabs, tabFor, type RunDetailTab, type TabKey } from "../model/runDetailTabs";
import type { SampleRecord } from "../model/sampleRecords";
import { stepCopyMark, useCopyMark, type CopyMark } from "./copyMark";
import { useRunDetail, type RunDetailHandle } from "./runDetail";

export interface RunDetailViewState {
  // The tab last chosen; `tabFor` gives the one that shows.
  activeTab: TabKey;
  // "all" or a step type.
  stepFilter: string;
  focusStepIndex: number | null;
  focusedPhase: string | null;
  // Step and pair cards by card key; a missing key is closed.
  openSteps: Readonly<Record<string, boolean>>;
  fixOpen: boolean;
  rawShown: boolean;
}

export function initialRunDetailView(activeTab: TabKey): RunDetailViewState {
  return {
    activeTab,
    stepFilter: "all",
    focusStepIndex: null,
    focusedPhase: null,
    openSteps: {},
    fixOpen: false,
    rawShown: false,
  };
}

export type RunDetailViewAction =
  | { kind: "show-tab"; tab: TabKey }
  | { kind: "filter-steps"; stepFilter: string }
  | { kind: "toggle-step"; key: string }
  | { kind: "open-step"; key: string }
  // From the summary: the step on the phase timeline, no phase focused.
  | { kind: "jump-to-step"; index: number }
  // From the reasoning graph: the step in the step details.
  | { kind: "focus-step"; index: number }
  | { kind: "clear-focus-step" }
  | { kind: "clear-focused-phase" }
  | { kind: "toggle-fix" }
  | { kind: "toggle-raw" };

// An action that changes nothing returns `state` itself, so the view is not
// drawn again.
export function runDetailViewReducer(state: RunDetailViewState, action: RunDetailViewAction): RunDetailViewState {
  switch (action.kind) {
    case "show-tab":
      return state.activeTab === action.tab ? state : { ...state, activeTab: action.tab };
    case "filter-steps":
      return state.stepFilter === action.stepFilter ? state : { ...state, stepFilter: action.stepFilter };
    case "toggle-step":
      return { ...state, openSteps: { ...state.openSteps, [action.key]: !state.openSteps[action.key] } };
    case "open-step":
      return state.openSteps[action.key] ? state : { ...state, openSteps: { ...state.openSteps, [action.key]: true } };
    case "jump-to-step":
      return { ...state, focusStepIndex: action.index, focusedPhase: null, activeTab: "timeline" };
    case "focus-step":
      return { ...state, focusStepIndex: action.index, activeTab: "execution" };
    case "clear-focus-step":
      return state.focusStepIndex === null ? state : { ...state, focusStepIndex: null };
    case "clear-focused-phase":
      return state.focusedPhase === null ? state : { ...state, focusedPhase: null };
    case "toggle-fix":
      return { ...state, fixOpen: !state.fixOpen };
    case "toggle-raw":
      return { ...state, rawShown: !state.rawShown };
  }
}

export interface RunDetailViewInputs {
  // The stored run to show, and the stored run compared with it; both are
  // passed over while a sample is shown.
  runId: number | null;
  compareRunId: number | null;
  sampleData: SampleRecord | null;
}

export interface RunDetailViewActions {
  showTab: (tab: TabKey) => void;
  setStepFilter: (stepFilter: string) => void;
  toggleStep: (key: string) => void;
  openStep: (key: string) => void;
  jumpToStep: (index: number) => void;
  focusStep: (index: number) => void;
  clearFocusStepIndex: () => void;
  clearFocusedPhase: () => void;
  toggleFix: () => void;
  toggleRaw: () => void;
}

export interface RunDetailViewHandle extends RunDetailViewState, RunDetailViewActions, CopyMark {
  detail: RunDetailHandle;
  // What shows in place of the run, or null when the run shows.
  standIn: RunDetailStandIn | null;
  comparing: boolean;
  // The tabs of this mode, and the one that shows.
  tabs: readonly RunDetailTab[];
  tab: TabKey;
  // The raw JSON section, brought into view when it opens.
  rawSection: RefObject<HTMLElement | null>;
}

// Every opening mounts the view afresh, so the inputs are read once.
export function useRunDetailView({ runId, compareRunId, sampleData }: RunDetailViewInputs): RunDetailViewHandle {
  const isSample = sampleData !== null;
  const [view, dispatch] = useReducer(runDetailViewReducer, initialTab(compareRunId, isSample), initialRunDetailView);
  const detail = useRunDetail(
    { runId: isSample ? null : runId, compareRunId: isSample ? null : compareRunId, sampleData },
    view.stepFilter,
  );
  const copyMark = useCopyMark(stepCopyMark);
  const rawSection = useRef<HTMLElement>(null);

  // The raw JSON opens below the panels, mostly out of sight: bring it up.
  useEffect(() => {
    if (view.rawShown) rawSection.current?.scrollIntoView({ block: "start", behavior: "smooth" });
  }, [view.rawShown]);

  const actions = useMemo<RunDetailViewActions>(
    () => ({
      showTab: (tab) => dispatch({ kind: "show-tab", tab }),
      setStepFilter: (stepFilter) => dispatch({ kind: "filter-steps", stepFilter }),
      toggleStep: (key) => dispatch({ kind: "toggle-step", key }),
      openStep: (key) => dispatch({ kind: "open-step", key }),
      jumpToStep: (index) => dispatch({ kind: "jump-to-step", index }),
      focusStep: (index) => dispatch({ kind: "focus-step", index }),
      clearFocusStepIndex: () => dispatch({ kind: "clear-focus-step" }),
      clearFocusedPhase: () => dispatch({ kind: "clear-focused-phase" }),
      toggleFix: () => dispatch({ kind: "toggle-fix" }),
      toggleRaw: () => dispatch({ kind: "toggle-raw" }),
    }),
    [],
  );

  const comparing = detail.state.compareRun !== null;
  return {
    ...view,
    ...actions,
    ...copyMark,
    detail,
    standIn: runDetailStandIn(detail.loading, detail.data),
    comparing,
    tabs: comparing ? compareTabs : singleTabs,
    tab: tabFor(view.activeTab, comparing),
    rawSection,
  };
}
