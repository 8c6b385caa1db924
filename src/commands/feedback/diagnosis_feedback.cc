/*
 * Answers the two feedback commands. Each reply builder decodes one named argument from the
 * payload, makes one store call and turns the result into JSON text, stopping at the first error
 * and passing its message on unchanged; the public commands only hand that Reply to the call's
 * responder.
 */
#include "commands/feedback/diagnosis_feedback.h"

#include "feedback/feedback_store.h"

namespace quorvel {
namespace {

constexpr std::string_view kSaveCommand = "save_diagnosis_feedback";
constexpr std::string_view kListCommand = "list_diagnosis_feedback";

Reply save_reply(const CommandPayload& payload) {
  auto record = read_argument(kSaveCommand, "payload", payload, read_feedback_argument);
  if (!record) return std::unexpected(record.error());
  // The answer is the row the store returns, not the record that was sent.
  auto stored = insert_diagnosis_feedback(*record);
  if (!stored) return std::unexpected(stored.error());
  return to_json_text(*stored);
}

Reply list_reply(const CommandPayload& payload) {
  // An absent or null limit arrives as an empty optional, and the store decides what an empty
  // optional or 0 lists.
  auto limit = read_optional_argument(kListCommand, "limit", payload, read_u32_value);
  if (!limit) return std::unexpected(limit.error());
  auto rows = load_diagnosis_feedback_list(*limit);
  if (!rows) return std::unexpected(rows.error());
  return to_json_text(*rows);
}

}  // namespace

void save_diagnosis_feedback(CommandCall call) { call.responder.answer(save_reply(call.payload)); }

void list_diagnosis_feedback(CommandCall call) { call.responder.answer(list_reply(call.payload)); }

}  // namespace quorvel
