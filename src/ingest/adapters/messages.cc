/*
 * Imports a chat transcript: a payload whose "messages" member is an array becomes one message
 * step per element. step_count and parse both go through find_messages, so they refuse the same
 * payloads. Each element is read for role and text, then moved whole into its step's raw output.
 */
#include "ingest/adapters/messages.h"

#include <utility>

#include "base/text_case.h"
#include "ingest/adapters/imported_run.h"
#include "ingest/adapters/value_rules.h"

namespace quorvel {
namespace {

constexpr ImportedRunTexts kRunTexts{"messages-run", "Messages Import", "Imported from message transcript"};

// Null when the member is missing or is not an array.
const Json* find_messages(const Json& payload) {
  const Json* messages = find_member(payload, "messages");
  return messages != nullptr && messages->is_array() ? messages : nullptr;
}

NativeStep read_message(Json& element, std::size_t position) {
  // When text_value gives nothing for role, the role becomes "message".
  std::string role = text_value(find_member(element, "role")).value_or("message");
  NativeStep step;
  step.step_index = static_cast<std::int64_t>(position);
  step.id = step_id(*step.step_index);
  step.step_type = "message";
  // The position counts from 1 in the name, while step_index counts from 0.
  step.display_name = unicode_upper(role) + " " + std::to_string(position + 1);
  // content is preferred; text is read only when content gives no summary.
  step.summary = text_value(find_member(element, "content"));
  if (!step.summary) step.summary = text_value(find_member(element, "text"));
  // Only assistant messages get a status; every other role leaves it unset.
  if (role == "assistant") step.status = "success";
  step.metadata = Json::object({{"role", std::move(role)}});
  // The element is moved last, after every field has been read from it.
  step.raw_output = std::move(element);
  return step;
}

}  // namespace

std::optional<std::size_t> MessagesAdapter::step_count(const Json& payload) const {
  const Json* messages = find_messages(payload);
  if (messages == nullptr) return std::nullopt;
  return messages->size();
}

std::optional<NativeRun> MessagesAdapter::parse(Json&& payload, const std::optional<std::string>& source_name) const {
  if (find_messages(payload) == nullptr) return std::nullopt;
  // The check above makes sure this member exists and is an array, so the dereference and get_ref
  // are reached only for a valid shape.
  auto& messages = find_member(payload, "messages")->get_ref<Json::array_t&>();
  NativeRun run = new_imported_run(source_name, kRunTexts);
  run.steps.reserve(messages.size());
  for (std::size_t p = 0; p < messages.size(); ++p) run.steps.push_back(read_message(messages[p], p));
  run.metrics = step_duration_metrics(run.steps);
  return run;
}

}  // namespace quorvel
