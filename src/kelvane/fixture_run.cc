/*
 * Turns a parsed fixture into a NativeRun. load_fixture_run first requires `run` to be an object
 * and `steps` to be an array, then copies a few run fields. It builds each step with read_step,
 * which walks kStepKeys and lets each row's converter fill one NativeStep field from the member of
 * that name. Converters take a value only when its JSON type fits, so a mistyped member leaves its
 * field empty instead of failing. Metrics are derived last, from the finished steps.
 */
#include "kelvane/fixture_run.h"

#include <cstdint>
#include <limits>
#include <optional>

#include "kelvane/json_members.h"
#include "kelvane/messages.h"
#include "records/step_time.h"

namespace quorvel::kelvane {
namespace {

// Any JSON value, null included: a present null becomes the value itself.
std::optional<Json> value_of(const Json& v) { return v; }

// Both signed and unsigned JSON integers are accepted. An unsigned value above the int64 maximum,
// such as 2^63, gives nullopt rather than wrapping negative, and so do floats and texts.
std::optional<std::int64_t> signed_index_of(const Json& v) {
  if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<std::int64_t>();
  if (v.is_number_unsigned() && v.get<std::uint64_t>() <= std::numeric_limits<std::int64_t>::max()) {
    return static_cast<std::int64_t>(v.get<std::uint64_t>());
  }
  return std::nullopt;
}

// Only unsigned integers count, so a negative duration such as -5 or a float such as 1.5 leaves
// the field absent.
std::optional<std::uint64_t> duration_of(const Json& v) {
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  return std::nullopt;
}

// One row pairs a member name with the converter that stores that member's value into its
// NativeStep field.
struct StepKey {
  std::string_view key;
  void (*take)(const Json& value, NativeStep& step);
};

// read_step looks up every row, so a member not listed here is ignored; the row order only sets
// the order of lookups.
constexpr StepKey kStepKeys[] = {
    {"id", [](const Json& v, NativeStep& s) { s.id = value_of(v); }},
    {"step_index", [](const Json& v, NativeStep& s) { s.step_index = signed_index_of(v); }},
    {"step_type", [](const Json& v, NativeStep& s) { s.step_type = text_value(v); }},
    {"display_name", [](const Json& v, NativeStep& s) { s.display_name = text_value(v); }},
    {"summary", [](const Json& v, NativeStep& s) { s.summary = text_value(v); }},
    {"status", [](const Json& v, NativeStep& s) { s.status = text_value(v); }},
    {"duration_ms", [](const Json& v, NativeStep& s) { s.duration_ms = duration_of(v); }},
    {"error_message", [](const Json& v, NativeStep& s) { s.error_message = text_value(v); }},
    {"raw_input", [](const Json& v, NativeStep& s) { s.raw_input = value_of(v); }},
    {"raw_output", [](const Json& v, NativeStep& s) { s.raw_output = value_of(v); }},
    {"metadata", [](const Json& v, NativeStep& s) { s.metadata = value_of(v); }},
};

NativeStep read_step(const Json& element) {
  NativeStep step;
  // A non-object element still yields a step with every field absent, so the steps keep their
  // positions in the array.
  if (!element.is_object()) return step;
  for (const StepKey& row : kStepKeys) {
    auto member = element.find(row.key);
    if (member != element.end()) row.take(*member, step);
  }
  return step;
}

}  // namespace

std::expected<NativeRun, std::string> load_fixture_run(std::string_view name, const Json& fixture) {
  const Json* run_fields = find_member(fixture, "run");
  if (run_fields == nullptr || !run_fields->is_object()) {
    return std::unexpected(own_message("fixture.run missing"));
  }
  const Json* steps = find_member(fixture, "steps");
  if (steps == nullptr || !steps->is_array()) return std::unexpected(own_message("fixture.steps missing"));

  NativeRun run;
  // The fixture's name, not any id inside the file, becomes the run id.
  run.id = Json(std::string(name));
  if (const Json* v = find_member(*run_fields, "status")) run.status = text_value(*v);
  if (const Json* v = find_member(*run_fields, "title")) run.title = text_value(*v);
  // diagnostic_summary wins whenever the key is there, even when it holds no
  // text; failure_reason is only the fallback for a missing key.
  if (const Json* v = find_member(*run_fields, "diagnostic_summary")) {
    run.summary = text_value(*v);
  } else if (const Json* v = find_member(*run_fields, "failure_reason")) {
    run.summary = text_value(*v);
  }

  run.steps.reserve(steps->size());
  for (const Json& element : *steps) run.steps.push_back(read_step(element));

  RunMetrics metrics;
  // The total is computed from the loaded steps, so run.steps must be filled before this line.
  metrics.total_duration_ms = summed_step_time(run.steps);
  // total_cost is taken as a double only when it is numeric; otherwise estimated_cost keeps
  // RunMetrics' default.
  if (const Json* v = find_member(*run_fields, "total_cost"); v != nullptr && v->is_number()) {
    metrics.estimated_cost = v->get<double>();
  }
  run.metrics = metrics;
  return run;
}

}  // namespace quorvel::kelvane
