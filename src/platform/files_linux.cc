#include "platform/files.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace platform {
namespace {

std::string system_error_text(int err) { return std::error_code(err, std::generic_category()).message(); }

std::unexpected<std::string> last_error() { return std::unexpected(system_error_text(errno)); }

// Closes a descriptor at the end of its scope unless it was closed already.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes now; false (errno set) when the close reported an error.
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

// Removes a temporary file at the end of its scope unless it was released.
class TempFile {
 public:
  explicit TempFile(std::string path) : path_(std::move(path)) {}
  ~TempFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const char* c_str() const { return path_.c_str(); }
  void release() { path_.clear(); }

 private:
  std::string path_;
};

bool write_all(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    content.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Makes a new directory entry durable; filesystems that cannot sync a folder
// still keep the file, so a failure here is not reported.
void sync_directory(const std::filesystem::path& dir) {
  Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) ::fsync(fd.get());
}

}  // namespace

std::expected<void, std::string> create_private_directories(const std::filesystem::path& dir) {
  struct stat st;
  if (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {};  // the usual case
  std::filesystem::path current;
  for (const std::filesystem::path& part : dir) {
    current /= part;
    if (part.empty() || part == current.root_path()) continue;
    if (::mkdir(current.c_str(), 0700) == 0) continue;
    if (errno != EEXIST) return last_error();
    if (::stat(current.c_str(), &st) != 0) return last_error();
    if (!S_ISDIR(st.st_mode)) return std::unexpected(system_error_text(ENOTDIR));
  }
  return {};
}

std::expected<bool, std::string> create_private_file(const std::filesystem::path& path, std::string_view content) {
  std::filesystem::path dir = path.parent_path();
  if (dir.empty()) dir = ".";
  std::string temp_name = (dir / ("." + path.filename().string() + ".XXXXXX")).string();
  Fd fd(::mkostemp(temp_name.data(), O_CLOEXEC));
  if (fd.get() < 0) return last_error();
  TempFile temp(temp_name);
  if (::fchmod(fd.get(), 0600) != 0) return last_error();
  if (!write_all(fd.get(), content)) return last_error();
  if (::fsync(fd.get()) != 0) return last_error();
  if (!fd.close()) return last_error();

  // link() never replaces an existing name. Filesystems without hard links
  // get the same promise from rename with RENAME_NOREPLACE.
  if (::link(temp.c_str(), path.c_str()) == 0) {
    ::unlink(temp.c_str());
  } else {
    if (errno == EEXIST) return false;
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) {
      if (errno == EEXIST) return false;
      return last_error();
    }
  }
  temp.release();
  sync_directory(dir);
  return true;
}

std::expected<void, std::string> replace_file(const std::filesystem::path& path, std::string_view content) {
  std::filesystem::path dir = path.parent_path();
  if (dir.empty()) dir = ".";
  // A fresh name per attempt; O_EXCL never opens a file someone else made.
  const std::string stem = "." + path.filename().string() + "." + std::to_string(::getpid()) + ".";
  for (int attempt = 0;; ++attempt) {
    std::string temp_name = (dir / (stem + std::to_string(attempt) + ".tmp")).string();
    Fd fd(::open(temp_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.get() < 0) {
      if (errno == EEXIST && attempt < 100) continue;
      return last_error();
    }
    TempFile temp(temp_name);
    if (!write_all(fd.get(), content)) return last_error();
    if (::fsync(fd.get()) != 0) return last_error();
    if (!fd.close()) return last_error();
    if (::rename(temp.c_str(), path.c_str()) != 0) return last_error();
    temp.release();
    sync_directory(dir);
    return {};
  }
}

std::expected<std::optional<std::string>, std::string> read_file_if_exists(const std::filesystem::path& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOENT) return std::optional<std::string>();
    return last_error();
  }
  std::string content;
  char buffer[4096];
  while (true) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
  }
  return std::optional<std::string>(std::move(content));
}

}  // namespace platform
