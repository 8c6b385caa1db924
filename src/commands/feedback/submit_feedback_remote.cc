#include "commands/feedback/submit_feedback_remote.h"

#include "backend/client.h"
#include "base/record_text_reader.h"
#include "commands/backend_command.h"
#include "feedback/feedback_validation.h"

namespace quorvel {
namespace {

using Response = SubmitFeedbackRemoteResponse;

constexpr RecordField<Response> kResponseFields[] = {
    {"ok", true, [](const Json& v, Response& r) { return read_bool(v, r.ok); }},
    {"message", false, [](const Json& v, Response& r) { return read_opt_text(v, r.message); }},
};

}  // namespace

std::expected<Response, std::string> read_submit_feedback_response(JsonCursor& reply) {
  return read_record_text<Response>(reply, "SubmitFeedbackRemoteResponse", kResponseFields);
}

void write_json(JsonWriter& w, const Response& response) {
  w.begin_object();
  w.member("ok", response.ok);
  w.member("message", response.message);
  w.end_object();
}

std::string submit_feedback_body(const DiagnosisFeedbackInput& record) {
  // The payload text holds every field with the writer's value texts; read
  // back as a value, its objects take their keys in byte order, and writing
  // that value again keeps every value's text as it was.
  auto value = parse_json(to_json_text(record));
  Json body = Json::object();
  body["feedback"] = value ? std::move(*value) : Json();
  return to_json_text(body);
}

std::expected<Response, std::string> send_feedback(const DiagnosisFeedbackInput& record) {
  const BackendCall call{
      .method = HttpMethod::kPost,
      .path = "/submit-feedback",
      .query = {},
      .body = submit_feedback_body(record),
      .reach_text = "Failed to reach remote feedback backend: {}",
      .returned_text = "Remote feedback backend returned {}: {}",
      .parse_text = "Failed to parse remote feedback response: {}",
  };
  return call_backend(call, read_submit_feedback_response);
}

void submit_diagnosis_feedback_remote(CommandCall call) {
  constexpr BackendCommand<DiagnosisFeedbackInput, Response> kCommand{
      "submit_diagnosis_feedback_remote", read_feedback_argument, validate_feedback, send_feedback};
  call.responder.answer(run_backend_command(kCommand, call.payload));
}

}  // namespace quorvel
