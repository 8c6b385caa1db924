import { PageHeader } from "../../components";
import type { SampleRecord } from "../../samples/sampleRuns";

export interface RunDetailViewProps {
  // The stored run to show, and the stored run compared with it; both null
  // while a sample is shown.
  runId: number | null;
  compareRunId: number | null;
  sampleData: SampleRecord | null;
  onBack: () => void;
}

// One stored run, two compared runs, or a built-in sample.
export function RunDetailView({ runId, compareRunId, sampleData, onBack }: RunDetailViewProps) {
  const heading = sampleData ? sampleData.run.title : compareRunId !== null ? `Run ${runId} vs ${compareRunId}` : `Run ${runId}`;
  return (
    <div className="view" data-run-id={runId ?? undefined} data-compare-run-id={compareRunId ?? undefined}>
      <PageHeader heading={heading} line="Run details" onBack={onBack} />
    </div>
  );
}
