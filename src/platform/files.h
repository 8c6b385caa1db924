// The files and folders of the user's data: folders and files that only the
// current user may open, whole-file reads, and whole-file replacement.
//
// Errors are the system's description of the failure (for example
// "Permission denied"); callers put them into their own messages.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Creates `dir` and every missing parent, each new folder accessible to its
// owner only (mode 0700). Folders that already exist are left as they are.
// Fails when a component exists and is not a folder.
[[nodiscard]] std::expected<void, std::string> create_private_directories(const std::filesystem::path& dir);

// Writes `content` as a new file at `path`, readable and writable by its owner
// only (mode 0600). The file appears complete (written and flushed to disk
// under a temporary name in the same folder, then linked into place) or not
// at all, and a file already at `path` is never replaced: the result is then
// false and nothing is written.
[[nodiscard]] std::expected<bool, std::string> create_private_file(const std::filesystem::path& path,
                                                                   std::string_view content);

// The whole content of the file at `path`, or nullopt when nothing is there.
[[nodiscard]] std::expected<std::optional<std::string>, std::string> read_file_if_exists(
    const std::filesystem::path& path);

// Replaces the whole content of the file at `path` with `content`, creating
// it when missing (mode 0666 less the umask). The text is written and flushed
// under a temporary name in the same folder and then renamed over `path`, so
// the file holds either its earlier content or all of the new one, never a
// part; a failure leaves no temporary file behind.
[[nodiscard]] std::expected<void, std::string> replace_file(const std::filesystem::path& path,
                                                            std::string_view content);

}  // namespace platform
