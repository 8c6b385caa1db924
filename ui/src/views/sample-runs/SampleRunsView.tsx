import { Button, PageHeader } from "../../components";
import { buildSampleRecord, sampleCatalog, type SampleRecord } from "../../samples/sampleRuns";

export interface SampleRunsViewProps {
  onBack: () => void;
  onOpenSampleRun: (sample: SampleRecord) => void;
}

// The demo catalogue of built-in runs.
export function SampleRunsView({ onBack, onOpenSampleRun }: SampleRunsViewProps) {
  return (
    <div className="view">
      <PageHeader heading="Sample Runs" onBack={onBack} />
      <div className="stack">
        {sampleCatalog.map((entry) => (
          <Button key={entry.value} onClick={() => onOpenSampleRun(buildSampleRecord(entry.value))}>
            {entry.label}
          </Button>
        ))}
      </div>
    </div>
  );
}
