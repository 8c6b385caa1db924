/*
 * Defines the schema script as one text of semicolon-separated statements, run on each new
 * connection.
 */
#include "store/schema.h"

namespace quorvel {

const char* const kSchemaScript = R"sql(
PRAGMA foreign_keys = ON;
CREATE TABLE IF NOT EXISTS runs (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  title TEXT,
  status TEXT,
  summary TEXT,
  started_at TEXT,
  ended_at TEXT,
  wall_time_ms INTEGER,
  total_tokens INTEGER,
  total_tokens_in INTEGER,
  total_tokens_out INTEGER,
  total_cost REAL,
  source_schema TEXT,
  adapter_name TEXT,
  support_level TEXT,
  import_warnings TEXT,
  raw_payload_text TEXT,
  payload_sha256 TEXT,
  provenance_status TEXT,
  provenance_signer TEXT,
  created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
  updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP
);
CREATE TABLE IF NOT EXISTS steps (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  run_id INTEGER NOT NULL,
  step_index INTEGER NOT NULL,
  step_type TEXT,
  display_name TEXT,
  summary TEXT,
  status TEXT,
  duration_ms INTEGER,
  error_message TEXT,
  raw_input TEXT,
  raw_output TEXT,
  metadata TEXT,
  FOREIGN KEY (run_id) REFERENCES runs(id) ON DELETE CASCADE
);
CREATE INDEX IF NOT EXISTS idx_steps_run_id ON steps(run_id);
CREATE INDEX IF NOT EXISTS idx_steps_run_step_index ON steps(run_id, step_index);
CREATE INDEX IF NOT EXISTS idx_runs_updated_at ON runs(updated_at DESC);
CREATE TABLE IF NOT EXISTS diagnosis_feedback (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  created_at TEXT NOT NULL,
  app_version TEXT NOT NULL,
  engine_version TEXT NOT NULL,
  analysis_mode TEXT NOT NULL,
  trace_format TEXT NOT NULL,
  verdict TEXT NOT NULL,
  expected_label TEXT,
  note TEXT,
  local_run_id TEXT,
  compare_run_id TEXT,
  payload_json TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_feedback_created_at ON diagnosis_feedback(created_at DESC, id DESC);
CREATE INDEX IF NOT EXISTS idx_feedback_local_run_id ON diagnosis_feedback(local_run_id);
CREATE INDEX IF NOT EXISTS idx_feedback_compare_run_id ON diagnosis_feedback(compare_run_id);
)sql";

}  // namespace quorvel
