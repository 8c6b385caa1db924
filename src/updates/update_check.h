// Asking the backend whether a newer release exists, and telling it that this
// installation runs a release. Both are thin clients: the backend decides,
// the program relays its answer and remembers nothing.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "backend/release_request.h"
#include "base/json.h"
#include "base/json_cursor.h"

namespace quorvel {

struct CheckForUpdatesResponse {
  bool update_available = false;
  std::optional<std::string> latest_version;
  std::optional<std::string> minimum_supported_version;
  bool mandatory = false;
  std::optional<std::string> download_url;
  std::optional<std::string> signature;
  std::optional<std::string> release_notes;
  std::optional<std::string> published_at;
  std::optional<std::string> message;
};

struct RecordReleaseInstallRequest {
  CheckForUpdatesRequest release;
  std::string device_id_hash;  // any text; not checked
};

struct RecordReleaseInstallResponse {
  bool ok = false;
  std::optional<bool> counted_install;
  std::optional<std::string> message;
};

// Readers (object or array form; the backend's replies from their text, the
// argument from its parsed value) and compact writers (every key in
// declaration order, null for an absent value).
[[nodiscard]] std::expected<CheckForUpdatesResponse, std::string> read_check_for_updates_response(JsonCursor& reply);
[[nodiscard]] std::expected<RecordReleaseInstallRequest, std::string> read_record_release_install_request(
    const Json& value);
[[nodiscard]] std::expected<RecordReleaseInstallResponse, std::string> read_record_release_install_response(
    JsonCursor& reply);
void write_json(JsonWriter& w, const CheckForUpdatesResponse& response);
// The triple's members first, then deviceIdHash.
void write_json(JsonWriter& w, const RecordReleaseInstallRequest& request);
void write_json(JsonWriter& w, const RecordReleaseInstallResponse& response);

// GET /update-check?version=..&platform=..&channel=.. for a validated triple.
[[nodiscard]] std::expected<CheckForUpdatesResponse, std::string> fetch_update_check(
    const CheckForUpdatesRequest& request);

// POST /record-release-install with the request as its body, for a request
// whose triple was validated.
[[nodiscard]] std::expected<RecordReleaseInstallResponse, std::string> send_release_install(
    const RecordReleaseInstallRequest& request);

}  // namespace quorvel
