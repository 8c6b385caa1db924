// In-app notifications: the page fetches the backend's notices for its
// version, platform, channel and plan, and acknowledges the ones the user
// dismisses. The program keeps no notification state of its own; it checks
// the shape of what the backend sends and passes it on.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "backend/release_request.h"
#include "base/json.h"
#include "base/json_cursor.h"
#include "call/command.h"

namespace quorvel {

struct GetNotificationsRequest {
  CheckForUpdatesRequest release;
  std::optional<std::string> plan;  // at most 32 bytes; sent when present
};

struct NotificationItem {
  std::string id;
  std::string kind;
  std::string title;
  std::string body;
  std::string severity;
  std::optional<std::string> cta_label;
  std::optional<std::string> cta_url;
  bool dismissible = false;
};

struct GetNotificationsResponse {
  std::vector<NotificationItem> items;
  std::optional<std::string> message;
};

struct AckNotificationRequest {
  std::string notification_id;  // at most 128 bytes
  std::string device_id_hash;   // at most 128 bytes
};

struct AckNotificationResponse {
  bool ok = false;
  std::optional<std::string> message;
};

// Readers (object or array form; the backend's replies from their text, the
// arguments from their parsed values) and the compact writers (every key,
// null for an absent value, keys in declaration order).
[[nodiscard]] std::expected<GetNotificationsRequest, std::string> read_get_notifications_request(const Json& value);
[[nodiscard]] std::expected<GetNotificationsResponse, std::string> read_get_notifications_response(JsonCursor& reply);
[[nodiscard]] std::expected<AckNotificationRequest, std::string> read_ack_notification_request(const Json& value);
[[nodiscard]] std::expected<AckNotificationResponse, std::string> read_ack_notification_response(JsonCursor& reply);
void write_json(JsonWriter& w, const NotificationItem& item);
void write_json(JsonWriter& w, const GetNotificationsResponse& response);
// The POST body of an acknowledgement: notificationId, deviceIdHash.
void write_json(JsonWriter& w, const AckNotificationRequest& request);
void write_json(JsonWriter& w, const AckNotificationResponse& response);

// The size checks of the triple, then of `plan` ("Plan"), then the triple's
// value checks.
[[nodiscard]] std::expected<void, std::string> validate_get_notifications_request(
    const GetNotificationsRequest& request);
// "Notification id", then "Device id hash", each at most 128 bytes.
[[nodiscard]] std::expected<void, std::string> validate_ack_notification_request(const AckNotificationRequest& request);

// GET /get-notifications?version=..&platform=..&channel=..[&plan=..].
[[nodiscard]] std::expected<GetNotificationsResponse, std::string> fetch_notifications(
    const GetNotificationsRequest& request);
// POST /ack-notification with {"notificationId":..,"deviceIdHash":..}.
[[nodiscard]] std::expected<AckNotificationResponse, std::string> send_notification_ack(
    const AckNotificationRequest& request);

// The commands: argument `payload`, answered with the reply record.
void get_in_app_notifications(CommandCall call);
void ack_notification(CommandCall call);

}  // namespace quorvel
