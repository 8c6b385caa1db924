/*
 * Reads the triple through the shared record reader, wrapping it in TripleRecord so the
 * release_fields rows apply, and validates it with two tables of member pointers: byte-size limits
 * first, then allowed lower-cased values. Table order is the order failures are reported, and the
 * first failure ends the check.
 */
#include "backend/release_request.h"

#include <algorithm>
#include <span>

#include "base/text_case.h"

namespace quorvel {
namespace {

// The triple as the one member of a record, so that it shares the rows of
// the records that begin with it.
struct TripleRecord {
  // Named release because the release_fields rows write through r.release.
  CheckForUpdatesRequest release;
};
constexpr auto kTripleFields = release_fields<TripleRecord>();

constexpr std::size_t kMaxReleaseTextBytes = 32;

struct SizeRule {
  std::string_view label;
  std::string CheckForUpdatesRequest::*field;
};
constexpr SizeRule kSizeRules[] = {
    {"App version", &CheckForUpdatesRequest::version},
    {"Platform", &CheckForUpdatesRequest::platform},
    {"Channel", &CheckForUpdatesRequest::channel},
};

constexpr std::string_view kPlatforms[] = {"windows", "macos", "linux"};
constexpr std::string_view kChannels[] = {"stable", "beta"};

struct ValueRule {
  std::string CheckForUpdatesRequest::*field;
  // A view over kPlatforms or kChannels, which stay alive as constants.
  std::span<const std::string_view> allowed;
  std::string_view message;
};
constexpr ValueRule kValueRules[] = {
    {&CheckForUpdatesRequest::platform, kPlatforms, "Platform must be one of windows, macos, or linux"},
    {&CheckForUpdatesRequest::channel, kChannels, "Channel must be either stable or beta"},
};

}  // namespace

std::expected<CheckForUpdatesRequest, std::string> read_check_for_updates_request(const Json& value) {
  auto record = read_record<TripleRecord>(value, "CheckForUpdatesRequest", kTripleFields);
  if (!record) return std::unexpected(record.error());
  // The triple is moved out of the record that read it.
  return std::move(record->release);
}

std::string size_limit_message(std::string_view label) {
  return std::string(label) + " exceeds the allowed size limit";
}

std::expected<void, std::string> check_release_sizes(const CheckForUpdatesRequest& request) {
  for (const SizeRule& rule : kSizeRules) {
    // Strictly greater: a 32-byte value passes, a 33-byte one fails.
    if ((request.*rule.field).size() > kMaxReleaseTextBytes) {
      return std::unexpected(size_limit_message(rule.label));
    }
  }
  return {};
}

std::expected<void, std::string> check_release_values(const CheckForUpdatesRequest& request) {
  for (const ValueRule& rule : kValueRules) {
    // A lowered copy leaves the request as sent; "Linux" passes, but "linux " does not, since
    // nothing is trimmed.
    std::string lowered = ascii_lower(request.*rule.field);
    if (std::find(rule.allowed.begin(), rule.allowed.end(), lowered) == rule.allowed.end()) {
      return std::unexpected(std::string(rule.message));
    }
  }
  return {};
}

std::expected<void, std::string> validate_release_request(const CheckForUpdatesRequest& request) {
  // Sizes first, so an oversized platform reports its size, not its value.
  if (auto sizes = check_release_sizes(request); !sizes) return sizes;
  return check_release_values(request);
}

}  // namespace quorvel
