import { Card, Chip, Spinner } from "../../../components";
import type { RecommendationView, RootCauseView } from "../../../model/analysis";
import {
  confidenceTone,
  impactTone,
  outcomeBannerTone,
  outcomeHint,
  outcomeLabel,
  outcomeTone,
  runImpactText,
  type ImpactLevel,
  type RunOutcome,
  type SecondaryIssueView,
} from "../../../model/outcome";
import { impactSentences } from "../../../model/report";
import { summaryCostText, summaryTokensText } from "../../../model/summaryFigures";
import { toneClass } from "../../../components";

export interface RunSummaryPanelProps {
  // While the first diagnosis is on its way, the blocks that follow it say
  // so instead of showing a healthy run.
  diagnosisPending: boolean;
  outcome: RunOutcome;
  rootCause: RootCauseView | null;
  secondaryIssues: readonly SecondaryIssueView[];
  recommendations: RecommendationView | null;
  severityLevel: ImpactLevel;
  traceDuration: number;
  wallTime: string;
  totalTokens: unknown;
  totalCost: unknown;
  stepsCount: number;
  isSuggestedFixOpen: boolean;
  onToggleSuggestedFix: () => void;
  onJumpToStep: (stepIndex: number) => void;
}

export function RunSummaryPanel(props: RunSummaryPanelProps) {
  const { outcome, rootCause, diagnosisPending: pending } = props;
  return (
    <div className="stack summary-panel">
      <div className="figure-cards" role="list" aria-label="Run figures">
        <SummaryCard caption="Trace Duration" value={`${props.traceDuration} ms`} />
        <SummaryCard caption="Wall Time" value={props.wallTime} />
        <SummaryCard caption="Tokens" value={summaryTokensText(props.totalTokens)} />
        <SummaryCard caption="Cost" value={summaryCostText(props.totalCost)} />
        <SummaryCard caption="Steps" value={String(props.stepsCount)} />
      </div>
      {pending ? <PendingOutcomeBanner /> : <OutcomeBanner outcome={outcome} rootCause={rootCause} />}
      <div className="two-columns">
        {pending ? (
          <Card className="diagnosis-card" aria-label="Primary diagnosis">
            <span className="caption">Primary diagnosis</span>
            <Spinner label="Loading diagnosis..." />
          </Card>
        ) : (
          <PrimaryDiagnosisCard
            outcome={outcome}
            rootCause={rootCause}
            severityLevel={props.severityLevel}
            onJumpToStep={props.onJumpToStep}
          />
        )}
        <SecondaryIssuesCard pending={pending} secondaryIssues={props.secondaryIssues} />
      </div>
      <SuggestedFixPanel
        pending={pending}
        isOpen={props.isSuggestedFixOpen}
        recommendations={props.recommendations}
        onToggle={props.onToggleSuggestedFix}
      />
    </div>
  );
}

function SummaryCard({ caption, value }: { caption: string; value: string }) {
  return (
    <div className="figure-card" role="listitem">
      <span className="caption">{caption}</span>
      <span className="figure-value">{value}</span>
    </div>
  );
}

function OutcomeBanner({ outcome, rootCause }: { outcome: RunOutcome; rootCause: RootCauseView | null }) {
  return (
    <section className={`outcome-banner ${toneClass(outcomeBannerTone(outcome))}`} aria-label="Outcome">
      <div className="outcome-banner-main">
        <div className="row">
          <Chip tone={outcomeTone(outcome)}>{outcomeLabel(outcome)}</Chip>
          <span className="caption">Outcome</span>
        </div>
        <p>{outcomeHint(outcome, rootCause)}</p>
      </div>
      <div className="outcome-banner-phase">
        <span className="caption">Primary phase</span>
        <strong>{rootCause?.phase ?? "General"}</strong>
      </div>
    </section>
  );
}

function PendingOutcomeBanner() {
  return (
    <section className={`outcome-banner ${toneClass("slate")}`} aria-label="Outcome">
      <div className="outcome-banner-main">
        <span className="caption">Outcome</span>
        <Spinner label="Loading diagnosis..." />
      </div>
    </section>
  );
}

