#include "commands/feedback/submit_feedback_remote.h"

#include "feedback/feedback_validation.h"
#include "ingest/record_text_reader.h"

namespace quorvel {
namespace {

using Response = SubmitFeedbackRemoteResponse;

constexpr RecordField<Response> kResponseFields[] = {
    {"ok", true, [](const Json& v, Response& r) { return read_bool(v, r.ok); }},
    {"message", false, [](const Json& v, Response& r) { return read_opt_text(v, r.message); }},
};

}  // namespace

std::expected<Response, std::string> parse_submit_feedback_response(std::string_view text) {
  JsonCursor cursor(text);
  auto response = read_record_text<Response>(cursor, "SubmitFeedbackRemoteResponse", kResponseFields);
  if (!response) return response;
  if (auto end = cursor.finish(); !end) return std::unexpected(end.error());
  return response;
}

void write_submit_feedback_response(const Response& response, std::string& out) {
  JsonWriter w(out);
  w.begin_object();
  w.key("ok");
  w.boolean(response.ok);
  w.key("message");
  w.optional(response.message, [&](const std::string& m) { w.string(m); });
  w.end_object();
}

std::string submit_feedback_body(const DiagnosisFeedbackInput& record) {
  // The payload text holds every field with the writer's value texts; read
  // back as a value, its objects take their keys in byte order, and writing
  // that value again keeps every value's text as it was.
  auto value = parse_json(feedback_payload_text(record));
  Json body = Json::object();
  body["feedback"] = value ? std::move(*value) : Json();
  return to_json_text(body);
}

}  // namespace quorvel
