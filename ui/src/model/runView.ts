// The stored run as the run-detail view shows it: `toRunDetailView` maps a
// `get_run_detail` reply into a `RunView` with the page's fallbacks for
// title, status, cost, token totals and wall time.

import { finiteOrNull, firstMetadataNumber } from "./steps";
import type { RunDetail, StoredRun, StoredStep } from "./types";

export interface RunView {
  id: number;
  title: string;
  task_input: string;
  status: string;
  started_at: string | null;
  ended_at: string | null;
  wall_time_ms: number;
  total_tokens: number;
  total_tokens_in: number | null;
  total_tokens_out: number | null;
  total_cost: number;
  diagnostic_summary: string | null;
  failure_reason: null;
  source_schema: string | null;
  adapter_name: string | null;
  support_level: string | null;
  import_warnings: string[];
  original_payload_text: string | null;
  payload_sha256: string | null;
  provenance_status: string | null;
  provenance_signer: string | null;
}

// What the page reads of a run: a `RunView`, or the run of a built-in sample,
// which carries only some of these members.
export interface RunRecord {
  id?: number | string | null;
  title?: string | null;
  task_input?: string | null;
  status?: string | null;
  started_at?: string | null;
  ended_at?: string | null;
  wall_time_ms?: number | null;
  total_tokens?: number | string | null;
  total_tokens_in?: number | null;
  total_tokens_out?: number | null;
  total_cost?: number | string | null;
  diagnostic_summary?: string | null;
  failure_reason?: string | null;
  source_schema?: string | null;
  adapter_name?: string | null;
  support_level?: string | null;
  import_warnings?: string[] | null;
  original_payload_text?: string | null;
  payload_sha256?: string | null;
  provenance_status?: string | null;
  provenance_signer?: string | null;
}

type StoredRunLike = Partial<StoredRun>;
type StoredStepLike = Partial<StoredStep>;

// Tokens of one stored step, from its metadata: a positive `token_count`,
// else prompt plus completion tokens. A finite zero counts as found, so
// `prompt_tokens` 0 hides `input_tokens`.
export function stepTokenTotal(step: StoredStepLike): number {
  const m = step.metadata;
  const count = firstMetadataNumber(m, ["token_count"]);
  if (count !== null && count > 0) return count;
  const prompt = firstMetadataNumber(m, ["prompt_tokens", "input_tokens"]) ?? 0;
  const completion = firstMetadataNumber(m, ["completion_tokens", "output_tokens"]) ?? 0;
  return prompt + completion;
}

export function runTotalTokens(run: StoredRunLike, steps: readonly StoredStepLike[]): number {
  const total = finiteOrNull(run.total_tokens);
  if (total !== null && total > 0) return total;
  const tokensIn = finiteOrNull(run.total_tokens_in) ?? 0;
  const tokensOut = finiteOrNull(run.total_tokens_out) ?? 0;
  if (tokensIn > 0 || tokensOut > 0) return tokensIn + tokensOut;
  return steps.reduce((sum, step) => sum + stepTokenTotal(step), 0);
}

// The stored cost, 0 when none was stored.
export function runTotalCost(run: StoredRunLike): number {
  return run.total_cost ?? 0;
}

export function runWallTime(run: StoredRunLike, steps: readonly StoredStepLike[]): number {
  const wall = finiteOrNull(run.wall_time_ms);
  if (wall !== null) return wall;
  return steps.reduce((sum, step) => sum + (finiteOrNull(step.duration_ms) ?? 0), 0);
}

export interface RunDetailView {
  run: RunView;
  steps: StoredStep[];
}

export function toRunDetailView(
  reply: { run?: StoredRunLike | null; steps?: StoredStep[] | null } | RunDetail | null | undefined,
): RunDetailView {
  const r: StoredRunLike = reply?.run ?? {};
  const s: StoredStep[] = Array.isArray(reply?.steps) ? reply.steps : [];
  const run: RunView = {
    id: r.id as number,
    title: r.title ?? `Run ${r.id ?? ""}`,
    task_input: "",
    status: r.status ?? "completed",
    started_at: r.started_at ?? null,
    ended_at: r.ended_at ?? null,
    wall_time_ms: runWallTime(r, s),
    total_tokens: runTotalTokens(r, s),
    total_tokens_in: r.total_tokens_in ?? null,
    total_tokens_out: r.total_tokens_out ?? null,
    total_cost: runTotalCost(r),
    diagnostic_summary: r.summary ?? null,
    failure_reason: null,
    source_schema: r.source_schema ?? null,
    adapter_name: r.adapter_name ?? null,
    support_level: r.support_level ?? null,
    import_warnings: Array.isArray(r.import_warnings) ? r.import_warnings : [],
    original_payload_text: r.raw_payload_text ?? null,
    payload_sha256: r.payload_sha256 ?? null,
    provenance_status: r.provenance_status ?? null,
    provenance_signer: r.provenance_signer ?? null,
  };
  return { run, steps: s };
}
