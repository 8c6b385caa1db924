// A bare loader for the run-detail screen until its full view lands: the
// records, one diagnosis and, when comparing, one comparison.
import { useEffect, useMemo, useState } from "react";
import { analyzeCompare, analyzeRun } from "../api/analysis";
import { getRunDetail } from "../api/runs";
import { buildAnalyzeRequest, buildCompareRequest } from "../model/analysis";
import { deriveRunDetailState, type RunDetailRecord } from "../model/runDetailState";
import { defaultSlowThresholdMs } from "../model/steps";
import { toRunDetailView } from "../model/runView";
import type { RunComparison, RunDiagnosis } from "../model/types";

interface Loaded {
  data: RunDetailRecord | null;
  compareData: RunDetailRecord | null;
  analysis: RunDiagnosis | null;
  compareAnalysis: RunComparison | null;
}

export function useRunDetailPreview(runId: number | null, compareRunId: number | null, sample: RunDetailRecord | null) {
  const [loaded, setLoaded] = useState<Loaded | null>(null);
  useEffect(() => {
    let live = true;
    (async () => {
      const data: RunDetailRecord = sample
        ? sample
        : runId === null
          ? { error: "Run not found" }
          : toRunDetailView(await getRunDetail(runId));
      const compareData = compareRunId === null || sample ? null : toRunDetailView(await getRunDetail(compareRunId));
      const base = deriveRunDetailState({ data, compareData, analysis: null, compareAnalysis: null, stepFilter: "all" });
      const analysis =
        base.run && base.steps.length > 0
          ? await analyzeRun(buildAnalyzeRequest(base.run, base.steps, defaultSlowThresholdMs)).catch(() => null)
          : null;
      const compareAnalysis =
        base.run && base.compareRun && base.steps.length > 0 && base.compareSteps.length > 0
          ? await analyzeCompare(buildCompareRequest(base.run, base.steps, base.compareRun, base.compareSteps)).catch(() => null)
          : null;
      if (live) setLoaded({ data, compareData, analysis, compareAnalysis });
    })().catch((error) => {
      console.error("Failed to load run:", error);
      if (live) setLoaded({ data: { error: "Failed to load run" }, compareData: null, analysis: null, compareAnalysis: null });
    });
    return () => {
      live = false;
    };
  }, [runId, compareRunId, sample]);

  return useMemo(() => (loaded ? deriveRunDetailState({ ...loaded, stepFilter: "all" }) : null), [loaded]);
}
