/*
 * Parses release versions of the form major.minor.patch, with an optional "-" prerelease part and
 * "+" build part, and orders them. Build identifiers are checked for syntax and then dropped.
 * Prerelease identifiers are kept as text and ordered by compare_identifiers, numerically when
 * both are all digits.
 */
#include "updates/release_version.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "base/quoted_text.h"

namespace quorvel {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_char(char c) { return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-'; }

bool all_digits(std::string_view s) { return std::ranges::all_of(s, is_digit); }

// A number without a leading zero ("0" itself is fine) that fits 64 bits.
std::optional<std::uint64_t> read_number(std::string_view s) {
  if (s.empty() || !all_digits(s) || (s.size() > 1 && s.front() == '0')) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// Splits `s` at `sep`; every part must be a non-empty identifier.
std::optional<std::vector<std::string_view>> identifiers(std::string_view s, char sep) {
  // An empty part fails, so "1..2" or a trailing "." is refused. "rc.1" gives ["rc", "1"].
  std::vector<std::string_view> parts;
  while (true) {
    std::size_t at = s.find(sep);
    std::string_view part = s.substr(0, at);
    if (part.empty() || !std::ranges::all_of(part, is_identifier_char)) return std::nullopt;
    parts.push_back(part);
    if (at == std::string_view::npos) return parts;
    s.remove_prefix(at + 1);
  }
}

std::strong_ordering compare_identifiers(std::string_view a, std::string_view b) {
  const bool a_num = all_digits(a);
  const bool b_num = all_digits(b);
  if (a_num && b_num) {
    // Neither has a leading zero, so the longer one is the larger.
    if (a.size() != b.size()) return a.size() <=> b.size();
    // Digit strings of equal length compare as text: "12" is less than "19", while "10" beats "9"
    // on length alone.
    return a.compare(b) <=> 0;
  }
  // An all-digit identifier sorts below one containing a letter or dash, so "2" is less than
  // "alpha".
  if (a_num != b_num) return a_num ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

}  // namespace

std::expected<ReleaseVersion, std::string> parse_release_version(std::string_view text) {
  auto invalid = [&] { return std::unexpected("`" + quoted_text(text) + "` is not a valid release version"); };
  std::string_view rest = text;
  // The build part is split off first at the first '+', so dashes inside it are never taken as a
  // prerelease.
  if (std::size_t plus = rest.find('+'); plus != std::string_view::npos) {
    if (!identifiers(rest.substr(plus + 1), '.')) return invalid();
    rest = rest.substr(0, plus);
  }
  ReleaseVersion version;
  // The first '-' starts the prerelease and later dashes stay inside identifiers: "1.2.3-rc-1.2"
  // gives ["rc-1", "2"].
  if (std::size_t dash = rest.find('-'); dash != std::string_view::npos) {
    auto pre = identifiers(rest.substr(dash + 1), '.');
    if (!pre) return invalid();
    for (std::string_view id : *pre) {
      // Numeric identifiers are read only to refuse leading zeros such as "01" or overflow; they
      // are still stored as text.
      if (all_digits(id) && !read_number(id)) return invalid();
      version.prerelease.emplace_back(id);
    }
    rest = rest.substr(0, dash);
  }
  auto core = identifiers(rest, '.');
  if (!core || core->size() != 3) return invalid();
  auto major = read_number((*core)[0]);
  auto minor = read_number((*core)[1]);
  auto patch = read_number((*core)[2]);
  if (!major || !minor || !patch) return invalid();
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

std::strong_ordering compare_versions(const ReleaseVersion& a, const ReleaseVersion& b) {
  if (auto c = a.major <=> b.major; c != 0) return c;
  if (auto c = a.minor <=> b.minor; c != 0) return c;
  if (auto c = a.patch <=> b.patch; c != 0) return c;
  // Comparing the two bools ranks a version without a prerelease above one with it, so 1.0.0 is
  // greater than 1.0.0-rc.1. Two versions that both lack one are equal.
  if (a.prerelease.empty() || b.prerelease.empty()) {
    return a.prerelease.empty() <=> b.prerelease.empty();
  }
  const std::size_t shared = std::min(a.prerelease.size(), b.prerelease.size());
  for (std::size_t i = 0; i < shared; ++i) {
    if (auto c = compare_identifiers(a.prerelease[i], b.prerelease[i]); c != 0) return c;
  }
  // When all shared identifiers match, the longer list is greater, so 1.0.0-rc.1 is greater than
  // 1.0.0-rc.
  return a.prerelease.size() <=> b.prerelease.size();
}

}  // namespace quorvel
