import { Button } from "../../components";
import type { RunDetailState } from "../../model/runDetailState";
import { useExportReport } from "../../state/exportReport";

export interface ExportButtonProps {
  state: RunDetailState;
  activeTab: string;
  focusStepIndex: number | null;
  disabled?: boolean;
}

// "Export JSON": the open run's report, through the save dialog.
export function ExportButton({ state, activeTab, focusStepIndex, disabled }: ExportButtonProps) {
  const exportReport = useExportReport();
  return (
    <Button
      disabled={disabled}
      onClick={() => exportReport(state, { activeTab, focusStepIndex, exportedAt: new Date() })}
    >
      Export JSON
    </Button>
  );
}
