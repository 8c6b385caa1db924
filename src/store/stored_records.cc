/*
 * Writes the run store's records as JSON objects. A RunDetail is written through RunDetailWriter,
 * so writing the whole value and streaming it a piece at a time produce the same text.
 */
#include "store/stored_records.h"

namespace quorvel {

void write_json(JsonWriter& w, const StoredRun& run) {
  w.begin_object();
  // A column added to `runs` appears in the JSON only once a member is added here, at its place in
  // the column order.
  w.member("id", run.id);
  w.member("title", run.title);
  w.member("status", run.status);
  w.member("summary", run.summary);
  w.member("started_at", run.started_at);
  w.member("ended_at", run.ended_at);
  w.member("wall_time_ms", run.wall_time_ms);
  w.member("total_tokens", run.total_tokens);
  w.member("total_tokens_in", run.total_tokens_in);
  w.member("total_tokens_out", run.total_tokens_out);
  w.member("total_cost", run.total_cost);
  w.member("source_schema", run.source_schema);
  w.member("adapter_name", run.adapter_name);
  w.member("support_level", run.support_level);
  w.member("import_warnings", run.import_warnings);
  w.member("raw_payload_text", run.raw_payload_text);
  w.member("payload_sha256", run.payload_sha256);
  w.member("provenance_status", run.provenance_status);
  w.member("provenance_signer", run.provenance_signer);
  w.member("created_at", run.created_at);
  w.member("updated_at", run.updated_at);
  w.end_object();
}

void write_json(JsonWriter& w, const StoredStep& step) {
  w.begin_object();
  w.member("id", step.id);
  w.member("run_id", step.run_id);
  w.member("step_index", step.step_index);
  w.member("step_type", step.step_type);
  w.member("display_name", step.display_name);
  w.member("summary", step.summary);
  w.member("status", step.status);
  w.member("duration_ms", step.duration_ms);
  w.member("error_message", step.error_message);
  w.member("raw_input", step.raw_input);
  w.member("raw_output", step.raw_output);
  w.member("metadata", step.metadata);
  w.end_object();
}

RunDetailWriter::RunDetailWriter(JsonWriter& w, const StoredRun& run) : w_(w) {
  // Leaves the object and the steps array open. finish() must be called once, after the last step,
  // or the text stays unclosed.
  w_.begin_object();
  w_.member("run", run);
  w_.key("steps");
  w_.begin_array();
}

void RunDetailWriter::finish() {
  w_.end_array();
  w_.end_object();
}

void write_json(JsonWriter& w, const RunDetail& detail) {
  // Reuses the streaming writer, so both forms share one framing.
  RunDetailWriter writer(w, detail.run);
  for (const StoredStep& step : detail.steps) writer.step(step);
  writer.finish();
}

}  // namespace quorvel
