import { PageHeader } from "../../components";

export interface AnalyzeLogsViewProps {
  onBack: () => void;
  onOpenCreatedRun: (runId: number) => void;
}

export function AnalyzeLogsView({ onBack }: AnalyzeLogsViewProps) {
  return (
    <div className="view">
      <PageHeader heading="Analyze Logs" line="Paste logs or upload a log file to create a run." onBack={onBack} />
    </div>
  );
}
