/*
 * File helpers for the checklist: reading a scenario as JSON, resolving a fixture name under the
 * fixtures folder, and writing the output documents. Each failure becomes a message that names the
 * path through file_message. A rejected fixture name uses own_message instead.
 */
#include "kelvane/files.h"

#include <cerrno>
#include <system_error>

#include "base/utf8.h"
#include "kelvane/messages.h"
#include "platform/files.h"

namespace quorvel::kelvane {

std::expected<Json, std::string> read_json_file(const std::filesystem::path& path) {
  auto content = platform::read_file_if_exists(path);
  if (!content) return std::unexpected(file_message(path, content.error()));
  // A missing file arrives as an empty optional. It is reported with the system's text for ENOENT,
  // so it reads like any other file error.
  if (!*content) {
    return std::unexpected(file_message(path, std::error_code(ENOENT, std::generic_category()).message()));
  }
  // Invalid UTF-8 is rejected before parsing, and the describe_invalid_utf8 text is reported with
  // the path.
  if (auto fault = describe_invalid_utf8(**content)) return std::unexpected(file_message(path, *fault));
  auto value = parse_json(**content);
  if (!value) return std::unexpected(file_message(path, value.error()));
  return value;
}

std::expected<std::filesystem::path, std::string> fixture_path(const std::filesystem::path& folder,
                                                               std::string_view name) {
  const std::filesystem::path relative(name);
  // This rejects absolute names and any ".." part: "a/../b" fails even though it stays inside the
  // folder, while "a/./b" passes.
  bool leaves_folder = relative.has_root_name() || relative.has_root_directory();
  for (const std::filesystem::path& part : relative) {
    if (part == "..") leaves_folder = true;
  }
  if (leaves_folder) {
    return std::unexpected(own_message("fixture name must be a path inside the fixtures folder: " + std::string(name)));
  }
  return folder / relative;
}

std::expected<void, std::string> write_output_files(std::span<const platform::FileContent> outputs) {
  auto written = platform::replace_files(outputs);
  // The failing path and its error, as reported by replace_files, form the message.
  if (!written) return std::unexpected(file_message(written.error().path, written.error().error));
  return {};
}

}  // namespace quorvel::kelvane
