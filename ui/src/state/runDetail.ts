// The run-detail view's records and diagnoses: loading, polling while a run
// is "running", a fresh `analyze_run` (and `analyze_compare`) after every
// load with only the newest reply kept, and the derived models, computed
// once per change of what they depend on.

import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { analyzeCompare, analyzeRun } from "../api/analysis";
import { getRunDetail } from "../api/runs";
import { buildAnalyzeRequest, buildCompareRequest } from "../model/analysis";
import { deriveRunDetailState, viewSteps, type RunDetailRecord, type RunDetailState } from "../model/runDetailState";
import { toRunDetailView } from "../model/runView";
import { primeKeywordFacts } from "../model/reasoningGraph";
import { defaultSlowThresholdMs, type StepView } from "../model/steps";
import type { RunComparison, RunDiagnosis } from "../model/types";
import { initialSnapshot, LatestOnly, RunDetailLoader, type LoaderDeps, type LoaderSnapshot } from "./runDetailLoader";

export interface RunDetailInputs {
  runId: number | null;
  compareRunId: number | null;
  sampleData: RunDetailRecord | null;
}

export interface RunDetailHandle extends LoaderSnapshot {
  state: RunDetailState;
  refresh: () => void;
}

// A User Timing mark set when a run's records reach the page; the page
// benchmark times the first paint of the view from it.
export const runDetailReplyMark = "quorvel:get_run_detail-reply";

async function loadRecord(runId: number | string): Promise<RunDetailRecord> {
  const reply = await getRunDetail(runId as number);
  performance.mark(runDetailReplyMark);
  return toRunDetailView(reply);
}

const loaderDeps: LoaderDeps = {
  loadRecord,
  setInterval: (callback, ms) => window.setInterval(callback, ms),
  clearInterval: (handle) => window.clearInterval(handle as number),
  logError: (message, error) => console.error(message, error),
};

// The view is mounted afresh for every opening, so its inputs never change
// while it is open.
function useLoader({ runId, compareRunId, sampleData }: RunDetailInputs) {
  const [snapshot, setSnapshot] = useState(() => initialSnapshot({ runId, compareRunId, sampleData }));
  const loader = useRef<RunDetailLoader | null>(null);
  useEffect(() => {
    const current = new RunDetailLoader({ runId, compareRunId, sampleData }, loaderDeps);
    loader.current = current;
    current.subscribe(setSnapshot);
    void current.open();
    return () => current.close();
  }, [runId, compareRunId, sampleData]);
  const refresh = useCallback(() => void loader.current?.refresh(), []);
  return { snapshot, refresh };
}

// The reply of the newest `request`, started whenever `request` changes;
// null when there is nothing to ask (or the call failed). `pending` holds
// while there is a request and none has been answered yet: before that the
// view has no diagnosis to stand by, not even the absence of one.
function useNewestReply<T>(request: (() => Promise<T>) | null): { reply: T | null; pending: boolean } {
  const [answer, setAnswer] = useState<{ reply: T | null; answered: boolean }>({ reply: null, answered: false });
  const latest = useRef(new LatestOnly<T>());
  useEffect(() => {
    const runner = latest.current;
    const apply = (reply: T | null) => setAnswer({ reply, answered: runner.answered() });
    if (request === null) {
      runner.start(null, apply);
      return () => runner.cancel();
    }
    // Asked once the new records are on screen: writing out a large run's
    // request holds the page for a moment.
    let timer = 0;
    const frame = window.requestAnimationFrame(() => {
      timer = window.setTimeout(() => runner.start(request, apply), 0);
    });
    return () => {
      window.cancelAnimationFrame(frame);
      window.clearTimeout(timer);
      runner.cancel();
    };
  }, [request]);
  return { reply: answer.reply, pending: request !== null && !answer.answered };
}

// Reads the steps' keyword facts in small slices while the page is idle,
// so that the reasoning graph of a large run opens at once.
const primeSlice = 100;

function usePrimedGraph(steps: readonly StepView[]): void {
  useEffect(() => {
    let timer = 0;
    let next = 0;
    const slice = () => {
      next = primeKeywordFacts(steps, next, next + primeSlice);
      if (next < steps.length) timer = window.setTimeout(slice, 0);
    };
    // Started once the records are on screen.
    const frame = window.requestAnimationFrame(() => {
      timer = window.setTimeout(slice, 0);
    });
    return () => {
      window.cancelAnimationFrame(frame);
      window.clearTimeout(timer);
    };
  }, [steps]);
}

// Every opening mounts the view afresh, so the inputs are read once.
export function useRunDetail(inputs: RunDetailInputs, stepFilter: string): RunDetailHandle {
  const { snapshot, refresh } = useLoader(inputs);
  const { data, compareData } = snapshot;

  const steps = useMemo(() => viewSteps(data), [data]);
  const compareSteps = useMemo(() => viewSteps(compareData), [compareData]);
  const run = data?.run ?? null;
  const compareRun = compareData?.run ?? null;

  const diagnose = useMemo(
    () => (run && steps.length > 0 ? () => analyzeRun(buildAnalyzeRequest(run, steps, defaultSlowThresholdMs)) : null),
    [run, steps],
  );
  const compare = useMemo(
    () =>
      run && compareRun && steps.length > 0 && compareSteps.length > 0
        ? () => analyzeCompare(buildCompareRequest(run, steps, compareRun, compareSteps))
        : null,
    [run, steps, compareRun, compareSteps],
  );
  const { reply: analysis, pending: analysisPending } = useNewestReply<RunDiagnosis>(diagnose);
  usePrimedGraph(steps);
  const { reply: compareAnalysis, pending: compareAnalysisPending } = useNewestReply<RunComparison>(compare);

  const state = useMemo(
    () =>
      deriveRunDetailState({
        data,
        compareData,
        analysis,
        compareAnalysis,
        analysisPending,
        compareAnalysisPending,
        stepFilter,
        steps,
        compareSteps,
      }),
    [
      data,
      compareData,
      analysis,
      compareAnalysis,
      analysisPending,
      compareAnalysisPending,
      stepFilter,
      steps,
      compareSteps,
    ],
  );
  return { ...snapshot, state, refresh };
}
