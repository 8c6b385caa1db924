/*
 * Reads each candidate identity file in order through read_file_if_exists and returns the first
 * line that is not blank, trimmed. When no file yields one, it fails with the reason for the last
 * file tried, because each miss overwrites `why`.
 */
#include "platform/machine_identity.h"

#include "platform/files.h"

namespace platform {
namespace {

// Cuts at the first newline, then strips spaces, tabs, CR, VT and FF from both ends, so "  ab
// \r\n" gives "ab". A line holding only blanks gives an empty view, which the caller treats as no
// identity.
std::string_view first_line_trimmed(std::string_view text) {
  text = text.substr(0, text.find('\n'));
  constexpr std::string_view kBlanks = " \t\r\v\f";
  const std::size_t begin = text.find_first_not_of(kBlanks);
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(kBlanks) - begin + 1);
}

}  // namespace

std::expected<std::string, std::string> machine_identity_from(std::span<const std::filesystem::path> files) {
  std::string why = "no machine identity file was given";
  for (const std::filesystem::path& file : files) {
    auto content = read_file_if_exists(file);
    if (!content) {
      why = file.string() + ": " + content.error();
    } else if (!*content) {
      why = file.string() + ": not found";
    } else if (std::string_view id = first_line_trimmed(**content); !id.empty()) {
      return std::string(id);
    } else {
      why = file.string() + ": empty";
    }
  }
  return std::unexpected(why);
}

std::expected<std::string, std::string> machine_identity() {
  static const std::filesystem::path kFiles[] = {"/etc/machine-id", "/var/lib/dbus/machine-id"};
  return machine_identity_from(kFiles);
}

}  // namespace platform
