// How kelvane's failures read. Every error the tool's functions return is
// already in the form the tool prints after "Error: ": the operating system's
// or the JSON reader's text as it comes, and the tool's own messages (such as
// "missing fixture") enclosed in double quotation marks.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quorvel::kelvane {

// `text` enclosed in double quotation marks.
[[nodiscard]] inline std::string own_message(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  out += text;
  out += '"';
  return out;
}

// A failure that concerns one file: its path, ": " and what went wrong, so
// that every printed error about a file names it.
[[nodiscard]] inline std::string file_message(const std::filesystem::path& path, std::string_view text) {
  return path.string() + ": " + std::string(text);
}

}  // namespace quorvel::kelvane
