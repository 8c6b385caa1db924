import { useMemo, useRef } from "react";
import { Button, Chip, VirtualList, type VirtualListHandle } from "../../../components";
import {
  buildStepDetailItems,
  hasMetadata,
  metadataCopyText,
  metadataDisplay,
  stepCardToolNote,
  stepChips,
  stepMetricTexts,
  stepState,
  stepStateTone,
} from "../../../model/stepDetails";
import { stepBarTone, stepTypeLabel, type StepView } from "../../../model/steps";
import { useDelayedAction, useOpenWhenClosed } from "../../../state/stepFocus";

export interface StepDetailsViewProps {
  title: string;
  availableStepTypes: readonly string[];
  stepFilter: string;
  setStepFilter: (type: string) => void;
  filteredSteps: readonly StepView[];
  traceDuration: number;
  slowThreshold: number;
  openSteps: Readonly<Record<string, boolean>>;
  toggleStep: (key: string) => void;
  // Opens a card that is closed; leaves an open one open.
  openStep: (key: string) => void;
  copiedKey: string | null;
  copyToClipboard: (key: string, text: string, label: string) => void;
  focusStepIndex: number | null;
  clearFocusStepIndex?: () => void;
  stepKeyPrefix: string;
}

export function StepDetailsView(props: StepDetailsViewProps) {
  const { filteredSteps, focusStepIndex, openSteps, stepKeyPrefix } = props;
  const list = useRef<VirtualListHandle>(null);
  const cardKey = (step: StepView) => `${stepKeyPrefix}-${String(step.id)}`;

  // The focused step: opened when closed, then scrolled to once open.
  const focusedPosition =
    typeof focusStepIndex === "number" ? filteredSteps.findIndex((s) => s.step_index === focusStepIndex) : -1;
  const focused = focusedPosition >= 0 ? filteredSteps[focusedPosition] : null;
  const focusedOpen = focused !== null && Boolean(openSteps[cardKey(focused)]);
  useOpenWhenClosed(focused && !focusedOpen ? cardKey(focused) : null, props.openStep);
  // A new trigger whenever the focus, the filtered steps or the open cards
  // change, so the scroll follows the opening and any other card's toggle.
  const scrollTrigger = useMemo(
    () => (focusedOpen ? { focusStepIndex, filteredSteps, openSteps } : null),
    [focusedOpen, focusStepIndex, filteredSteps, openSteps],
  );
  useDelayedAction(scrollTrigger, 120, () => list.current?.scrollToIndex(focusedPosition));

  return (
    <div className="stack step-details">
      <h3>{props.title}</h3>
      <div className="row" role="group" aria-label="Filter by step type">
        {props.availableStepTypes.map((type) => (
          <button
            key={type}
            type="button"
            className={`filter-chip${type === props.stepFilter ? " filter-chip-active" : ""}`}
            aria-pressed={type === props.stepFilter}
            onClick={() => props.setStepFilter(type)}
          >
            {type === "all" ? "all" : stepTypeLabel(type)}
          </button>
        ))}
      </div>
      {typeof focusStepIndex === "number" && (
        <div className="focus-note">
          <strong>{`Focused step: #${focusStepIndex}`}</strong>
          <span className="muted">Jumped from Run Timeline to the matching step in Step Details.</span>
          {props.clearFocusStepIndex && (
            <Button size="sm" onClick={props.clearFocusStepIndex}>
              Clear focus
            </Button>
          )}
        </div>
      )}
      {filteredSteps.length === 0 ? (
        <p className="muted">No steps found for this filter.</p>
      ) : (
        <VirtualList
          handleRef={list}
          className="long-list"
          label="Steps"
          items={filteredSteps}
          itemKey={(step, i) => `${cardKey(step)}:${i}`}
          rowHeight={78}
          measure
          renderItem={(step, i) => (
            <StepRow
              step={step}
              last={i === filteredSteps.length - 1}
              focused={focused === step}
              open={Boolean(openSteps[cardKey(step)])}
              cardKey={cardKey(step)}
              {...props}
            />
          )}
        />
      )}
    </div>
  );
}

