import { Card, Chip, Spinner } from "../../../components";
import type { CompareDiagnosisView, RootCauseView } from "../../../model/analysis";
import type { CompareSummary } from "../../../model/compare";
import type { CompareRecommendation } from "../../../model/runDetailState";
import type { RunRecord } from "../../../model/runView";

export interface CompareSummaryPanelProps {
  // While the first `analyze_run` (`analyze_compare`) answer is on its way,
  // the blocks that follow it say so instead of showing their defaults.
  diagnosisPending: boolean;
  comparisonPending: boolean;
  compareDiagnosis: CompareDiagnosisView | null;
  compareRecommendations: CompareRecommendation | null;
  primaryRun: RunRecord;
  compareRun: RunRecord;
  primaryRootCause: RootCauseView | null;
  traceDuration: number;
  compareTraceDuration: number;
  wallTime: string;
  compareWallTime: string;
  compareSummary: CompareSummary;
}

export function CompareSummaryPanel(props: CompareSummaryPanelProps) {
  const { compareDiagnosis: diagnosis, compareSummary: counts } = props;
  const divergence = diagnosis?.divergenceStepIndex;
  const figures: ReadonlyArray<readonly [string, string, string]> = [
    ["Trace Duration", `${props.traceDuration} ms`, `${props.compareTraceDuration} ms`],
    ["Wall Time", props.wallTime, props.compareWallTime],
    ["Missing Steps", String(counts.missingCount), String(counts.missingCount)],
    ["Type Mismatches", String(counts.typeMismatchCount), String(counts.typeMismatchCount)],
    ["Status Mismatches", String(counts.statusMismatchCount), String(counts.statusMismatchCount)],
  ];
  return (
    <div className="stack compare-summary">
      <Card className="divergence-card" aria-label="Divergence">
        <span className="caption caps">Compare Summary</span>
        {props.comparisonPending ? (
          <Spinner label="Loading comparison..." />
        ) : (
          <>
            <h3>{diagnosis?.divergenceLabel ?? "What changed between the runs"}</h3>
            <p>
              {diagnosis?.explanation ??
                "Use the side-by-side step view below to see where the two runs started behaving differently."}
            </p>
          </>
        )}
        {typeof divergence === "number" && (
          <div className="row">
            <Chip tone="amber">{`First clear difference at step ${divergence}`}</Chip>
          </div>
        )}
      </Card>
      <div className="two-columns">
        <RootCauseCard
          caption="Primary run"
          pending={props.diagnosisPending}
          cause={props.primaryRootCause}
          run={props.primaryRun}
        />
        <RootCauseCard
          caption="Compared run"
          pending={props.comparisonPending}
          cause={diagnosis?.comparedRootCause ?? null}
          run={props.compareRun}
        />
      </div>
      <div className="figure-cards">
        {figures.map(([label, primary, compared]) => (
          <div className="figure-card compare-figure" key={label}>
            <span className="caption caps">{label}</span>
            <div className="compare-figure-columns">
              <div>
                <span className="faint">Primary</span>
                <span className="figure-value">{primary}</span>
              </div>
              <div>
                <span className="faint">Compared</span>
                <span className="figure-value">{compared}</span>
              </div>
            </div>
          </div>
        ))}
      </div>
      {props.compareRecommendations && <CompareRecommendationBlock recommendation={props.compareRecommendations} />}
    </div>
  );
}

function RootCauseCard({
  caption,
  pending,
  cause,
  run,
}: {
  caption: string;
  pending: boolean;
  cause: RootCauseView | null;
  run: RunRecord;
}) {
  const status = run.status && <Chip tone="slate">{run.status.toUpperCase()}</Chip>;
  if (pending) {
    return (
      <Card aria-label={caption}>
        <span className="caption caps">{caption}</span>
        {status && <div className="row">{status}</div>}
        <Spinner label="Loading diagnosis..." />
      </Card>
    );
  }
  return (
    <Card aria-label={caption}>
      <span className="caption caps">{caption}</span>
      <h3>{cause ? cause.label : "Healthy run"}</h3>
      <div className="row">
        {status}
        {cause?.phase && <Chip tone="sky">{cause.phase}</Chip>}
      </div>
      <p className="muted">{cause?.explanation ? cause.explanation : "No primary issue detected for this run."}</p>
    </Card>
  );
}

function CompareRecommendationBlock({ recommendation: r }: { recommendation: CompareRecommendation }) {
  const boxes: ReadonlyArray<readonly [string, readonly string[] | undefined]> = [
    ["Recommended actions", r.recommendedActions],
    ["What changed", "whatChanged" in r ? r.whatChanged : undefined],
    ["Instrument next", r.instrumentationTips],
  ];
  return (
    <Card aria-label="Compare Recommendation">
      <span className="caption caps">Compare Recommendation</span>
      <h3>{r.title}</h3>
      {r.severity && (
        <div className="row">
          <Chip tone="amber" strong>{`${r.severity} priority`}</Chip>
        </div>
      )}
      {r.summary && <p>{r.summary}</p>}
      <div className="three-columns">
        {boxes.map(([title, items]) => (
          <div className="fix-section" key={title}>
            <h4>{title}</h4>
            <ul>
              {(items ?? []).map((item, i) => (
                <li key={i}>{item}</li>
              ))}
            </ul>
          </div>
        ))}
      </div>
    </Card>
  );
}
