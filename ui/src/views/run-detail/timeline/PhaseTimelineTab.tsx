import { useMemo, useRef, useState } from "react";
import { Button, Chip, VirtualList, toneClass, type VirtualListHandle } from "../../../components";
import {
  blockHoverText,
  blockLabel,
  blockTone,
  countText,
  durationText,
  mergePhaseSegments,
  parseThresholdInput,
  stepRowChip,
  visibleBlocks,
} from "../../../model/phaseBar";
import {
  defaultSlowThresholdMs,
  normalizeStepType,
  sortStepsByIndex,
  toNonNegativeNumber,
  type StepView,
} from "../../../model/steps";
import {
  buildPhaseTimeline,
  buildTimelineSegments,
  phaseTone,
  type PhaseSummary,
  type TimelineSegment,
} from "../../../model/timeline";
import { useDelayedAction, useOpenWhenClosed } from "../../../state/stepFocus";

export interface PhaseTimelineTabProps {
  steps: readonly StepView[];
  compareSteps: readonly StepView[];
  focusedPhase: string | null;
  clearFocusedPhase: () => void;
  focusStepIndex: number | null;
  clearFocusStepIndex: () => void;
}

const statusChip = {
  failed: { text: "Failed", tone: "red" },
  slow: { text: "Slow", tone: "amber" },
  success: { text: "Success", tone: "emerald" },
} as const;

// One line of the detailed list: a phase's heading or one of its steps.
type DetailRow =
  | { kind: "phase"; summary: PhaseSummary }
  | { kind: "step"; summary: PhaseSummary; step: StepView; segment: TimelineSegment | undefined };

function spanText(summary: PhaseSummary): string {
  return `${countText(summary.stepCount, "step")} · ${durationText(summary.startMs)} → ${durationText(summary.endMs)}`;
}

