// The page's calls to the diagnosis engine. Each resolves with the command's
// reply and rejects with its error text unchanged.
import { invokeCommand } from "../bridge/invoke";
import type { AnalyzeCompareRequest, AnalyzeRunRequest, RunComparison, RunDiagnosis } from "../model/types";

export function analyzeRun(request: AnalyzeRunRequest): Promise<RunDiagnosis> {
  return invokeCommand<RunDiagnosis>("analyze_run", { request });
}

export function analyzeCompare(request: AnalyzeCompareRequest): Promise<RunComparison> {
  return invokeCommand<RunComparison>("analyze_compare", { request });
}
