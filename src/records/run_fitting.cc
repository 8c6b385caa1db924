/*
 * Shortens a run in place to the limits that limits.cc checks, lists each change as a RunCut, and
 * refuses only what cannot be cut. Its tables mirror those of limits.cc but hold writable member
 * pointers and the record's keys. Texts are cut on a character boundary, oversized JSON values
 * become strings, and a string id stays a string. A depth check on the finished run comes last.
 */
#include "records/run_fitting.h"

#include <algorithm>
#include <cstdint>
#include <span>

#include "base/json_size.h"
#include "base/quoted_text.h"
#include "records/limits.h"

namespace quorvel {
namespace {

template <typename Record>
struct TextField {
  std::optional<std::string> Record::*field;
  std::string_view name;
  std::size_t max_bytes;
};

struct ValueField {
  std::optional<Json> NativeStep::*field;
  std::string_view name;
  std::size_t max_bytes;
};

constexpr TextField<NativeRun> kRunTexts[] = {
    {&NativeRun::status, "status", kMaxRunStatusBytes},
    {&NativeRun::summary, "summary", kMaxRunSummaryBytes},
    {&NativeRun::title, "title", kMaxRunTitleBytes},
};

constexpr TextField<NativeStep> kStepTexts[] = {
    {&NativeStep::step_type, "step_type", kMaxStepTypeBytes},
    {&NativeStep::display_name, "display_name", kMaxStepDisplayNameBytes},
    {&NativeStep::summary, "summary", kMaxStepSummaryBytes},
    {&NativeStep::status, "status", kMaxStepStatusBytes},
    {&NativeStep::error_message, "error_message", kMaxStepErrorMessageBytes},
};

constexpr ValueField kStepValues[] = {
    {&NativeStep::raw_input, "raw_input", kMaxStepJsonBytes},
    {&NativeStep::raw_output, "raw_output", kMaxStepJsonBytes},
    {&NativeStep::metadata, "metadata", kMaxStepJsonBytes},
};

template <typename Record>
void cut_texts(Record& record, std::span<const TextField<Record>> fields, std::optional<std::size_t> step,
               std::vector<RunCut>& cuts) {
  for (const TextField<Record>& f : fields) {
    auto& text = record.*f.field;
    if (!text || text->size() <= f.max_bytes) continue;
    // With a limit of 64, a text of 40 two-byte characters (80 bytes) is cut to 64 bytes, which is
    // 32 characters.
    text->resize(utf8_prefix(*text, f.max_bytes).size());
    cuts.push_back({step, f.name, f.max_bytes, false});
  }
}

// A value whose compact text is over `max_bytes` becomes a text holding the
// start of that compact text, within the limit.
bool replace_oversized(Json& value, std::size_t max_bytes) {
  // A value within the limit is left as it is, and no cut is recorded.
  if (compact_json_size(value, max_bytes) <= max_bytes) return false;
  const std::string compact = to_json_text(value);
  // The replacement is a string, a scalar of depth 0, so replacing a value also removes any
  // nesting it had.
  value = Json(std::string(compact_string_prefix(compact, max_bytes)));
  return true;
}

// The deepest a command's argument holding the run nests: the argument's own
// levels, the run object, and below it the id or the steps array, each step
// object and its values.
std::size_t run_argument_depth(const NativeRun& run) {
  std::size_t deepest = 1 + json_depth(run.id);
  for (const NativeStep& step : run.steps) {
    std::size_t in_step = 0;
    if (step.id) in_step = std::max(in_step, json_depth(*step.id));
    for (const ValueField& f : kStepValues) {
      if (const auto& value = step.*f.field) in_step = std::max(in_step, json_depth(*value));
    }
    // The 3 counts the run object, the steps array and the step object. A raw input of {"a":[1]}
    // (depth 2) gives 5 here, and 7 once the argument's two levels are added.
    deepest = std::max(deepest, 3 + in_step);
  }
  return kRunArgumentDepth + deepest;
}

}  // namespace

std::size_t json_depth(const Json& value) {
  std::size_t below = 0;
  if (value.is_object()) {
    for (const auto& [key, item] : value.get_ref<const Json::object_t&>()) {
      if (item.is_structured()) below = std::max(below, json_depth(item));
    }
  } else if (value.is_array()) {
    for (const Json& item : value.get_ref<const Json::array_t&>()) {
      if (item.is_structured()) below = std::max(below, json_depth(item));
    }
  } else {
    return 0;
  }
  return 1 + below;
}

std::expected<std::vector<RunCut>, std::string> fit_run_to_limits(NativeRun& run) {
  std::vector<RunCut> cuts;
  // A string id is cut as a string so that it stays a string; its JSON size includes the quotes
  // and any escapes.
  if (run.id.is_string()) {
    auto& id = run.id.get_ref<std::string&>();
    if (compact_json_size(run.id, kMaxRunIdBytes) > kMaxRunIdBytes) {
      id.resize(compact_string_prefix(id, kMaxRunIdBytes).size());
      cuts.push_back({std::nullopt, "id", kMaxRunIdBytes, false});
    }
  } else if (replace_oversized(run.id, kMaxRunIdBytes)) {
    cuts.push_back({std::nullopt, "id", kMaxRunIdBytes, true});
  }
  cut_texts<NativeRun>(run, kRunTexts, std::nullopt, cuts);
  // The run is refused after its texts are cut but before any step is touched.
  if (run.steps.size() > kMaxRunSteps) return std::unexpected(std::string("Run contains too many steps"));
  for (std::size_t i = 0; i < run.steps.size(); ++i) {
    NativeStep& step = run.steps[i];
    cut_texts<NativeStep>(step, kStepTexts, i, cuts);
    // Steps before this one have already been cut when the duration refuses the run.
    if (step.duration_ms && *step.duration_ms > kMaxStepDurationMs) {
      return std::unexpected(std::string("Step duration exceeds the allowed limit"));
    }
    for (const ValueField& f : kStepValues) {
      auto& value = step.*f.field;
      if (value && replace_oversized(*value, f.max_bytes)) cuts.push_back({i, f.name, f.max_bytes, true});
    }
  }
  // Checked last because replacing deep values with strings lowers the depth.
  if (run_argument_depth(run) > kMaxJsonDepth) return std::unexpected(std::string("recursion limit exceeded"));
  return cuts;
}

}  // namespace quorvel
