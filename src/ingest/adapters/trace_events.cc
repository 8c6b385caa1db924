/*
 * Maps each element of an event list, in order, to one step and builds the run's metrics from
 * those steps. find_events locates the list for both step_count and parse, so the two reject the
 * same payloads. parse takes the events by reference and moves their contents into the steps,
 * consuming the payload.
 */
#include "ingest/adapters/trace_events.h"

#include <utility>

#include "ingest/adapters/imported_run.h"
#include "ingest/adapters/value_rules.h"

namespace quorvel {
namespace {

constexpr ImportedRunTexts kRunTexts{"trace-events-run", "Trace Events Import", "Imported from trace/events payload"};

// The event list: the root's `events` array, else `trace`.`events`.
template <typename J>
J* find_events(J& payload) {
  // A root `events` array wins over `trace`.`events`.
  if (auto* events = find_member(payload, "events"); events != nullptr && events->is_array()) return events;
  auto* trace = find_member(payload, "trace");
  if (trace == nullptr || !trace->is_object()) return nullptr;
  auto* events = find_member(*trace, "events");
  return events != nullptr && events->is_array() ? events : nullptr;
}

// The text of `key`, else the text of `fallback`.
std::optional<std::string> text_with_fallback(const Json& event, std::string_view key, std::string_view fallback) {
  // The fallback is used only when `key` is missing or not a text: {"step_type": 5, "type":
  // "tool"} gives "tool".
  if (auto text = text_value(find_member(event, key))) return text;
  return text_value(find_member(event, fallback));
}

NativeStep read_event(Json& event, std::size_t position) {
  NativeStep step;
  const auto p = static_cast<std::int64_t>(position);
  // An event that is not an object keeps only its position as index and id, and is kept whole as
  // the raw output.
  if (!event.is_object()) {
    step.step_index = p;
    step.id = step_id(p);
    step.raw_output = std::move(event);
    return step;
  }
  // An integer `step_index` within the signed 64-bit range replaces the position, and the id
  // follows it.
  step.step_index = signed_index_value(find_member(event, "step_index")).value_or(p);
  step.id = step_id(*step.step_index);
  step.step_type = text_with_fallback(event, "step_type", "type");
  step.display_name = text_with_fallback(event, "display_name", "name");
  step.summary = text_with_fallback(event, "summary", "message");
  step.status = text_value(find_member(event, "status"));
  step.duration_ms = unsigned_value(find_member(event, "duration_ms"));
  step.error_message = text_with_fallback(event, "error_message", "error");
  Json* raw_input = find_member(event, "raw_input");
  Json* metadata = find_member(event, "metadata");
  // With an explicit raw_output the rest of the event is not kept, so its pieces can be moved
  // rather than copied.
  if (Json* raw_output = find_member(event, "raw_output")) {
    if (raw_input != nullptr) step.raw_input = optional_json(std::move(*raw_input));
    if (metadata != nullptr) step.metadata = optional_json(std::move(*metadata));
    step.raw_output = optional_json(std::move(*raw_output));
  } else {
    // The whole event is the raw output, so its pieces are copied, not moved.
    if (raw_input != nullptr) step.raw_input = optional_json(Json(*raw_input));
    if (metadata != nullptr) step.metadata = optional_json(Json(*metadata));
    // The event is moved last, after the copies above have read from it.
    step.raw_output = std::move(event);
  }
  return step;
}

}  // namespace

std::optional<std::size_t> TraceEventsAdapter::step_count(const Json& payload) const {
  const Json* events = find_events(payload);
  if (events == nullptr) return std::nullopt;
  return events->size();
}

std::optional<NativeRun> TraceEventsAdapter::parse(Json&& payload,
                                                   const std::optional<std::string>& source_name) const {
  Json* events = find_events(payload);
  if (events == nullptr) return std::nullopt;
  auto& items = events->get_ref<Json::array_t&>();
  NativeRun run = new_imported_run(source_name, kRunTexts);
  run.steps.reserve(items.size());
  for (std::size_t p = 0; p < items.size(); ++p) run.steps.push_back(read_event(items[p], p));
  // The metrics are derived from the finished steps, so this call must follow the loop.
  run.metrics = step_duration_metrics(run.steps);
  return run;
}

}  // namespace quorvel
