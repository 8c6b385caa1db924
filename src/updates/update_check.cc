/*
 * Maps the update-check and release-install messages to and from JSON and sends the two backend
 * calls. Each record has a RecordField table of key, required flag and a lambda that reads one
 * value into its member. read_record and read_record_text walk those tables, and the write_json
 * overloads emit the same keys in the same order. fetch_update_check and send_release_install only
 * describe a BackendCall and hand it to call_backend together with the matching response reader.
 */
#include "updates/update_check.h"

#include "backend/client.h"
#include "base/record_text_reader.h"

namespace quorvel {
namespace {

using UpdateField = RecordField<CheckForUpdatesResponse>;
// Only updateAvailable and mandatory are required; every other key may be absent and is read into
// an optional member.
constexpr UpdateField kUpdateFields[] = {
    {"updateAvailable", true,
     [](const Json& v, CheckForUpdatesResponse& r) { return read_bool(v, r.update_available); }},
    {"latestVersion", false,
     [](const Json& v, CheckForUpdatesResponse& r) { return read_opt_text(v, r.latest_version); }},
    {"minimumSupportedVersion", false,
     [](const Json& v, CheckForUpdatesResponse& r) { return read_opt_text(v, r.minimum_supported_version); }},
    {"mandatory", true, [](const Json& v, CheckForUpdatesResponse& r) { return read_bool(v, r.mandatory); }},
    {"downloadUrl", false, [](const Json& v, CheckForUpdatesResponse& r) { return read_opt_text(v, r.download_url); }},
    {"signature", false, [](const Json& v, CheckForUpdatesResponse& r) { return read_opt_text(v, r.signature); }},
    {"releaseNotes", false,
     [](const Json& v, CheckForUpdatesResponse& r) { return read_opt_text(v, r.release_notes); }},
    {"publishedAt", false, [](const Json& v, CheckForUpdatesResponse& r) { return read_opt_text(v, r.published_at); }},
    {"message", false, [](const Json& v, CheckForUpdatesResponse& r) { return read_opt_text(v, r.message); }},
};

// The first three entries are taken from the table release_fields builds for the triple rather
// than restated here. deviceIdHash is then added as a required text.
constexpr auto kTripleFields = release_fields<RecordReleaseInstallRequest>();
constexpr RecordField<RecordReleaseInstallRequest> kInstallRequestFields[] = {
    kTripleFields[0],
    kTripleFields[1],
    kTripleFields[2],
    {"deviceIdHash", true,
     [](const Json& v, RecordReleaseInstallRequest& r) { return read_text(v, r.device_id_hash); }},
};

using InstallField = RecordField<RecordReleaseInstallResponse>;
// Only ok is required; countedInstall and message may be missing.
constexpr InstallField kInstallResponseFields[] = {
    {"ok", true, [](const Json& v, RecordReleaseInstallResponse& r) { return read_bool(v, r.ok); }},
    {"countedInstall", false,
     [](const Json& v, RecordReleaseInstallResponse& r) { return read_opt_bool(v, r.counted_install); }},
    {"message", false, [](const Json& v, RecordReleaseInstallResponse& r) { return read_opt_text(v, r.message); }},
};

}  // namespace

std::expected<CheckForUpdatesResponse, std::string> read_check_for_updates_response(JsonCursor& reply) {
  return read_record_text<CheckForUpdatesResponse>(reply, "CheckForUpdatesResponse", kUpdateFields);
}

std::expected<RecordReleaseInstallRequest, std::string> read_record_release_install_request(const Json& value) {
  return read_record<RecordReleaseInstallRequest>(value, "RecordReleaseInstallRequest", kInstallRequestFields);
}

std::expected<RecordReleaseInstallResponse, std::string> read_record_release_install_response(JsonCursor& reply) {
  return read_record_text<RecordReleaseInstallResponse>(reply, "RecordReleaseInstallResponse", kInstallResponseFields);
}

// Members are written in the same order as the reader table kUpdateFields.
void write_json(JsonWriter& w, const CheckForUpdatesResponse& response) {
  w.begin_object();
  w.member("updateAvailable", response.update_available);
  w.member("latestVersion", response.latest_version);
  w.member("minimumSupportedVersion", response.minimum_supported_version);
  w.member("mandatory", response.mandatory);
  w.member("downloadUrl", response.download_url);
  w.member("signature", response.signature);
  w.member("releaseNotes", response.release_notes);
  w.member("publishedAt", response.published_at);
  w.member("message", response.message);
  w.end_object();
}

// The triple is flattened into the top-level object rather than nested under a key, the same
// layout kInstallRequestFields reads.
void write_json(JsonWriter& w, const RecordReleaseInstallRequest& request) {
  w.begin_object();
  w.member("version", request.release.version);
  w.member("platform", request.release.platform);
  w.member("channel", request.release.channel);
  w.member("deviceIdHash", request.device_id_hash);
  w.end_object();
}

void write_json(JsonWriter& w, const RecordReleaseInstallResponse& response) {
  w.begin_object();
  w.member("ok", response.ok);
  w.member("countedInstall", response.counted_install);
  w.member("message", response.message);
  w.end_object();
}

// The triple travels as query parameters and the body is empty. The three texts are the messages
// for an unreachable backend, a non-success status and an unreadable reply, with {} marking where
// details go.
std::expected<CheckForUpdatesResponse, std::string> fetch_update_check(const CheckForUpdatesRequest& request) {
  const BackendCall call{
      .method = HttpMethod::kGet,
      .path = "/update-check",
      .query = {{"version", request.version}, {"platform", request.platform}, {"channel", request.channel}},
      .body = {},
      .reach_text = "Failed to reach update backend: {}",
      .returned_text = "Update backend returned {}: {}",
      .parse_text = "Failed to parse update backend response: {}",
  };
  return call_backend(call, read_check_for_updates_response);
}

// Unlike the check, the request goes as a JSON body produced by to_json_text, and the query stays
// empty.
std::expected<RecordReleaseInstallResponse, std::string> send_release_install(
    const RecordReleaseInstallRequest& request) {
  const BackendCall call{
      .method = HttpMethod::kPost,
      .path = "/record-release-install",
      .query = {},
      .body = to_json_text(request),
      .reach_text = "Failed to reach release install backend: {}",
      .returned_text = "Release install backend returned {}: {}",
      .parse_text = "Failed to parse release install response: {}",
  };
  return call_backend(call, read_record_release_install_response);
}

}  // namespace quorvel
