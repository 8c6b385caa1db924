// The files and folders of the user's data: folders and files that only the
// current user may open, whole-file reads, and whole-file replacement.
//
// Errors are the system's description of the failure (for example
// "Permission denied"); callers put them into their own messages.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// Creates `dir` and every missing parent, each new folder accessible to its
// owner only (mode 0700). Folders that already exist are left as they are.
// Fails when a component exists and is not a folder.
[[nodiscard]] std::expected<void, std::string> create_private_directories(const std::filesystem::path& dir);

// Writes `content` as a new file at `path`, readable and writable by its owner
// only (mode 0600). The file appears complete (written and flushed to disk
// under a temporary name `.<name>.XXXXXX` in the same folder, then linked into
// place) or not at all, and a file already at `path` is never replaced: the
// result is then false and nothing is written. The temporary file is locked
// (flock) for as long as it exists, so remove_abandoned_temp_files leaves it
// alone.
[[nodiscard]] std::expected<bool, std::string> create_private_file(const std::filesystem::path& path,
                                                                   std::string_view content);

// Removes the temporary files of create_private_file for `path` that a process
// left behind when it ended before linking them into place: regular files of
// this user named `.<name>.` and six letters or digits, beside `path`, that no
// process holds locked. Anything else, including a creator's file still at
// work, is left alone. Failures are ignored: nothing depends on the removal.
void remove_abandoned_temp_files(const std::filesystem::path& path);

// The whole content of the file at `path`, or nullopt when nothing is there.
[[nodiscard]] std::expected<std::optional<std::string>, std::string> read_file_if_exists(
    const std::filesystem::path& path);

// Reads with a bound. The files below are read only when they are regular
// files: opening one never waits (a FIFO without a writer is refused, not
// waited on), and what the user's data folder may hold instead (a FIFO, a
// device such as /dev/zero, a socket) is refused with kNotRegularFile, a
// folder with "Is a directory". More than the bound is refused with
// larger_than(bound), whatever the file's size said when it was opened.
inline constexpr std::string_view kNotRegularFile = "not a regular file";
// "larger than {max_bytes} bytes".
[[nodiscard]] std::string larger_than(std::size_t max_bytes);

// The whole content of the regular file at `path`, at most `max_bytes`, or
// nullopt when nothing is there.
[[nodiscard]] std::expected<std::optional<std::string>, std::string> read_regular_file_if_exists(
    const std::filesystem::path& path, std::size_t max_bytes);

// Standard input read to its end, at most `max_bytes`: a stream by nature,
// so anything may stand behind it, but no more than the bound is kept.
[[nodiscard]] std::expected<std::string, std::string> read_standard_input(std::size_t max_bytes);

// A regular file's content for reading, at most `max_bytes` (the refusals
// above): mapped into memory, read ahead at once, and never copied; an empty
// file, or one whose size tells nothing (as in /proc), is read into memory.
// The content stays valid as long as the object.
class FileContents {
 public:
  FileContents() = default;
  FileContents(FileContents&& other) noexcept;
  FileContents& operator=(FileContents&& other) noexcept;
  FileContents(const FileContents&) = delete;
  FileContents& operator=(const FileContents&) = delete;
  ~FileContents();

  // The content of the regular file at `path`, or nullopt when nothing is
  // there.
  [[nodiscard]] static std::expected<std::optional<FileContents>, std::string> open_if_exists(
      const std::filesystem::path& path, std::size_t max_bytes);

  [[nodiscard]] std::string_view text() const { return mapped_ ? std::string_view(mapped_, size_) : read_; }

 private:
  const char* mapped_ = nullptr;
  std::size_t size_ = 0;
  std::string read_;
};

// One file's new content, for replace_files.
struct FileContent {
  std::filesystem::path path;
  std::string_view content;
};

// Which file an operation on several files failed on, and the system's
// description of the failure.
struct FileFailure {
  std::filesystem::path path;
  std::string error;
};

// Replaces the whole content of every file in `files` together: all of them
// or, on any failure, none. Missing files are created (mode 0666 less the
// umask). Each text is written and flushed under a temporary name beside its
// file before any file is replaced; the earlier files are kept under backup
// names (hard links) until every rename has succeeded, and put back if one
// fails. An existing file that is read-only (it has no write permission bit,
// or this user may not write it) or a folder is refused before anything is
// written ("Permission denied", "Is a directory"). A failure leaves no
// temporary or backup file behind.
[[nodiscard]] std::expected<void, FileFailure> replace_files(std::span<const FileContent> files);

}  // namespace platform
