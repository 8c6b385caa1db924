// Release versions as the updater compares them: MAJOR.MINOR.PATCH, an
// optional pre-release after "-" and optional build data after "+"
// ("0.3.0", "1.0.0-beta.2", "1.0.0+build.7").
//
// Ordering follows the usual precedence of such versions: numeric parts
// first; a pre-release sorts before the plain release; pre-release
// identifiers compare one by one, numbers numerically and below words, words
// byte-wise, and a shorter list first when all shared ones are equal. Build
// data never counts.
#pragma once

#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

struct ReleaseVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> prerelease;  // dot-separated identifiers, in order
};

// The version written in `text`, or "`{text}` is not a valid release version"
// when a part is missing, empty, has a character outside [0-9A-Za-z-], or a
// number has a leading zero or does not fit 64 bits.
[[nodiscard]] std::expected<ReleaseVersion, std::string> parse_release_version(std::string_view text);

[[nodiscard]] std::strong_ordering compare_versions(const ReleaseVersion& a, const ReleaseVersion& b);

}  // namespace quorvel
