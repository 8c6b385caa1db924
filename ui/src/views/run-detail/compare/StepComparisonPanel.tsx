import { useMemo, useRef } from "react";
import { Button, Chip, VirtualList, toneClass, type VirtualListHandle } from "../../../components";
import type { CompareDiagnosisView } from "../../../model/analysis";
import { pairStatusText, type StepPair } from "../../../model/compare";
import {
  compareValueText,
  firstClearDifference,
  needsToolNote,
  pairFactTexts,
  pairFlags,
  pairLabelOf,
  sideDurationText,
  sideTone,
  type PairFlags,
} from "../../../model/stepComparison";
import {
  deltaTone,
  signedDeltaText,
  statusLabel,
  stepCostText,
  stepTypeLabel,
  tokenText,
  type StepView,
} from "../../../model/steps";
import { useOnNewValue } from "../../../state/stepFocus";

export interface StepComparisonPanelProps {
  compareDiagnosis: CompareDiagnosisView | null;
  pairedSteps: readonly StepPair[];
  slowThreshold: number;
  autoFocusStepIndex: number | null;
  openSteps: Readonly<Record<string, boolean>>;
  toggleStep: (key: string) => void;
  openStep: (key: string) => void;
  copiedKey: string | null;
  copyToClipboard: (key: string, text: string, label: string) => void;
}

const pairKey = (stepIndex: number) => `compare-step-${stepIndex}`;

export function StepComparisonPanel(props: StepComparisonPanelProps) {
  const { compareDiagnosis: diagnosis, pairedSteps, slowThreshold } = props;
  const list = useRef<VirtualListHandle>(null);
  const flags = useMemo(() => pairedSteps.map((pair) => pairFlags(pair, slowThreshold)), [pairedSteps, slowThreshold]);
  const focusIndex = useMemo(
    () => firstClearDifference(pairedSteps, props.autoFocusStepIndex, slowThreshold),
    [pairedSteps, props.autoFocusStepIndex, slowThreshold],
  );
  const focusPosition = focusIndex === null ? -1 : pairedSteps.findIndex((p) => p.stepIndex === focusIndex);

  // Each new focused index is acted on once: its card opened, and 180 ms
  // later scrolled to. A card the user closes afterwards stays closed.
  useOnNewValue(
    focusIndex,
    180,
    (index) => props.openStep(pairKey(index)),
    () => {
      if (focusPosition >= 0) list.current?.scrollToIndex(focusPosition);
    },
  );

  const divergence = diagnosis?.divergenceStepIndex;
  return (
    <div className="stack step-comparison">
      <header className="stack-tight">
        <span className="caption caps">Step Comparison</span>
        <h3>Follow both runs step by step</h3>
        {diagnosis && (
          <p>
            {`Difference: ${diagnosis.divergenceLabel ?? ""}${typeof divergence === "number" ? ` at step ${divergence}` : ""}`}
          </p>
        )}
      </header>
      {pairedSteps.length > 0 && (
        <>
          <div className="stack-tight">
            <h4>Step-by-Step Comparison</h4>
            <p className="muted">Follow the two runs side by side and look for the first meaningful change.</p>
          </div>
          <VirtualList
            handleRef={list}
            className="long-list"
            label="Step pairs"
            items={pairedSteps}
            itemKey={(pair) => pair.stepIndex}
            rowHeight={64}
            gap={8}
            measure
            renderItem={(pair, i) => (
              <PairCard
                pair={pair}
                flags={flags[i]}
                focused={pair.stepIndex === focusIndex}
                open={Boolean(props.openSteps[pairKey(pair.stepIndex)])}
                {...props}
              />
            )}
          />
        </>
      )}
    </div>
  );
}

