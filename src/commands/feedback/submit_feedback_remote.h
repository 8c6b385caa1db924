// Sending one diagnosis rating to the backend function /submit-feedback.
//
// Independent of the local store: nothing is read from or written to the
// database, and a rating is sent whether or not it was ever saved. Nothing is
// retried or queued.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_cursor.h"
#include "call/command.h"
#include "feedback/feedback_record.h"

namespace quorvel {

// The backend's acknowledgement, answered to the page as received.
struct SubmitFeedbackRemoteResponse {
  bool ok = false;
  std::optional<std::string> message;
  bool operator==(const SubmitFeedbackRemoteResponse&) const = default;
};

// The reply record from the backend's reply text: an object (unknown keys
// skipped) or an array of the two values.
[[nodiscard]] std::expected<SubmitFeedbackRemoteResponse, std::string> read_submit_feedback_response(JsonCursor& reply);

// {"ok":..,"message":..}, message null when none.
void write_json(JsonWriter& w, const SubmitFeedbackRemoteResponse& response);

// The request body: {"feedback": record}, every field present (null for
// absent values) and the keys of every object in ascending byte order.
[[nodiscard]] std::string submit_feedback_body(const DiagnosisFeedbackInput& record);

// POSTs the record to /submit-feedback through call_backend (settings read
// anew for this call) and returns the reply record, `ok` false included.
[[nodiscard]] std::expected<SubmitFeedbackRemoteResponse, std::string> send_feedback(
    const DiagnosisFeedbackInput& record);

// The command: reads `payload` as a DiagnosisFeedbackInput, validates it
// (nothing is sent when it fails), sends it and answers with the backend's
// reply, `ok` false included. Errors: the argument error,
// the validator's message, "Failed to reach remote feedback backend: {}",
// "Remote feedback backend returned {}: {}", "Failed to parse remote feedback
// response: {}".
void submit_diagnosis_feedback_remote(CommandCall call);

}  // namespace quorvel
