/*
 * Reads runs, steps and metrics from JSON and writes them back. Reading is driven by tables. Each
 * RecordField entry gives a key, a flag set only on the run's id and steps, and a function that
 * reads the key's value into the record. For ids, raw values and steps it also gives a function
 * that moves the value out instead of copying it. read_record and take_record apply a table to a
 * whole value, and one template reads step lists for both the copying and the taking path. The
 * writers emit the keys in the same order as the tables.
 */
#include "records/run.h"

#include "base/record_reader.h"

namespace quorvel {
namespace {

using StepField = RecordField<NativeStep>;
using MetricsField = RecordField<RunMetrics>;
using RunField = RecordField<NativeRun>;

// A field holding any JSON value, moved rather than copied when taken.
template <std::optional<Json> NativeStep::*Member>
constexpr StepField json_field(std::string_view name) {
  // The member is a template argument rather than a capture, so each lambda captures nothing and
  // one helper serves all four JSON members.
  return {name, false, [](const Json& v, NativeStep& s) { return read_opt_json(v, s.*Member); }, nullptr,
          [](Json& v, NativeStep& s) { return take_opt_json(v, s.*Member); }};
}

constexpr StepField kStepFields[] = {
    json_field<&NativeStep::id>("id"),
    {"step_index", false, [](const Json& v, NativeStep& s) { return read_opt_i64(v, s.step_index); }},
    {"step_type", false, [](const Json& v, NativeStep& s) { return read_opt_text(v, s.step_type); }},
    {"display_name", false, [](const Json& v, NativeStep& s) { return read_opt_text(v, s.display_name); }},
    {"summary", false, [](const Json& v, NativeStep& s) { return read_opt_text(v, s.summary); }},
    {"status", false, [](const Json& v, NativeStep& s) { return read_opt_text(v, s.status); }},
    {"duration_ms", false, [](const Json& v, NativeStep& s) { return read_opt_u64(v, s.duration_ms); }},
    {"error_message", false, [](const Json& v, NativeStep& s) { return read_opt_text(v, s.error_message); }},
    json_field<&NativeStep::raw_input>("raw_input"),
    json_field<&NativeStep::raw_output>("raw_output"),
    json_field<&NativeStep::metadata>("metadata"),
};

constexpr MetricsField kMetricsFields[] = {
    {"total_duration_ms", false, [](const Json& v, RunMetrics& m) { return read_opt_u64(v, m.total_duration_ms); }},
    {"total_tokens_in", false, [](const Json& v, RunMetrics& m) { return read_opt_u64(v, m.total_tokens_in); }},
    {"total_tokens_out", false, [](const Json& v, RunMetrics& m) { return read_opt_u64(v, m.total_tokens_out); }},
    {"estimated_cost", false, [](const Json& v, RunMetrics& m) { return read_opt_f64(v, m.estimated_cost); }},
};

// The steps are stored only when the whole list reads. Otherwise the first failing step's message
// is passed on unchanged.
ReadResult read_steps_field(const Json& v, NativeRun& r) {
  auto steps = read_native_steps(v);
  if (!steps) return std::unexpected(steps.error());
  r.steps = std::move(*steps);
  return {};
}

// Takes from the array in v, so the steps' values are moved rather than copied.
ReadResult take_steps_field(Json& v, NativeRun& r) {
  auto steps = take_native_steps(v);
  if (!steps) return std::unexpected(steps.error());
  r.steps = std::move(*steps);
  return {};
}

// JSON null leaves the metrics absent instead of failing.
ReadResult read_metrics_field(const Json& v, NativeRun& r) {
  auto metrics = read_run_metrics(v);
  if (!metrics) return std::unexpected(metrics.error());
  r.metrics = std::move(*metrics);
  return {};
}

constexpr RunField kRunFields[] = {
    {"id", true,
     [](const Json& v, NativeRun& r) -> ReadResult {
       // The id is kept as whatever JSON value was given, null included; its type is not checked.
       r.id = v;
       return {};
     }},
    {"status", false, [](const Json& v, NativeRun& r) { return read_opt_text(v, r.status); }},
    {"summary", false, [](const Json& v, NativeRun& r) { return read_opt_text(v, r.summary); }},
    {"title", false, [](const Json& v, NativeRun& r) { return read_opt_text(v, r.title); }},
    {"steps", true, read_steps_field, nullptr, take_steps_field},
    {"metrics", false, read_metrics_field},
};

}  // namespace

std::expected<NativeStep, std::string> read_native_step(const Json& value) {
  return read_record<NativeStep>(value, "NativeStep", kStepFields);
}

namespace {

// The steps of a JSON array, from a const value or one to take values from.
template <typename Value>
std::expected<std::vector<NativeStep>, std::string> native_steps_from(Value& value) {
  // Checked before reserve, so a non-array value never reaches size().
  if (!value.is_array()) return std::unexpected(invalid_type(value, "a sequence"));
  std::vector<NativeStep> steps;
  steps.reserve(value.size());
  // For const Json each item is const and is copied from. For Json it is mutable, which lets
  // read_record_from move its values out.
  for (Value& item : value) {
    auto step = read_record_from<NativeStep, Value>(item, "NativeStep", kStepFields);
    // Reading stops at the first bad step, and the steps read so far are discarded with the
    // vector.
    if (!step) return std::unexpected(step.error());
    steps.push_back(std::move(*step));
  }
  return steps;
}

}  // namespace

std::expected<std::vector<NativeStep>, std::string> read_native_steps(const Json& value) {
  return native_steps_from<const Json>(value);
}

std::expected<std::vector<NativeStep>, std::string> take_native_steps(Json& value) {
  return native_steps_from<Json>(value);
}

std::expected<std::optional<RunMetrics>, std::string> read_run_metrics(const Json& value) {
  // Null is an absent result, not an error; any other value must read as a RunMetrics record.
  if (value.is_null()) return std::optional<RunMetrics>();
  auto metrics = read_record<RunMetrics>(value, "RunMetrics", kMetricsFields);
  if (!metrics) return std::unexpected(metrics.error());
  return std::optional<RunMetrics>(std::move(*metrics));
}

std::expected<NativeRun, std::string> read_native_run(const Json& value) {
  return read_record<NativeRun>(value, "NativeRun", kRunFields);
}

std::expected<NativeRun, std::string> take_native_run(Json& value) {
  return take_record<NativeRun>(value, "NativeRun", kRunFields);
}

// Every key is written even when its field is absent, so a step always carries the same eleven
// keys.
void write_json(JsonWriter& w, const NativeStep& step) {
  w.begin_object();
  w.member("id", step.id);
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

void write_json(JsonWriter& w, const RunMetrics& metrics) {
  w.begin_object();
  w.member("total_duration_ms", metrics.total_duration_ms);
  w.member("total_tokens_in", metrics.total_tokens_in);
  w.member("total_tokens_out", metrics.total_tokens_out);
  w.member("estimated_cost", metrics.estimated_cost);
  w.end_object();
}

// Writes the six keys of kRunFields in the same order.
void write_json(JsonWriter& w, const NativeRun& run) {
  w.begin_object();
  w.member("id", run.id);
  w.member("status", run.status);
  w.member("summary", run.summary);
  w.member("title", run.title);
  w.member("steps", run.steps);
  w.member("metrics", run.metrics);
  w.end_object();
}

}  // namespace quorvel
