import { PageHeader } from "../../components";

export interface RunsViewProps {
  onBack: () => void;
  onOpenRun: (runId: number, compareRunId?: number) => void;
}

export function RunsView({ onBack }: RunsViewProps) {
  return (
    <div className="view">
      <PageHeader heading="Runs" line="Browse, search, filter, and compare runs." onBack={onBack} />
    </div>
  );
}
