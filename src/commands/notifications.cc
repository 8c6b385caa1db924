/*
 * Reads, checks and forwards the two notification calls to the backend. Each command runs a
 * BackendCommand: the `payload` argument is read from its parsed value through a field table,
 * validated, then sent through call_backend, whose reply text is read through a second table into
 * the response record. The write_json overloads give the JSON the page receives and the
 * acknowledgement's POST body. Each field table pairs a JSON key with whether it is required and a
 * reader that fills one struct member, so the keys in the tables and in the writers must stay in
 * step.
 */
#include "commands/notifications.h"

#include "backend/client.h"
#include "base/record_text_reader.h"
#include "commands/backend_command.h"

namespace quorvel {
namespace {

// These are byte limits, since std::string::size counts bytes; a 32-byte plan can hold fewer than
// 32 characters of multi-byte UTF-8.
constexpr std::size_t kMaxPlanBytes = 32;
constexpr std::size_t kMaxAckTextBytes = 128;

// The request reuses three entries of the shared release table for version, platform and channel,
// then adds its own `plan` entry.
constexpr auto kTripleFields = release_fields<GetNotificationsRequest>();
constexpr RecordField<GetNotificationsRequest> kGetRequestFields[] = {
    kTripleFields[0],
    kTripleFields[1],
    kTripleFields[2],
    {"plan", false, [](const Json& v, GetNotificationsRequest& r) { return read_opt_text(v, r.plan); }},
};

// Only ctaLabel and ctaUrl may be left out. The keys are camelCase as they appear in the JSON,
// while the members are snake_case.
constexpr RecordField<NotificationItem> kItemFields[] = {
    {"id", true, [](const Json& v, NotificationItem& r) { return read_text(v, r.id); }},
    {"kind", true, [](const Json& v, NotificationItem& r) { return read_text(v, r.kind); }},
    {"title", true, [](const Json& v, NotificationItem& r) { return read_text(v, r.title); }},
    {"body", true, [](const Json& v, NotificationItem& r) { return read_text(v, r.body); }},
    {"severity", true, [](const Json& v, NotificationItem& r) { return read_text(v, r.severity); }},
    {"ctaLabel", false, [](const Json& v, NotificationItem& r) { return read_opt_text(v, r.cta_label); }},
    {"ctaUrl", false, [](const Json& v, NotificationItem& r) { return read_opt_text(v, r.cta_url); }},
    {"dismissible", true, [](const Json& v, NotificationItem& r) { return read_bool(v, r.dismissible); }},
};

constexpr std::string_view kItemKind = "NotificationItem";

// There are two readers of the same list: this one works from a parsed value and the next from the
// reply text through a cursor. The response table names both, so either input form can fill
// `items`, and both use the same item table.
ReadResult read_items(const Json& value, GetNotificationsResponse& response) {
  return assign_result(
      read_list<NotificationItem>(
          value, [](const Json& entry) { return read_record<NotificationItem>(entry, kItemKind, kItemFields); }),
      response.items);
}

ReadResult read_items_text(JsonCursor& cursor, GetNotificationsResponse& response) {
  return assign_result(
      read_list_text<NotificationItem>(
          cursor, [](JsonCursor& entry) { return read_record_text<NotificationItem>(entry, kItemKind, kItemFields); }),
      response.items);
}

// `items` is required and `message` is optional, so a reply without an items list fails to read.
constexpr RecordField<GetNotificationsResponse> kGetResponseFields[] = {
    {"items", true, read_items, read_items_text},
    {"message", false, [](const Json& v, GetNotificationsResponse& r) { return read_opt_text(v, r.message); }},
};

// Both acknowledgement keys are required. Their lengths are checked later by
// validate_ack_notification_request, not while reading.
constexpr RecordField<AckNotificationRequest> kAckRequestFields[] = {
    {"notificationId", true, [](const Json& v, AckNotificationRequest& r) { return read_text(v, r.notification_id); }},
    {"deviceIdHash", true, [](const Json& v, AckNotificationRequest& r) { return read_text(v, r.device_id_hash); }},
};

constexpr RecordField<AckNotificationResponse> kAckResponseFields[] = {
    {"ok", true, [](const Json& v, AckNotificationResponse& r) { return read_bool(v, r.ok); }},
    {"message", false, [](const Json& v, AckNotificationResponse& r) { return read_opt_text(v, r.message); }},
};

}  // namespace

std::expected<GetNotificationsRequest, std::string> read_get_notifications_request(const Json& value) {
  return read_record<GetNotificationsRequest>(value, "GetNotificationsRequest", kGetRequestFields);
}

// Replies are read from a cursor over the backend's text, while requests are read from the already
// parsed argument value.
std::expected<GetNotificationsResponse, std::string> read_get_notifications_response(JsonCursor& reply) {
  return read_record_text<GetNotificationsResponse>(reply, "GetNotificationsResponse", kGetResponseFields);
}

std::expected<AckNotificationRequest, std::string> read_ack_notification_request(const Json& value) {
  return read_record<AckNotificationRequest>(value, "AckNotificationRequest", kAckRequestFields);
}

std::expected<AckNotificationResponse, std::string> read_ack_notification_response(JsonCursor& reply) {
  return read_record_text<AckNotificationResponse>(reply, "AckNotificationResponse", kAckResponseFields);
}

// The keys here match kItemFields. Absent optionals are written as null, so every key is always
// present.
void write_json(JsonWriter& w, const NotificationItem& item) {
  w.begin_object();
  w.member("id", item.id);
  w.member("kind", item.kind);
  w.member("title", item.title);
  w.member("body", item.body);
  w.member("severity", item.severity);
  w.member("ctaLabel", item.cta_label);
  w.member("ctaUrl", item.cta_url);
  w.member("dismissible", item.dismissible);
  w.end_object();
}

void write_json(JsonWriter& w, const GetNotificationsResponse& response) {
  w.begin_object();
  w.member("items", response.items);
  w.member("message", response.message);
  w.end_object();
}

void write_json(JsonWriter& w, const AckNotificationRequest& request) {
  w.begin_object();
  w.member("notificationId", request.notification_id);
  w.member("deviceIdHash", request.device_id_hash);
  w.end_object();
}

void write_json(JsonWriter& w, const AckNotificationResponse& response) {
  w.begin_object();
  w.member("ok", response.ok);
  w.member("message", response.message);
  w.end_object();
}

// The order decides the message. An oversized triple is reported before an oversized plan, and the
// value checks run only when every size is within limits. For example, a 40-byte plan with a valid
// triple fails with the "Plan" size message.
std::expected<void, std::string> validate_get_notifications_request(const GetNotificationsRequest& request) {
  if (auto sizes = check_release_sizes(request.release); !sizes) return sizes;
  if (request.plan && request.plan->size() > kMaxPlanBytes) return std::unexpected(size_limit_message("Plan"));
  return check_release_values(request.release);
}

// Only lengths are checked, so an empty id or hash passes. A 129-byte id fails with "Notification
// id" even when the hash is also too long.
std::expected<void, std::string> validate_ack_notification_request(const AckNotificationRequest& request) {
  if (request.notification_id.size() > kMaxAckTextBytes) {
    return std::unexpected(size_limit_message("Notification id"));
  }
  if (request.device_id_hash.size() > kMaxAckTextBytes) {
    return std::unexpected(size_limit_message("Device id hash"));
  }
  return {};
}

std::expected<GetNotificationsResponse, std::string> fetch_notifications(const GetNotificationsRequest& request) {
  // `call` is not const because the plan may be appended to the query after it is built. The query
  // pairs keep the order version, platform, channel, and a GET carries no body.
  BackendCall call{
      .method = HttpMethod::kGet,
      .path = "/get-notifications",
      .query = {{"version", request.release.version},
                {"platform", request.release.platform},
                {"channel", request.release.channel}},
      .body = {},
      .reach_text = "Failed to reach notification backend: {}",
      .returned_text = "Notification backend returned {}: {}",
      .parse_text = "Failed to parse notification backend response: {}",
  };
  // An absent plan leaves the key out of the query instead of sending an empty value.
  if (request.plan) call.query.push_back({"plan", *request.plan});
  return call_backend(call, read_get_notifications_response);
}

std::expected<AckNotificationResponse, std::string> send_notification_ack(const AckNotificationRequest& request) {
  // The body is the compact JSON of the request, with keys in the order its write_json writes
  // them.
  const BackendCall call{
      .method = HttpMethod::kPost,
      .path = "/ack-notification",
      .query = {},
      .body = to_json_text(request),
      .reach_text = "Failed to reach notification ack backend: {}",
      .returned_text = "Notification ack backend returned {}: {}",
      .parse_text = "Failed to parse notification ack response: {}",
  };
  return call_backend(call, read_ack_notification_response);
}

void get_in_app_notifications(CommandCall call) {
  // BackendCommand ties the command name to its reader, validator and sender. run_backend_command
  // turns them into the single Reply answered below.
  constexpr BackendCommand<GetNotificationsRequest, GetNotificationsResponse> kCommand{
      "get_in_app_notifications", read_get_notifications_request, validate_get_notifications_request,
      fetch_notifications};
  call.responder.answer(run_backend_command(kCommand, call.payload));
}

void ack_notification(CommandCall call) {
  constexpr BackendCommand<AckNotificationRequest, AckNotificationResponse> kCommand{
      "ack_notification", read_ack_notification_request, validate_ack_notification_request, send_notification_ack};
  call.responder.answer(run_backend_command(kCommand, call.payload));
}

}  // namespace quorvel