function PairCard({
  pair,
  flags,
  focused,
  open,
  toggleStep,
  copiedKey,
  copyToClipboard,
}: StepComparisonPanelProps & { pair: StepPair; flags: PairFlags; focused: boolean; open: boolean }) {
  const label = pairLabelOf(flags);
  const facts = pairFactTexts(flags);
  const typeText = (step: StepView | null) => (step ? stepTypeLabel(step.step_type) : "-");
  return (
    <section
      className={`pair-card ${toneClass(label.frameTone)}${focused ? " pair-card-focused" : ""}`}
      data-step-index={pair.stepIndex}
    >
      <button
        type="button"
        className="pair-card-head"
        aria-expanded={open}
        onClick={() => toggleStep(pairKey(pair.stepIndex))}
      >
        <strong>{`Step ${pair.stepIndex}`}</strong>
        <Chip tone={label.tone}>{label.label}</Chip>
        {focused && <Chip tone="amber">First clear difference</Chip>}
        <Chip tone={deltaTone(flags.delta)}>{`Time delta ${signedDeltaText(flags.delta, " ms")}`}</Chip>
        <span className="mono muted pair-status">{pairStatusText(pair.primary, pair.compare)}</span>
        <span className="spacer" />
        <span className="toggle-word">{open ? "Hide details" : "Show details"}</span>
      </button>
      {open && (
        <div className="pair-card-body stack">
          <div className="two-columns">
            <StepSideCard
              title="Primary"
              step={pair.primary}
              side="primary"
              flags={flags}
              copiedKey={copiedKey}
              copyToClipboard={copyToClipboard}
            />
            <StepSideCard
              title="Compared"
              step={pair.compare}
              side="compare"
              flags={flags}
              copiedKey={copiedKey}
              copyToClipboard={copyToClipboard}
            />
          </div>
          <dl className="facts">
            <div>
              <dt>Same kind of step</dt>
              <dd>{facts.sameKind}</dd>
            </div>
            <div>
              <dt>Same result</dt>
              <dd>{facts.sameResult}</dd>
            </div>
            <div>
              <dt>Primary type</dt>
              <dd>{typeText(pair.primary)}</dd>
            </div>
            <div>
              <dt>Compared type</dt>
              <dd>{typeText(pair.compare)}</dd>
            </div>
          </dl>
        </div>
      )}
    </section>
  );
}

function StepSideCard({
  title,
  step,
  side,
  flags,
  copiedKey,
  copyToClipboard,
}: {
  title: "Primary" | "Compared";
  step: StepView | null;
  side: "primary" | "compare";
  flags: PairFlags;
  copiedKey: string | null;
  copyToClipboard: (key: string, text: string, label: string) => void;
}) {
  const tone = sideTone(step, side, flags);
  const dashed = tone === "sky-dashed" ? " side-card-dashed" : "";
  if (!step) {
    return (
      <div className={`side-card ${toneClass(tone)}${dashed}`}>
        <span className="caption">{title}</span>
        <strong>Step not present</strong>
        <p className="muted">This run does not contain a step at this index.</p>
      </div>
    );
  }
  const id = String(step.id);
  const input = compareValueText(step.raw_input);
  const output = compareValueText(step.raw_output);
  const copy = (kind: "input" | "output", text: string, caption: string) => {
    const key = `${title}-${kind}-${id}`;
    return (
      <Button size="sm" variant="ghost" onClick={() => copyToClipboard(key, text, `${title} ${kind}`)}>
        {copiedKey === key ? "Copied!" : caption}
      </Button>
    );
  };
  return (
    <div className={`side-card ${toneClass(tone)}`}>
      <div className="row">
        <span className="caption">{title}</span>
        <span className="spacer" />
        <Chip tone={step.status === "failed" ? "red" : "emerald"} strong>
          {statusLabel(step.status)}
        </Chip>
      </div>
      <strong>{`Step ${step.step_index}: ${stepTypeLabel(step.step_type)}`}</strong>
      <p>{step.summary ? step.summary : "-"}</p>
      <div className="mini-figures">
        <div>
          <span className="faint">Duration</span>
          <span>{sideDurationText(step)}</span>
        </div>
        <div>
          <span className="faint">Cost</span>
          <span>{stepCostText(step, step.estimated_cost)}</span>
        </div>
        <div>
          <span className="faint">Tokens In</span>
          <span>{tokenText(step, step.token_in)}</span>
        </div>
        <div>
          <span className="faint">Tokens Out</span>
          <span>{tokenText(step, step.token_out)}</span>
        </div>
      </div>
      {needsToolNote(step) && <p className="faint">Tool step - token usage not provided</p>}
      <div className="row">
        <span className="caption">Input</span>
        <span className="spacer" />
        {copy("input", input, "Copy Input")}
      </div>
      <pre className="raw-text">{input}</pre>
      <div className="row">
        <span className="caption">Output</span>
        <span className="spacer" />
        {copy("output", output, "Copy Output")}
      </div>
      <pre className="raw-text">{output}</pre>
      {step.error_message && <p className="error-line">{`Error: ${step.error_message}`}</p>}
    </div>
  );
}
