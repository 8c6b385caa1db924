#include "store/stored_records.h"

namespace quorvel {

void write_stored_run(const StoredRun& run, std::string& out) {
  JsonWriter w(out);
  auto text = [&](const std::string& s) { w.string(s); };
  auto count = [&](std::uint64_t u) { w.u64(u); };
  w.begin_object();
  w.key("id");
  w.i64(run.id);
  w.key("title");
  w.optional(run.title, text);
  w.key("status");
  w.optional(run.status, text);
  w.key("summary");
  w.optional(run.summary, text);
  w.key("started_at");
  w.optional(run.started_at, text);
  w.key("ended_at");
  w.optional(run.ended_at, text);
  w.key("wall_time_ms");
  w.optional(run.wall_time_ms, count);
  w.key("total_tokens");
  w.optional(run.total_tokens, count);
  w.key("total_tokens_in");
  w.optional(run.total_tokens_in, count);
  w.key("total_tokens_out");
  w.optional(run.total_tokens_out, count);
  w.key("total_cost");
  w.optional(run.total_cost, [&](double d) { w.f64(d); });
  w.key("source_schema");
  w.optional(run.source_schema, text);
  w.key("adapter_name");
  w.optional(run.adapter_name, text);
  w.key("support_level");
  w.optional(run.support_level, text);
  w.key("import_warnings");
  w.begin_array();
  for (const std::string& warning : run.import_warnings) w.string(warning);
  w.end_array();
  w.key("raw_payload_text");
  w.optional(run.raw_payload_text, text);
  w.key("payload_sha256");
  w.optional(run.payload_sha256, text);
  w.key("provenance_status");
  w.optional(run.provenance_status, text);
  w.key("provenance_signer");
  w.optional(run.provenance_signer, text);
  w.key("created_at");
  w.string(run.created_at);
  w.key("updated_at");
  w.string(run.updated_at);
  w.end_object();
}

void write_stored_step(const StoredStep& step, std::string& out) {
  JsonWriter w(out);
  auto text = [&](const std::string& s) { w.string(s); };
  auto json = [&](const Json& j) { w.value(j); };
  w.begin_object();
  w.key("id");
  w.i64(step.id);
  w.key("run_id");
  w.i64(step.run_id);
  w.key("step_index");
  w.i64(step.step_index);
  w.key("step_type");
  w.optional(step.step_type, text);
  w.key("display_name");
  w.optional(step.display_name, text);
  w.key("summary");
  w.optional(step.summary, text);
  w.key("status");
  w.optional(step.status, text);
  w.key("duration_ms");
  w.optional(step.duration_ms, [&](std::uint64_t u) { w.u64(u); });
  w.key("error_message");
  w.optional(step.error_message, text);
  w.key("raw_input");
  w.optional(step.raw_input, json);
  w.key("raw_output");
  w.optional(step.raw_output, json);
  w.key("metadata");
  w.optional(step.metadata, json);
  w.end_object();
}

void write_run_detail(const RunDetail& detail, std::string& out) {
  JsonWriter w(out);
  w.begin_object();
  w.key("run");
  w.raw("");  // places the separator; the record writes itself
  write_stored_run(detail.run, out);
  w.key("steps");
  w.begin_array();
  for (const StoredStep& step : detail.steps) {
    w.raw("");
    write_stored_step(step, out);
  }
  w.end_array();
  w.end_object();
}

void write_run_list(std::span<const StoredRun> runs, std::string& out) {
  JsonWriter w(out);
  w.begin_array();
  for (const StoredRun& run : runs) {
    w.raw("");
    write_stored_run(run, out);
  }
  w.end_array();
}

}  // namespace quorvel
