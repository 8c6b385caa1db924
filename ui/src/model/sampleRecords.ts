// The records of the page's built-in data in samples/: the demo runs, their
// catalogue and the supported schemas panel's examples.

import type { JsonValue } from "./types";

export interface SampleRun {
  id: number;
  title: string;
  task_input: string;
  status: string;
  started_at: string;
  ended_at: string;
  total_tokens: number;
  total_cost: number;
  diagnostic_summary: string;
  failure_reason: string | null;
}

export interface SampleStep {
  id: number;
  step_index: number;
  step_type: string;
  summary: string;
  raw_input: string;
  raw_output: string;
  duration_ms: number;
  token_in: number;
  token_out: number;
  estimated_cost: number;
  created_at: string;
  status: string;
  error_message: string | null;
  display_name: string;
  metadata: { [key: string]: JsonValue };
}

export interface SampleRecord {
  run: SampleRun;
  steps: SampleStep[];
}

export type SampleValue = "parse" | "timeout" | "retrieval" | "loop";

export interface SampleCatalogEntry {
  value: SampleValue;
  label: string;
  description: string;
}

// One example of the supported schemas panel.
export interface SchemaExample {
  title: string;
  support: string;
  description: string;
  snippet: string;
}
