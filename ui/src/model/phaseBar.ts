// The phase bar of the timeline tab: neighbouring segments of one phase
// merged into blocks, placed in percent of the bar, with their texts.

import { stepStateTone, stepStatusLabel } from "./stepDetails";
import { segmentTone, type TimelineSegment } from "./timeline";
import type { StepPhase } from "./steps";
import type { Tone } from "./tones";

export interface PhaseBlock {
  phase: StepPhase;
  status: string | null | undefined;
  startMs: number;
  endMs: number;
  durationMs: number;
  firstStepIndex: TimelineSegment["stepIndex"];
  lastStepIndex: TimelineSegment["stepIndex"];
  stepCount: number;
  percentStart: number;
  percentWidth: number;
}

const minBlockPercent = 6;

// The worse of two statuses: failed, then running, then completed, else
// the first one that is not empty, as written.
export function mergeStatus(a: string | null | undefined, b: string | null | undefined): string | null | undefined {
  const la = (a ?? "").toLowerCase();
  const lb = (b ?? "").toLowerCase();
  for (const word of ["failed", "running", "completed"]) {
    if (la === word || lb === word) return word;
  }
  return a ? a : b;
}

export function mergePhaseSegments(segments: readonly TimelineSegment[]): PhaseBlock[] {
  const max = Math.max(1, ...segments.map((s) => s.endMs));
  const widthOf = (duration: number) => Math.max((duration / max) * 100, minBlockPercent);
  const blocks: PhaseBlock[] = [];
  for (const segment of segments) {
    const last = blocks[blocks.length - 1];
    if (last && last.phase === segment.phase) {
      last.endMs = segment.endMs;
      last.durationMs += segment.durationMs;
      last.lastStepIndex = segment.stepIndex;
      last.stepCount += 1;
      last.status = mergeStatus(last.status, segment.status);
      last.percentWidth = widthOf(last.durationMs);
      continue;
    }
    blocks.push({
      phase: segment.phase,
      status: segment.status,
      startMs: segment.startMs,
      endMs: segment.endMs,
      durationMs: segment.durationMs,
      firstStepIndex: segment.stepIndex,
      lastStepIndex: segment.stepIndex,
      stepCount: 1,
      percentStart: (segment.startMs / max) * 100,
      percentWidth: widthOf(segment.durationMs),
    });
  }
  return blocks;
}

function finiteOrZero(value: number): number {
  return Number.isFinite(value) ? value : 0;
}

// Where a block is drawn, in percent of the bar, kept inside it.
export function blockPlacement(block: PhaseBlock): { left: number; width: number } {
  const left = Math.min(Math.max(finiteOrZero(block.percentStart), 0), 96);
  const width = Math.min(Math.max(finiteOrZero(block.percentWidth), 0), 100 - left);
  return { left, width };
}

export function blockTone(block: PhaseBlock, threshold: number): Tone {
  return segmentTone(block.status, block.durationMs, threshold);
}

export function blockLabel(block: PhaseBlock): string {
  return block.stepCount === 1
    ? `#${block.firstStepIndex} · ${block.phase}`
    : `#${block.firstStepIndex}-${block.lastStepIndex} · ${block.phase}`;
}

export function blockHoverText(block: PhaseBlock): string {
  const steps =
    block.stepCount === 1 ? `Step ${block.firstStepIndex}` : `Steps ${block.firstStepIndex}-${block.lastStepIndex}`;
  return `${steps} | Phase: ${block.phase} | ${block.startMs} ms -> ${block.endMs} ms`;
}

// "{n} ms", an absent or negative value giving 0.
export function durationText(value: number | null | undefined): string {
  return `${typeof value === "number" && value > 0 ? value : 0} ms`;
}

export function countText(n: number, word: string): string {
  return `${n} ${word}${n === 1 ? "" : "s"}`;
}

// The threshold field: a number sets the threshold, an emptied field reads
// as 0, anything else leaves it unchanged (null).
export function parseThresholdInput(text: string): number | null {
  if (text.trim() === "") return 0;
  const n = Number(text);
  return Number.isFinite(n) ? n : null;
}

export interface StepRowChip {
  label: string;
  tone: Tone;
}

// "FAILED" for a failed step in any letter case, "SLOW" for one strictly
// over the threshold, else the status as the step details show it, in the
// same tone, so that a step without a status or one still running never
// reads as a success.
export function stepRowChip(status: string | null | undefined, durationMs: number, threshold: number): StepRowChip {
  if ((status ?? "").toLowerCase() === "failed") return { label: "FAILED", tone: stepStateTone.failed };
  if (durationMs > threshold) return { label: "SLOW", tone: stepStateTone.slow };
  return { label: stepStatusLabel(status), tone: stepStateTone.ok };
}

export interface PlacedBlock {
  block: PhaseBlock;
  left: number;
  width: number;
}

// The blocks that show at all, placed. Later blocks are drawn over earlier
// ones, so a block whose every part but a sliver narrower than
// `minVisiblePercent` lies under the blocks after it is left out: a run of
// thousands of alternating steps would otherwise draw thousands of blocks
// on a few hundred pixels.
export function visibleBlocks(blocks: readonly PhaseBlock[], minVisiblePercent = 0.05): PlacedBlock[] {
  const placed = blocks.map((block) => ({ block, ...blockPlacement(block) }));
  const shown: PlacedBlock[] = [];
  // Right end of the unbroken stretch the blocks from the next one on cover.
  let coveredTo = -Infinity;
  for (let i = placed.length - 1; i >= 0; i--) {
    const { left, width } = placed[i];
    const right = left + width;
    const next = placed[i + 1];
    const hidden = next !== undefined && next.left - left < minVisiblePercent && right <= coveredTo + minVisiblePercent;
    if (!hidden) shown.push(placed[i]);
    coveredTo = next !== undefined && next.left <= right ? Math.max(right, coveredTo) : right;
  }
  return shown.reverse();
}