function PrimaryDiagnosisCard({
  outcome,
  rootCause,
  severityLevel,
  onJumpToStep,
}: {
  outcome: RunOutcome;
  rootCause: RootCauseView | null;
  severityLevel: ImpactLevel;
  onJumpToStep: (stepIndex: number) => void;
}) {
  const index = rootCause?.failedStepIndex;
  const impact = impactSentences(runImpactText(outcome, rootCause?.phase, rootCause?.label));
  return (
    <Card className="diagnosis-card" aria-label="Primary diagnosis">
      <span className="caption">Primary diagnosis</span>
      <h3>{rootCause?.label ? rootCause.label : "Healthy run"}</h3>
      <div className="row">
        {rootCause?.phase && <Chip tone="sky">{rootCause.phase}</Chip>}
        {rootCause?.confidence && (
          <Chip tone={confidenceTone(rootCause.confidence)}>{`${rootCause.confidence} confidence`}</Chip>
        )}
        <Chip tone={impactTone(severityLevel)}>{`${severityLevel} impact`}</Chip>
      </div>
      <p>{rootCause?.explanation ?? "No primary issue detected."}</p>
      <p className="related-step">
        <span className="muted">Related step:</span>{" "}
        {typeof index === "number" ? (
          <>
            <button type="button" className="link-button" onClick={() => onJumpToStep(index)}>
              {`#${index}`}
            </button>
            {rootCause?.failedStepLabel && <span>{` • ${rootCause.failedStepLabel}`}</span>}
          </>
        ) : (
          <span>—</span>
        )}
      </p>
      <div className="impact-box">
        <span className="caption">Run impact</span>
        {impact.map((sentence, i) => (
          <p key={i}>{sentence}</p>
        ))}
      </div>
    </Card>
  );
}

function SecondaryIssuesCard({
  pending,
  secondaryIssues,
}: {
  pending: boolean;
  secondaryIssues: readonly SecondaryIssueView[];
}) {
  return (
    <Card className="secondary-card" aria-label="Secondary issues">
      <div className="row">
        <span className="caption">Secondary issues</span>
        {!pending && <Chip tone="slate">{secondaryIssues.length}</Chip>}
      </div>
      {pending ? (
        <Spinner label="Loading..." />
      ) : secondaryIssues.length === 0 ? (
        <p className="muted">No secondary issues detected for this run.</p>
      ) : (
        <div className="stack">
          {secondaryIssues.map((issue, i) => (
            <div className="issue-box" key={i}>
              <strong>{issue.label}</strong>
              {(issue.phase || issue.confidence) && (
                <div className="row">
                  {issue.phase && <Chip tone="sky">{issue.phase}</Chip>}
                  {issue.confidence && <Chip tone={confidenceTone(issue.confidence)}>{issue.confidence}</Chip>}
                </div>
              )}
              {issue.explanation && <p className="muted">{issue.explanation}</p>}
            </div>
          ))}
        </div>
      )}
    </Card>
  );
}

const fixSections: ReadonlyArray<{
  title: string;
  items: (r: RecommendationView) => readonly string[];
  always?: boolean;
  code?: boolean;
}> = [
  { title: "Recommended actions", items: (r) => r.recommendedActions, always: true },
  { title: "What to instrument next", items: (r) => r.instrumentationTips },
  { title: "Guardrails", items: (r) => r.guardrails },
  { title: "Estimated impact", items: (r) => r.estimatedImpact },
  { title: "Test this fix", items: (r) => r.suggestedTestConfig, code: true },
];

function SuggestedFixPanel({
  pending,
  isOpen,
  recommendations,
  onToggle,
}: {
  pending: boolean;
  isOpen: boolean;
  recommendations: RecommendationView | null;
  onToggle: () => void;
}) {
  const r = pending ? null : recommendations;
  return (
    <section className="card suggested-fix">
      <button type="button" className="disclosure-head suggested-fix-head" aria-expanded={isOpen} onClick={onToggle}>
        <span className="suggested-fix-text">
          <h3>{r?.title ? r.title : "Suggested fix"}</h3>
          {pending ? (
            <span className="muted">Loading...</span>
          ) : (
            r?.summary && <span className="muted">{r.summary}</span>
          )}
        </span>
        {r?.severity && <Chip tone="amber">{`${r.severity} priority`}</Chip>}
        <span className="toggle-word">{isOpen ? "Hide" : "Show"}</span>
      </button>
      {isOpen && pending && <Spinner label="Loading..." />}
      {isOpen && !pending && (
        <div className="fix-sections">
          {fixSections.map((section) => {
            const items = r ? section.items(r) : [];
            if (!section.always && items.length === 0) return null;
            return (
              <div className="fix-section" key={section.title}>
                <h4>{section.title}</h4>
                <ul>
                  {items.map((item, i) => (
                    <li key={i}>{section.code ? <code>{item}</code> : item}</li>
                  ))}
                </ul>
              </div>
            );
          })}
        </div>
      )}
    </section>
  );
}
