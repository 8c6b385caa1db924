// Where a downloaded update package lives and how it is started.
//
// The package goes into a folder of its own that only the current user may
// enter (0700), as a new file only the user may read (0600). Once written it
// is sealed: closed and opened again read-only, checked to be the same file.
// The checks read it through that descriptor and the installer is started
// from the same descriptor, so the program started is exactly the file that
// was checked. On this system starting it means: make it executable by its
// owner, run it as a new process in a session of its own with no arguments,
// its standard streams on /dev/null, its working folder "/", and do not wait
// for it. No shell is involved.
//
// Errors are the system's description of the failure ("Permission denied"),
// prefixed with what was being done.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// The name this system has in update manifests: "linux".
[[nodiscard]] std::string_view update_platform_name();

// $TMPDIR when it is an absolute path, else /tmp.
[[nodiscard]] std::filesystem::path temp_folder();

// A fresh folder "quorvel-update-XXXXXX" under `parent`, mode 0700, removed
// with everything in it when the object goes away.
class UpdateWorkDir {
 public:
  [[nodiscard]] static std::expected<UpdateWorkDir, std::string> create(const std::filesystem::path& parent);
  UpdateWorkDir(UpdateWorkDir&& other) noexcept;
  UpdateWorkDir& operator=(UpdateWorkDir&&) = delete;
  ~UpdateWorkDir();

  const std::filesystem::path& path() const { return path_; }

 private:
  explicit UpdateWorkDir(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

class PackageFile {
 public:
  // A new file at `path` (0600); fails when anything is there already.
  [[nodiscard]] static std::expected<PackageFile, std::string> create(const std::filesystem::path& path);
  PackageFile(PackageFile&& other) noexcept;
  PackageFile& operator=(PackageFile&&) = delete;
  ~PackageFile();

  // Appends bytes; only before seal().
  [[nodiscard]] std::expected<void, std::string> append(std::string_view bytes);
  // Ends writing and keeps the file open read-only.
  [[nodiscard]] std::expected<void, std::string> seal();
  // Reads the sealed file from its start, handing each chunk to `sink`;
  // returns the number of bytes read.
  [[nodiscard]] std::expected<std::uint64_t, std::string> read_all(const std::function<void(std::string_view)>& sink);
  // Starts the sealed file as described above. Success means the new process
  // is running the file; it is not waited for.
  [[nodiscard]] std::expected<void, std::string> launch_detached();

 private:
  PackageFile(std::filesystem::path path, int fd) : path_(std::move(path)), fd_(fd) {}
  std::filesystem::path path_;
  int fd_ = -1;
  bool sealed_ = false;
};

}  // namespace platform