export function PhaseTimelineTab({ steps, focusStepIndex, clearFocusStepIndex }: PhaseTimelineTabProps) {
  const [threshold, setThreshold] = useState(defaultSlowThresholdMs);
  const [fieldText, setFieldText] = useState(String(defaultSlowThresholdMs));
  const [detailsOpen, setDetailsOpen] = useState(true);
  const list = useRef<VirtualListHandle>(null);

  const segments = useMemo(() => buildTimelineSegments(steps, threshold), [steps, threshold]);
  const timeline = useMemo(() => buildPhaseTimeline(steps, threshold), [steps, threshold]);
  const blocks = useMemo(() => visibleBlocks(mergePhaseSegments(segments.segments)), [segments]);
  const rows = useMemo(() => {
    // The segments follow the steps sorted by index, one to one.
    const sorted = sortStepsByIndex<StepView>(steps);
    const segmentOf = new Map(sorted.map((step, i) => [step, segments.segments[i]] as const));
    const out: DetailRow[] = [];
    for (const summary of timeline.phases) {
      out.push({ kind: "phase", summary });
      for (const step of summary.steps) out.push({ kind: "step", summary, step, segment: segmentOf.get(step) });
    }
    return out;
  }, [segments, timeline, steps]);

  const focusedRow =
    typeof focusStepIndex === "number"
      ? rows.findIndex((row) => row.kind === "step" && row.step.step_index === focusStepIndex)
      : -1;
  useOpenWhenClosed(typeof focusStepIndex === "number" && !detailsOpen ? "details" : null, () => setDetailsOpen(true));
  const scrollTrigger = useMemo(
    () => (typeof focusStepIndex === "number" ? { focusStepIndex, detailsOpen } : null),
    [focusStepIndex, detailsOpen],
  );
  useDelayedAction(scrollTrigger, 120, () => {
    if (focusedRow >= 0) list.current?.scrollToIndex(focusedRow);
  });

  const onThreshold = (text: string) => {
    setFieldText(text);
    const value = parseThresholdInput(text);
    if (value !== null) setThreshold(value);
  };

  return (
    <div className="stack phase-timeline">
      <div className="threshold-bar card">
        <span className="caption">Latency</span>
        <label className="row">
          <span>Threshold (ms)</span>
          <input
            type="number"
            className="number-field"
            value={fieldText}
            onChange={(event) => onThreshold(event.target.value)}
          />
        </label>
        <span className="muted">{`Default: ${defaultSlowThresholdMs} ms`}</span>
        <Button size="sm" onClick={() => onThreshold(String(defaultSlowThresholdMs))}>
          Reset
        </Button>
      </div>

      <div className="row">
        <h3>Timeline overview</h3>
        <span className="muted">{`${countText(steps.length, "step")} · Total timeline ${durationText(timeline.totalDuration)}`}</span>
        <span className="spacer" />
        <Chip tone="emerald">Success</Chip>
        <Chip tone="amber">Over threshold</Chip>
        <Chip tone="red">Failed</Chip>
      </div>

      {typeof focusStepIndex === "number" && (
        <div className="focus-note">
          <strong>{`Focused step: #${focusStepIndex}`}</strong>
          <span className="muted">Jumped from the summary diagnosis to the matching timeline step.</span>
          <Button size="sm" onClick={clearFocusStepIndex}>
            Clear focus
          </Button>
        </div>
      )}

      <section className="stack-tight">
        <span className="caption">Phase timeline</span>
        <div className="phase-bar" role="img" aria-label="Phase timeline">
          {blocks.map(({ block, left, width }, i) => {
            return (
              <div
                key={i}
                className={`phase-block ${toneClass(blockTone(block, threshold))}`}
                style={{ left: `${left}%`, width: `${width}%` }}
                title={blockHoverText(block)}
              >
                <span>{blockLabel(block)}</span>
              </div>
            );
          })}
        </div>
      </section>

      <section className="stack-tight">
        <span className="caption">Phase summary</span>
        <div className="phase-cards">
          {timeline.phases.map((summary) => (
            <div key={summary.phase} className={`phase-card ${toneClass(phaseTone(summary.status))}`}>
              <div className="row">
                <strong>{summary.phase}</strong>
                <span className="spacer" />
                <Chip tone={statusChip[summary.status].tone}>{statusChip[summary.status].text}</Chip>
              </div>
              <span className="figure-value">{durationText(summary.durationMs)}</span>
              <span className="muted">{spanText(summary)}</span>
              <span className="faint">{`${summary.successCount} ok · ${summary.failedCount} failed · ${summary.slowCount} over threshold`}</span>
            </div>
          ))}
        </div>
      </section>

      <section className="stack-tight">
        <div className="row">
          <div>
            <h3>Detailed timeline</h3>
            <p className="muted">Step order and timing breakdown across the run.</p>
          </div>
          <span className="spacer" />
          <Button size="sm" onClick={() => setDetailsOpen((open) => !open)}>
            {detailsOpen ? "Collapse Details" : "Expand Details"}
          </Button>
        </div>
        {detailsOpen && (
          <VirtualList
            handleRef={list}
            className="long-list"
            label="Detailed timeline"
            items={rows}
            itemKey={(row, i) => (row.kind === "phase" ? `phase-${row.summary.phase}` : `step-${i}`)}
            rowHeight={40}
            measure
            renderItem={(row, i) =>
              row.kind === "phase" ? (
                <PhaseHeading summary={row.summary} />
              ) : (
                <TimelineStepRow row={row} threshold={threshold} focused={i === focusedRow} />
              )
            }
          />
        )}
      </section>
    </div>
  );
}

function PhaseHeading({ summary }: { summary: PhaseSummary }) {
  const chip = statusChip[summary.status];
  return (
    <div className={`timeline-phase-head ${toneClass(phaseTone(summary.status))}`}>
      <strong>{`${summary.phase} ${chip.text}`}</strong>
      <span className="muted">{`${spanText(summary)} · ${durationText(summary.durationMs)}`}</span>
      <span className="spacer" />
      <Chip tone={chip.tone}>{chip.text}</Chip>
    </div>
  );
}

function TimelineStepRow({
  row,
  threshold,
  focused,
}: {
  row: Extract<DetailRow, { kind: "step" }>;
  threshold: number;
  focused: boolean;
}) {
  const { step, segment, summary } = row;
  const duration = toNonNegativeNumber(step.duration_ms);
  const chip = stepRowChip(step.status, duration, threshold);
  const name = step.display_name || step.summary || normalizeStepType(step.step_type);
  return (
    <div
      className={`timeline-step ${toneClass(phaseTone(summary.status))}${focused ? " timeline-step-focused" : ""}`}
      data-step-index={String(step.step_index)}
    >
      <span className="mono">{`Step ${step.step_index}`}</span>
      <span className="timeline-step-name">{name}</span>
      <Chip tone={chip.tone} strong>
        {chip.label}
      </Chip>
      <span className="muted">{summary.phase}</span>
      <span className="faint">•</span>
      <span className="mono muted">{`${durationText(segment?.startMs ?? 0)} → ${durationText(segment?.endMs ?? 0)}`}</span>
      <span className="faint">•</span>
      <span className="mono">{durationText(duration)}</span>
    </div>
  );
}
