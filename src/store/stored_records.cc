#include "store/stored_records.h"

namespace quorvel {

void write_stored_run(const StoredRun& run, std::string& out) {
  JsonWriter w(out);
  w.begin_object();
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
  w.key("import_warnings");
  w.begin_array();
  for (const std::string& warning : run.import_warnings) w.string(warning);
  w.end_array();
  w.member("raw_payload_text", run.raw_payload_text);
  w.member("payload_sha256", run.payload_sha256);
  w.member("provenance_status", run.provenance_status);
  w.member("provenance_signer", run.provenance_signer);
  w.member("created_at", run.created_at);
  w.member("updated_at", run.updated_at);
  w.end_object();
}

void write_stored_step(const StoredStep& step, std::string& out) {
  JsonWriter w(out);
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

namespace {

void append_run_detail(const RunDetail& detail, std::string& out) {
  RunDetailWriter writer(detail.run, out);
  for (const StoredStep& step : detail.steps) writer.step(step);
  writer.finish();
}

// The length append_run_detail gives: the detail is written once without the
// text of its stored JSON values, which are only counted, so that the reply
// of a large run is written into one buffer of the right size instead of
// one that is copied each time it grows.
std::size_t run_detail_size(const RunDetail& detail) {
  RunDetail hollow{detail.run, {}};
  hollow.steps.reserve(detail.steps.size());
  std::size_t stored = 0;
  auto hollow_value = [&stored](const std::optional<JsonText>& value) -> std::optional<JsonText> {
    if (!value) return std::nullopt;
    stored += value->text.size();
    return JsonText{};
  };
  for (const StoredStep& step : detail.steps) {
    StoredStep& h = hollow.steps.emplace_back();
    h.id = step.id;
    h.run_id = step.run_id;
    h.step_index = step.step_index;
    h.step_type = step.step_type;
    h.display_name = step.display_name;
    h.summary = step.summary;
    h.status = step.status;
    h.duration_ms = step.duration_ms;
    h.error_message = step.error_message;
    h.raw_input = hollow_value(step.raw_input);
    h.raw_output = hollow_value(step.raw_output);
    h.metadata = hollow_value(step.metadata);
  }
  std::string scratch;
  append_run_detail(hollow, scratch);
  return scratch.size() + stored;
}

}  // namespace

RunDetailWriter::RunDetailWriter(const StoredRun& run, std::string& out) : out_(out), w_(out) {
  w_.begin_object();
  w_.key("run");
  w_.raw("");  // places the separator; the record writes itself
  write_stored_run(run, out);
  w_.key("steps");
  w_.begin_array();
}

void RunDetailWriter::step(const StoredStep& step) {
  w_.raw("");  // places the separator; the record writes itself
  write_stored_step(step, out_);
}

void RunDetailWriter::finish() {
  w_.end_array();
  w_.end_object();
}

void write_run_detail(const RunDetail& detail, std::string& out) {
  out.reserve(out.size() + run_detail_size(detail));
  append_run_detail(detail, out);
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
