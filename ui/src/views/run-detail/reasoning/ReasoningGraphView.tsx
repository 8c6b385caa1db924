import { useLayoutEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { Button, Chip, toneClass, type ToneName } from "../../../components";
import type { RootCauseView } from "../../../model/analysis";
import type { RunOutcome, SecondaryIssueView } from "../../../model/outcome";
import {
  buildReasoningGraph,
  edgeColors,
  edgePath,
  graphGeometry,
  initialSelection,
  laneY,
  roundedMs,
  evidenceText,
  fitText,
  nodeChrome,
  nodeTitleWidth,
  rootChipOffset,
  visibleRange,
  wrapLines,
  type GraphNode,
  type NodeTone,
} from "../../../model/reasoningGraph";
import { phaseOrder, stepTypeLabel, type StepPhase, type StepView } from "../../../model/steps";

export interface ReasoningGraphViewProps {
  steps: readonly StepView[];
  rootCause: RootCauseView | null;
  secondaryIssues: readonly SecondaryIssueView[];
  outcome: RunOutcome;
  onFocusStep: (stepIndex: number) => void;
}

export const phaseTones: Readonly<Record<StepPhase, ToneName>> = {
  Plan: "sky",
  Retrieve: "violet",
  Tool: "amber",
  Reason: "cyan",
  Parse: "slate",
  Output: "emerald",
  Other: "slate",
};

const nodeChipTone: Readonly<Record<NodeTone, ToneName>> = {
  danger: "red",
  warning: "amber",
  success: "emerald",
  default: "slate",
  muted: "slate",
};

// Pixels drawn beyond each side of the visible part of the canvas.
const overscanPx = 480;

export function ReasoningGraphView({
  steps,
  rootCause,
  secondaryIssues,
  outcome,
  onFocusStep,
}: ReasoningGraphViewProps) {
  const graph = useMemo(
    () => buildReasoningGraph(steps, rootCause, secondaryIssues, outcome),
    [steps, rootCause, secondaryIssues, outcome],
  );
  // The selection starts afresh with every new graph.
  const [selection, setSelection] = useState<{ graph: typeof graph; id: string | null }>(() => ({
    graph,
    id: initialSelection(graph),
  }));
  const selectedId = selection.graph === graph ? selection.id : initialSelection(graph);
  const selected = (selectedId !== null ? graph.nodeById.get(selectedId) : undefined) ?? graph.nodes[0];
  const select = (id: string) => setSelection({ graph, id });

  const scroller = useRef<HTMLDivElement>(null);
  const [view, setView] = useState({ left: 0, width: 1040 });
  useLayoutEffect(() => {
    const node = scroller.current;
    if (!node) return;
    const update = () => setView({ left: node.scrollLeft, width: node.clientWidth });
    update();
    const observer = new ResizeObserver(update);
    observer.observe(node);
    return () => observer.disconnect();
  }, [graph.nodes.length]);

  if (steps.length === 0) {
    return <p className="muted">No steps were available to build the reasoning graph.</p>;
  }

  const warnings = graph.nodes.filter((n) => n.tone === "warning").length;
  const failures = graph.nodes.filter((n) => n.tone === "danger").length;
  const windowLeft = Math.max(0, view.left - overscanPx);
  const windowRight = Math.min(graph.width, view.left + view.width + overscanPx);
  const { first, last } = visibleRange(graph.nodes.length, windowLeft, windowRight);
  const shown = graph.nodes.slice(first, last + 1);
  const rootNode = graph.nodes.find((n) => n.isRootCause);

  return (
    <div className="stack reasoning-graph">
      <header className="graph-header">
        <div className="stack-tight">
          <span className="caption caps">Reasoning graph</span>
          <h3>Decision and evidence flow</h3>
          <p className="muted">
            This view turns the run into a node graph so you can see how the agent moved from plan to retrieval, tools,
            reasoning, parsing, and final output. Red nodes mark likely breakpoints. Dashed edges mark fallback or
            repeated behavior.
          </p>
        </div>
        <div className="graph-figures">
          <Figure label="Steps" value={graph.nodes.length} />
          <Figure label="Warnings" value={warnings} tone="amber" />
          <Figure label="Failures" value={failures} tone="red" />
        </div>
      </header>

      <div className="row">
        {phaseOrder.map((phase) => (
          <Chip key={phase} tone={phaseTones[phase]}>
            <span className="legend-dot" aria-hidden="true" />
            {phase}
          </Chip>
        ))}
        <span className="faint">Dashed edge = fallback or repeated loop</span>
      </div>

      <div
        ref={scroller}
        className="graph-scroller"
        onScroll={(event) => {
          const node = event.currentTarget;
          setView({ left: node.scrollLeft, width: node.clientWidth });
        }}
      >
        <div className="graph-canvas" style={{ width: graph.width, height: graph.height }}>
          <svg
            className="graph-svg"
            style={{ left: windowLeft, width: windowRight - windowLeft, height: graph.height }}
            viewBox={`${windowLeft} 0 ${windowRight - windowLeft} ${graph.height}`}
            width={windowRight - windowLeft}
            height={graph.height}
            role="group"
            aria-label="Step graph"
          >
            {phaseOrder.map((phase, lane) => (
              <g key={phase}>
                <line
                  x1={windowLeft}
                  x2={windowRight}
                  y1={laneY(lane) - 14}
                  y2={laneY(lane) - 14}
                  className="lane-rule"
                  strokeDasharray="4 6"
                />
                {windowLeft < 200 && (
                  <g className={`lane-label ${toneClass(phaseTones[phase])}`}>
                    <circle cx={12} cy={laneY(lane) + 32} r={4} className="lane-dot" />
                    <text x={20} y={laneY(lane) + 36}>
                      {phase}
                    </text>
                  </g>
                )}
              </g>
            ))}
            {shown.slice(1).map((to, i) => {
              const from = shown[i];
              const edge = graph.edges[first + i];
              const { d, arrow } = edgePath(from, to);
              const color = edgeColors[edge.tone];
              return (
                <g key={edge.id} data-edge-kind={edge.kind}>
                  <path
                    d={d}
                    fill="none"
                    stroke={color}
                    strokeWidth={edge.kind === "root" ? 3 : 2}
                    strokeDasharray={edge.kind === "fallback" || edge.kind === "loop" ? "6 6" : undefined}
                    opacity={0.9}
                  />
                  <polygon points={arrow} fill={color} />
                </g>
              );
            })}
            {shown.map((node) => (
              <GraphNodeBox key={node.id} node={node} selected={node === selected} onSelect={select} />
            ))}
          </svg>
        </div>
      </div>

      {rootNode && rootCause && typeof rootCause.failedStepIndex === "number" && (
        <p className="muted">
          {`Primary diagnosis highlights step ${rootCause.failedStepIndex} as the most likely break in the reasoning chain. Click that node to inspect its summary, status, and raw evidence.`}
        </p>
      )}

      {selected && <Inspector node={selected} secondaryCount={secondaryIssues.length} onFocusStep={onFocusStep} />}
    </div>
  );
}

function Figure({ label, value, tone }: { label: string; value: number; tone?: ToneName }) {
  return (
    <div className={`graph-figure${tone ? ` ${toneClass(tone)} graph-figure-toned` : ""}`}>
      <span className="caption caps">{label}</span>
      <span className="figure-value">{value}</span>
    </div>
  );
}

const charWidth = 6.4;
const subtitleChars = Math.floor((graphGeometry.nodeWidth - 2 * nodeChrome.padding) / charWidth);

const svgNs = "http://www.w3.org/2000/svg";
let titleProbe: SVGTextElement | null = null;

// The drawn width of `text` as a node title, read off a hidden text element
// of the title's style.
function titleTextWidth(text: string): number {
  if (!titleProbe?.isConnected) {
    const svg = document.createElementNS(svgNs, "svg");
    svg.setAttribute("class", "text-probe");
    svg.setAttribute("aria-hidden", "true");
    titleProbe = document.createElementNS(svgNs, "text");
    titleProbe.setAttribute("class", "node-title");
    svg.appendChild(titleProbe);
    document.body.appendChild(svg);
  }
  titleProbe.textContent = text;
  return titleProbe.getComputedTextLength();
}

// Titles already cut to their width, so that scrolling a long graph measures
// each one once.
const fittedTitles = new Map<string, string>();
const fittedTitlesKept = 4096;

function fittedTitle(node: GraphNode): string {
  const width = nodeTitleWidth(node);
  const key = `${width}\n${node.title}`;
  let fitted = fittedTitles.get(key);
  if (fitted === undefined) {
    if (fittedTitles.size >= fittedTitlesKept) fittedTitles.clear();
    fitted = fitText(node.title, width, titleTextWidth);
    fittedTitles.set(key, fitted);
  }
  return fitted;
}

function GraphNodeBox({
  node,
  selected,
  onSelect,
}: {
  node: GraphNode;
  selected: boolean;
  onSelect: (id: string) => void;
}) {
  const title = fittedTitle(node);
  const subtitle = wrapLines(node.subtitle, subtitleChars, 3);
  const keyDown = (event: KeyboardEvent<SVGGElement>) => {
    if (event.key === "Enter" || event.key === " ") {
      event.preventDefault();
      onSelect(node.id);
    }
  };
  let badgeX = node.x + 12;
  return (
    <g
      className={`graph-node node-${node.tone}${selected ? " node-selected" : ""}`}
      data-node-id={node.id}
      data-step-index={String(node.step.step_index)}
      role="button"
      tabIndex={0}
      aria-label={node.title}
      aria-pressed={selected}
      onClick={() => onSelect(node.id)}
      onKeyDown={keyDown}
    >
      {selected && (
        <rect
          className="node-outline"
          x={node.x - 4}
          y={node.y - 4}
          width={node.width + 8}
          height={node.height + 8}
          rx={12}
        />
      )}
      <rect className="node-box" x={node.x} y={node.y} width={node.width} height={node.height} rx={9} />
      <text className="node-title" x={node.x + nodeChrome.padding} y={node.y + 20}>
        {title}
      </text>
      {node.isRootCause && (
        <g className="node-root-chip">
          <rect x={node.x + rootChipOffset(node)} y={node.y + 8} width={nodeChrome.rootChipWidth} height={16} rx={8} />
          <text x={node.x + rootChipOffset(node) + nodeChrome.rootChipWidth / 2} y={node.y + 20} textAnchor="middle">
            ROOT
          </text>
        </g>
      )}
      {subtitle.map((line, i) => (
        <text key={i} className="node-subtitle" x={node.x + 12} y={node.y + 38 + i * 14}>
          {line}
        </text>
      ))}
      {node.badges.slice(0, 3).map((badge) => {
        const text = wrapLines(badge, 12, 1)[0] ?? "";
        const width = Array.from(text).length * 6 + 12;
        const x = badgeX;
        badgeX += width + 4;
        return (
          <g key={badge} className="node-badge">
            <rect x={x} y={node.y + node.height - 24} width={width} height={16} rx={8} />
            <text x={x + width / 2} y={node.y + node.height - 12} textAnchor="middle">
              {text}
            </text>
          </g>
        );
      })}
    </g>
  );
}

function Inspector({
  node,
  secondaryCount,
  onFocusStep,
}: {
  node: GraphNode;
  secondaryCount: number;
  onFocusStep: (stepIndex: number) => void;
}) {
  const step = node.step;
  const input = evidenceText(step.raw_input);
  const output = evidenceText(step.raw_output);
  return (
    <section className="card inspector" aria-label="Inspect step">
      <span className="caption caps">Inspect step</span>
      <div className="row">
        <h3>{node.title}</h3>
        <Chip tone={phaseTones[node.phase]}>{node.phase}</Chip>
        <Chip tone={nodeChipTone[node.tone]}>{step.status ? step.status : "unknown"}</Chip>
      </div>
      <p>{node.subtitle}</p>
      <dl className="inspector-rows">
        <div>
          <dt className="caption caps">Duration</dt>
          <dd>{typeof step.duration_ms === "number" ? roundedMs(step.duration_ms) : "Unavailable"}</dd>
        </div>
        <div>
          <dt className="caption caps">Step type</dt>
          <dd>{stepTypeLabel(step.step_type)}</dd>
        </div>
        <div>
          <dt className="caption caps">Status detail</dt>
          <dd>{step.error_message ? step.error_message : "No explicit error recorded."}</dd>
        </div>
        <div>
          <dt className="caption caps">Reasoning signals</dt>
          <dd className="row">
            {node.signals.length === 0
              ? "No special reasoning signals detected."
              : node.signals.map((signal) => (
                  <Chip key={signal} tone="violet">
                    {signal}
                  </Chip>
                ))}
          </dd>
        </div>
      </dl>
      {(input !== "" || output !== "") && (
        <div className="stack-tight">
          <span className="caption caps">Raw evidence</span>
          <div className="io-columns">
            {input !== "" && (
              <div className="io-block">
                <span className="caption caps">Input</span>
                <pre className="raw-text">{input}</pre>
              </div>
            )}
            {output !== "" && (
              <div className="io-block">
                <span className="caption caps">Output</span>
                <pre className="raw-text">{output}</pre>
              </div>
            )}
          </div>
        </div>
      )}
      <div className="row">
        <Button variant="primary" onClick={() => onFocusStep(Number(step.step_index))}>
          Open in Step Details
        </Button>
        <span className="spacer" />
        <span className="muted">{`Secondary issues linked: ${secondaryCount}`}</span>
      </div>
    </section>
  );
}