function StepRow({
  step,
  last,
  focused,
  open,
  cardKey,
  traceDuration,
  slowThreshold,
  toggleStep,
  copiedKey,
  copyToClipboard,
}: StepDetailsViewProps & { step: StepView; last: boolean; focused: boolean; open: boolean; cardKey: string }) {
  const state = stepState(step, slowThreshold);
  const tone = stepStateTone[state];
  const toolNote = stepCardToolNote(step);
  const [item] = buildStepDetailItems([step], traceDuration, slowThreshold);
  const id = String(step.id);
  const copyButton = (key: string, text: string, label: string, caption: string) => (
    <Button size="sm" variant="ghost" onClick={() => copyToClipboard(key, text, label)}>
      {copiedKey === key ? "Copied!" : caption}
    </Button>
  );
  return (
    <div className={`step-row${focused ? " step-row-focused" : ""}`} data-step-index={String(step.step_index)}>
      <div className="step-rail" aria-hidden="true">
        <span className={`step-dot tone-dot-${tone}`} />
        {!last && <span className="step-rail-line" />}
      </div>
      <div className={`step-card step-card-${state}`}>
        <button type="button" className="step-card-head" aria-expanded={open} onClick={() => toggleStep(cardKey)}>
          <span className="step-card-title">{item.title}</span>
          <span className="step-card-metrics muted">{stepMetricTexts(step, traceDuration).join(" | ")}</span>
          <span className="row">
            {stepChips(step, slowThreshold).map((chip) => (
              <Chip key={chip.label} tone={chip.tone} strong>
                {chip.label}
              </Chip>
            ))}
          </span>
          <span className="share-bar" aria-hidden="true">
            <span
              className={`share-bar-fill fill-${stepBarTone(state === "failed" ? "failed" : step.status, state === "slow")}`}
              style={{ width: `${Math.min(item.share_of_trace_percent, 100)}%` }}
            />
          </span>
          <Chip tone={tone} strong>
            {item.status_label}
          </Chip>
          <span className="toggle-word" aria-hidden="true">
            {open ? "▼" : "▶"}
          </span>
        </button>
        {open && (
          <div className="step-card-body stack">
            <p>{item.summary}</p>
            <p className="mono muted">
              {`Duration: ${item.duration_ms} ms | Share of Trace: ${item.share_of_trace_percent}% | Tokens In: ${item.tokens_in.display} | Tokens Out: ${item.tokens_out.display} | Cost: ${item.cost.display}`}
            </p>
            {toolNote !== null && <p className="faint">{toolNote}</p>}
            <div className="io-columns">
              <div className="io-block">
                <div className="row">
                  <span className="caption">Input</span>
                  <span className="spacer" />
                  {copyButton(`input-${id}`, item.input_display, "input", "Copy Input")}
                </div>
                <pre className="raw-text">{item.input_display}</pre>
              </div>
              <div className="io-block">
                <div className="row">
                  <span className="caption">Output</span>
                  <span className="spacer" />
                  {copyButton(`output-${id}`, item.output_display, "output", "Copy Output")}
                </div>
                <pre className="raw-text">{item.output_display}</pre>
              </div>
            </div>
            {step.error_message && <p className="error-line">{`Error: ${step.error_message}`}</p>}
            {hasMetadata(step.metadata) && (
              <div className="io-block">
                <div className="row">
                  <span className="caption">Metadata</span>
                  <span className="spacer" />
                  {copyButton(`metadata-${id}`, metadataCopyText(step.metadata), "metadata", "Copy Metadata")}
                </div>
                <pre className="raw-text">{metadataDisplay(step.metadata)}</pre>
              </div>
            )}
          </div>
        )}
      </div>
    </div>
  );
}
