// The release triple the program sends the backend: application version,
// platform and release channel, and its validation.
//
// The texts are never altered: the case-insensitive checks compare ASCII
// lower-cased copies, and the backend receives what the page sent.
#pragma once

#include <array>
#include <expected>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/record_reader.h"

namespace quorvel {

struct CheckForUpdatesRequest {
  std::string version;
  std::string platform;  // "windows", "macos" or "linux" in any ASCII case
  std::string channel;   // "stable" or "beta" in any ASCII case
};

// Reads the triple from an object (`version`, `platform`, `channel`, all
// required texts) or an array of the three. Messages are the record reader's.
[[nodiscard]] std::expected<CheckForUpdatesRequest, std::string> read_check_for_updates_request(const Json& value);

// "{label} exceeds the allowed size limit".
[[nodiscard]] std::string size_limit_message(std::string_view label);

// The size checks alone: "App version", "Platform", "Channel", each at most
// 32 bytes, in this order.
[[nodiscard]] std::expected<void, std::string> check_release_sizes(const CheckForUpdatesRequest& request);

// The value checks alone, after lower-casing ASCII letters:
// "Platform must be one of windows, macos, or linux", then
// "Channel must be either stable or beta".
[[nodiscard]] std::expected<void, std::string> check_release_values(const CheckForUpdatesRequest& request);

// The size checks, then the value checks; the first failure is the result.
[[nodiscard]] std::expected<void, std::string> validate_release_request(const CheckForUpdatesRequest& request);

// The three reader rows of the triple, for records that begin with it and
// hold it as their member `release`.
template <typename T>
constexpr std::array<RecordField<T>, 3> release_fields() {
  return {{
      {"version", true, [](const Json& v, T& r) { return read_text(v, r.release.version); }},
      {"platform", true, [](const Json& v, T& r) { return read_text(v, r.release.platform); }},
      {"channel", true, [](const Json& v, T& r) { return read_text(v, r.release.channel); }},
  }};
}

}  // namespace quorvel
