import { describe, expect, it } from "vitest";
import {
  initialRunDetailView,
  runDetailViewReducer,
  type RunDetailViewAction,
  type RunDetailViewState,
} from "./runDetailView";

const opened: RunDetailViewState = {
  ...initialRunDetailView("reasoning"),
  focusStepIndex: 2,
  focusedPhase: "Tool",
  openSteps: { "primary-1": true, "primary-2": false },
};

describe("runDetailViewReducer", () => {
  it.each([
    {
      action: { kind: "jump-to-step", index: 5 },
      change: { focusStepIndex: 5, focusedPhase: null, activeTab: "timeline" },
    },
    { action: { kind: "focus-step", index: 5 }, change: { focusStepIndex: 5, activeTab: "execution" } },
    { action: { kind: "show-tab", tab: "summary" }, change: { activeTab: "summary" } },
    { action: { kind: "filter-steps", stepFilter: "tool" }, change: { stepFilter: "tool" } },
    { action: { kind: "clear-focus-step" }, change: { focusStepIndex: null } },
    { action: { kind: "clear-focused-phase" }, change: { focusedPhase: null } },
    { action: { kind: "toggle-fix" }, change: { fixOpen: true } },
    { action: { kind: "toggle-raw" }, change: { rawShown: true } },
    {
      action: { kind: "toggle-step", key: "primary-1" },
      change: { openSteps: { "primary-1": false, "primary-2": false } },
    },
    {
      action: { kind: "toggle-step", key: "primary-2" },
      change: { openSteps: { "primary-1": true, "primary-2": true } },
    },
    {
      action: { kind: "open-step", key: "primary-3" },
      change: { openSteps: { "primary-1": true, "primary-2": false, "primary-3": true } },
    },
  ] as { action: RunDetailViewAction; change: Partial<RunDetailViewState> }[])(
    "$action.kind changes only $change",
    ({ action, change }) => {
      expect(runDetailViewReducer(opened, action)).toEqual({ ...opened, ...change });
    },
  );

  // The view draws again only when something changed.
  it.each([
    { state: opened, action: { kind: "open-step", key: "primary-1" } },
    { state: opened, action: { kind: "show-tab", tab: "reasoning" } },
    { state: opened, action: { kind: "filter-steps", stepFilter: "all" } },
    { state: initialRunDetailView("summary"), action: { kind: "clear-focus-step" } },
    { state: initialRunDetailView("summary"), action: { kind: "clear-focused-phase" } },
  ] as { state: RunDetailViewState; action: RunDetailViewAction }[])(
    "keeps the state itself on $action.kind with nothing to change",
    ({ state, action }) => {
      expect(runDetailViewReducer(state, action)).toBe(state);
    },
  );
});
