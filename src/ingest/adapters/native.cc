/*
 * Turns a payload with a `run` value and a `steps` array into a NativeRun. find_steps decides
 * whether the shape applies for both step_count and parse, so the two reject the same payloads.
 * parse reads every step first, with read_step and step_metadata moving metadata and raw values
 * out of the payload. Only then does it read the run fields, because the duration fallback sums
 * the steps already read. Run-level token totals come only from the run object, never from the
 * steps.
 */
#include "ingest/adapters/native.h"

#include <utility>

#include "ingest/adapters/imported_run.h"
#include "ingest/adapters/value_rules.h"

namespace quorvel {
namespace {

// The `steps` array of a payload of this shape, or nullptr.
const Json* find_steps(const Json& payload) {
  // Only the presence of `run` is checked; its value may be of any kind.
  if (find_member(payload, "run") == nullptr) return nullptr;
  const Json* steps = find_member(payload, "steps");
  return steps != nullptr && steps->is_array() ? steps : nullptr;
}

// Moves the member `key` out of `object`; nullopt when it is missing or null.
std::optional<Json> take_member(Json& object, std::string_view key) {
  Json* member = find_member(object, key);
  if (member == nullptr) return std::nullopt;
  return optional_json(std::move(*member));
}

Json step_metadata(Json& element) {
  Json metadata = Json::object();
  if (Json* source = find_member(element, "metadata")) {
    if (source->is_object()) {
      // An object metadata is taken whole, so its own keys win over the figures added below: each
      // later key is set only when the metadata does not already hold it.
      metadata = std::move(*source);
    } else {
      metadata["original_metadata"] = std::move(*source);
    }
  }
  const Json* token_in = find_member(element, "token_in");
  const Json* token_out = find_member(element, "token_out");
  // token_in and token_out are copied as they stand, whatever their kind.
  if (token_in != nullptr && !metadata.contains("prompt_tokens")) metadata["prompt_tokens"] = *token_in;
  if (token_out != nullptr && !metadata.contains("completion_tokens")) {
    metadata["completion_tokens"] = *token_out;
  }
  if (!metadata.contains("token_count")) {
    // An explicit token_count is preferred, and a digit text becomes a number: "12" gives 12.
    // Otherwise a sum is stored only when both sides read as counts: token_in 3 and token_out "4"
    // give 7, while token_in 3 alone gives none.
    if (auto count = unsigned_value(find_member(element, "token_count"))) {
      metadata["token_count"] = *count;
    } else {
      auto in = unsigned_value(token_in);
      auto out = unsigned_value(token_out);
      if (in && out) metadata["token_count"] = saturating_add(*in, *out);
    }
  }
  if (!metadata.contains("estimated_cost")) {
    if (const Json* cost = find_member(element, "estimated_cost")) metadata["estimated_cost"] = *cost;
  }
  return metadata;
}

NativeStep read_step(Json& element, std::int64_t position) {
  NativeStep step;
  // A step that is not an object keeps only its position as index and id, with empty metadata.
  if (!element.is_object()) {
    step.step_index = position;
    step.id = step_id(position);
    step.metadata = Json::object();
    return step;
  }
  // An integer `step_index` in the signed 64-bit range overrides the position, and the id follows
  // it: {"step_index": -3} gives id -3, while a text "5" is not taken and the position is used.
  step.step_index = signed_index_value(find_member(element, "step_index")).value_or(position);
  step.id = step_id(*step.step_index);
  step.step_type = text_value(find_member(element, "step_type"));
  step.display_name = text_value(find_member(element, "display_name"));
  step.summary = text_value(find_member(element, "summary"));
  step.status = text_value(find_member(element, "status"));
  step.duration_ms = unsigned_value(find_member(element, "duration_ms"));
  step.error_message = text_value(find_member(element, "error_message"));
  step.metadata = step_metadata(element);
  step.raw_input = take_member(element, "raw_input");
  step.raw_output = take_member(element, "raw_output");
  return step;
}

// The first of `keys` that gives a value by `rule`.
template <typename Rule>
auto first_of(const Json& run, std::initializer_list<std::string_view> keys, Rule rule) -> decltype(rule(nullptr)) {
  for (std::string_view key : keys) {
    // The first key whose value the rule accepts wins, even an empty text: {"summary": ""} hides
    // `diagnostic_summary`.
    if (auto value = rule(find_member(run, key))) return value;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::size_t> NativeAdapter::step_count(const Json& payload) const {
  const Json* steps = find_steps(payload);
  if (steps == nullptr) return std::nullopt;
  return steps->size();
}

std::optional<NativeRun> NativeAdapter::parse(Json&& payload, const std::optional<std::string>&) const {
  if (find_steps(payload) == nullptr) return std::nullopt;
  Json& run_value = *find_member(payload, "run");
  Json& steps_value = *find_member(payload, "steps");

  NativeRun run;
  auto& elements = steps_value.get_ref<Json::array_t&>();
  run.steps.reserve(elements.size());
  for (std::size_t p = 0; p < elements.size(); ++p) {
    run.steps.push_back(read_step(elements[p], static_cast<std::int64_t>(p)));
  }

  if (Json* id = find_member(run_value, "id")) {
    // An id of any kind is moved in as it stands; only a missing id gives "native-run".
    run.id = std::move(*id);
  } else {
    run.id = "native-run";
  }
  run.status = text_value(find_member(run_value, "status"));
  run.summary = first_of(run_value, {"summary", "diagnostic_summary"}, text_value);
  run.title = text_value(find_member(run_value, "title"));

  RunMetrics metrics;
  // A run-level duration is preferred; the steps' durations are summed only when neither key reads
  // as a count.
  metrics.total_duration_ms = first_of(run_value, {"trace_duration_ms", "wall_time_ms"}, unsigned_value);
  if (!metrics.total_duration_ms) {
    metrics.total_duration_ms = total_step_duration(run.steps);
  }
  metrics.total_tokens_in = unsigned_value(find_member(run_value, "total_tokens_in"));
  metrics.total_tokens_out = unsigned_value(find_member(run_value, "total_tokens_out"));
  metrics.estimated_cost = first_of(run_value, {"total_cost", "estimated_cost"}, number_value);
  run.metrics = metrics;
  return run;
}

}  // namespace quorvel
