// Shapes of what the native side sends and accepts, as the page sees them
// after JSON parsing. Keys follow the record families: run, step, metrics,
// import and comparison records in snake_case; root causes and
// recommendations in camelCase.

export type JsonValue = null | boolean | number | string | JsonValue[] | { [key: string]: JsonValue };

// One row of the store's `runs` table; keys equal the column names.
export interface StoredRun {
  id: number;
  title: string | null;
  status: string | null;
  summary: string | null;
  started_at: string | null;
  ended_at: string | null;
  wall_time_ms: number | null;
  total_tokens: number | null;
  total_tokens_in: number | null;
  total_tokens_out: number | null;
  total_cost: number | null;
  source_schema: string | null;
  adapter_name: string | null;
  support_level: string | null;
  import_warnings: string[];
  raw_payload_text: string | null;
  payload_sha256: string | null;
  provenance_status: string | null;
  provenance_signer: string | null;
  created_at: string;
  updated_at: string;
}

// One row of the store's `steps` table. It has no token or cost members.
export interface StoredStep {
  id: number;
  run_id: number;
  step_index: number;
  step_type: string | null;
  display_name: string | null;
  summary: string | null;
  status: string | null;
  duration_ms: number | null;
  error_message: string | null;
  raw_input: JsonValue;
  raw_output: JsonValue;
  metadata: JsonValue;
}

// The reply of `get_run_detail` and `save_imported_run`: steps ordered by
// step index, then id.
export interface RunDetail {
  run: StoredRun;
  steps: StoredStep[];
}

export interface RunMetrics {
  total_duration_ms?: number | null;
  total_tokens_in?: number | null;
  total_tokens_out?: number | null;
  estimated_cost?: number | null;
}

export interface NativeStep {
  id?: JsonValue;
  step_index?: number | null;
  step_type?: string | null;
  display_name?: string | null;
  summary?: string | null;
  status?: string | null;
  duration_ms?: number | null;
  error_message?: string | null;
  raw_input?: JsonValue;
  raw_output?: JsonValue;
  metadata?: JsonValue;
}

// The run the import adapters produce and the engine reads.
export interface NativeRun {
  id: JsonValue;
  status?: string | null;
  summary?: string | null;
  title?: string | null;
  steps: NativeStep[];
  metrics?: RunMetrics | null;
}

export interface SupportedSchema {
  name: string;
  schema: string;
  supportLevel: string;
  adapterName: string;
  description: string;
}

export interface ImportProvenance {
  algorithm?: string | null;
  signer?: string | null;
  signature?: string | null;
}

export interface ImportTraceRequest {
  payload: JsonValue;
  source_name?: string;
  source_text?: string;
  persist?: boolean;
  provenance?: ImportProvenance | null;
}

export interface ImportTraceResponse {
  detected_schema: string;
  adapter_name: string;
  support_level: string;
  import_warnings: string[];
  payload_sha256: string;
  provenance_status: string;
  provenance_signer: string | null;
  run: NativeRun;
}

export interface SaveRunRequest {
  title?: string | null;
  status?: string | null;
  summary?: string | null;
  started_at?: string | null;
  ended_at?: string | null;
  wall_time_ms?: number | null;
  total_tokens?: number | null;
  total_tokens_in?: number | null;
  total_tokens_out?: number | null;
  total_cost?: number | null;
  source_schema?: string | null;
  adapter_name?: string | null;
  support_level?: string | null;
  import_warnings: string[];
  raw_payload_text?: string | null;
  payload_sha256?: string | null;
  provenance_status?: string | null;
  provenance_signer?: string | null;
  store_raw_payload?: boolean;
  steps: NativeStep[];
}

// The engine's root cause: used for primary and secondary issues and inside
// comparisons. `phase` is the engine's free text, not a page phase.
export interface RootCause {
  label: string;
  phase?: string | null;
  confidence?: string | null;
  explanation?: string | null;
  failedStepIndex?: number | null;
  failedStepLabel?: string | null;
  signals?: string[] | null;
}

export interface Recommendation {
  title?: string | null;
  severity?: string | null;
  summary?: string | null;
  recommendedActions?: string[] | null;
  instrumentationTips?: string[] | null;
  guardrails?: string[] | null;
  estimatedImpact?: string[] | null;
  suggestedTestConfig?: string[] | null;
  secondaryIssueNotes?: string[] | null;
}

// The reply of `analyze_run`.
export interface RunDiagnosis {
  outcome: string;
  primary: RootCause | null;
  secondary: RootCause[];
  recommendation: Recommendation | null;
}

export interface RootCauseComparison {
  primary_root_cause?: RootCause | null;
  compared_root_cause?: RootCause | null;
  divergence_label?: string | null;
  divergence_phase?: string | null;
  confidence?: string | null;
  explanation?: string | null;
  signals?: string[] | null;
  divergence_step_index?: number | null;
  primary_step_label?: string | null;
  compared_step_label?: string | null;
}

export interface PrimaryDifference {
  label?: string | null;
  divergence_step?: number | null;
  explanation?: string | null;
}

// The reply of `analyze_compare`.
export interface RunComparison {
  primary_difference: PrimaryDifference | null;
  diagnosis: RootCauseComparison | null;
  performance_delta_ms: number;
  recommendation: Recommendation | null;
}

export interface AnalyzeRunOptions {
  slow_threshold_ms: number;
  include_secondary: boolean;
  include_recommendations: boolean;
}

export interface AnalyzeRunRequest {
  run: NativeRun;
  options: AnalyzeRunOptions;
}

export interface AnalyzeCompareRequest {
  run_a: NativeRun;
  run_b: NativeRun;
}
