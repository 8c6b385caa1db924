import { Card } from "../../components";
import type { RecommendationView, RootCauseView } from "../../model/analysis";
import type { RunOutcome, SecondaryIssueView } from "../../model/outcome";
import type { StepView } from "../../model/steps";

export type TraceFormat = "native" | "otel" | "openinference" | "unknown";

export interface FeedbackPanelProps {
  runId: number | string | null;
  compareRunId?: number | string | null;
  // Names the diagnosis engine in the stored feedback; the panel's own label
  // when absent.
  engineVersion?: string;
  outcome: RunOutcome;
  rootCause: RootCauseView | null;
  secondaryIssues: readonly SecondaryIssueView[];
  recommendations: RecommendationView | null;
  steps: readonly StepView[];
  traceDuration: number;
  wallTimeMs: number | null;
  totalTokens: number | null;
  totalCost: number | null;
  traceFormat: TraceFormat;
}

// Rating of the diagnosis shown for one run.
export function FeedbackPanel(props: FeedbackPanelProps) {
  return (
    <Card heading={<h3>Was this diagnosis helpful?</h3>} data-run-id={props.runId ?? undefined}>
      <p className="muted">Rate the diagnosis of this run.</p>
    </Card>
  );
}
