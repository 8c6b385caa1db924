import { Button, CardButton, EmptyState } from "../../components";
import { recentRunLine, runTitleOrId } from "../../model/hub";
import type { StoredRun } from "../../model/types";

export interface HubViewProps {
  recentRuns: readonly StoredRun[];
  onAnalyzeLogs: () => void;
  onRuns: () => void;
  onSampleRuns: () => void;
  onOpenRun: (runId: number) => void;
}

interface Way {
  badge: string;
  title: string;
  text: string;
  closing: string;
  primary?: boolean;
  open: keyof Pick<HubViewProps, "onAnalyzeLogs" | "onRuns" | "onSampleRuns">;
}

const ways: readonly Way[] = [
  {
    badge: "01",
    title: "Analyze Logs",
    text: "Paste raw logs or upload a trace file to create a new run with timeline, diagnosis, and recommendations.",
    closing: "Start analysis",
    primary: true,
    open: "onAnalyzeLogs",
  },
  {
    badge: "02",
    title: "Runs",
    text: "Browse saved runs, search failures, filter results, and compare two traces side by side.",
    closing: "View saved runs",
    open: "onRuns",
  },
  {
    badge: "03",
    title: "Sample Runs",
    text: "Explore parse, timeout, retrieval, and loop examples before importing your own traces.",
    closing: "Explore examples",
    open: "onSampleRuns",
  },
];

export function HubView(props: HubViewProps) {
  const { recentRuns, onRuns, onOpenRun } = props;
  return (
    <div className="view hub">
      <header className="hub-header">
        <div className="caption">Agent workspace</div>
        <div className="hub-brand">
          <img src="/quorvel-logo.png" alt="" draggable={false} width={36} height={36} />
          <h1>Quorvel</h1>
        </div>
        <p className="muted hub-lead">
          Inspect sample traces, review saved runs, or analyze a new log to find failures, latency issues, and debugging
          clues.
        </p>
      </header>

      <div className="hub-ways">
        {ways.map((way) => (
          <CardButton
            key={way.badge}
            className={`hub-way${way.primary ? " hub-way-primary" : ""}`}
            onClick={props[way.open]}
          >
            <span className="hub-way-badge">{way.badge}</span>
            <span className="hub-way-title">{way.title}</span>
            <span className="hub-way-text">{way.text}</span>
            <span className="hub-way-closing">{way.closing} →</span>
          </CardButton>
        ))}
      </div>

      <section className="hub-recent" aria-labelledby="hub-recent-heading">
        <div className="hub-recent-head">
          <div>
            <h3 id="hub-recent-heading">Recent Runs</h3>
            <p className="muted">Continue from your latest imported traces.</p>
          </div>
          <Button size="sm" onClick={onRuns}>
            View all runs
          </Button>
        </div>
        {recentRuns.length > 0 ? (
          <div className="hub-recent-tiles">
            {recentRuns.map((run) => (
              <CardButton key={run.id} className="hub-tile" onClick={() => onOpenRun(run.id)}>
                <span className="hub-tile-title">{runTitleOrId(run)}</span>
                <span className="hub-tile-line">{recentRunLine(run)}</span>
              </CardButton>
            ))}
          </div>
        ) : (
          <EmptyState>
            No saved runs yet. Start with Analyze Logs or open Sample Runs to see how Quorvel works.
          </EmptyState>
        )}
      </section>
    </div>
  );
}
