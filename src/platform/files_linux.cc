#include "platform/files.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <system_error>
#include <utility>
#include <vector>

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
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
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
  TempFile(TempFile&& other) noexcept : path_(std::exchange(other.path_, {})) {}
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

// The name of a temporary file of create_private_file for a file named
// `name`: "." + name + "." and the six letters or digits mkostemp chose.
std::string temp_prefix(const std::filesystem::path& path) { return "." + path.filename().string() + "."; }

bool is_temp_name(std::string_view name, std::string_view prefix) {
  constexpr std::size_t kRandomChars = 6;
  if (name.size() != prefix.size() + kRandomChars || !name.starts_with(prefix)) return false;
  for (char c : name.substr(prefix.size())) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// Removes `path` when it is a regular file of ours that nobody holds locked.
// The lock is taken before the name is checked again, so a creator that locks
// its file later finds it unlinked and starts over with a new one.
void remove_if_abandoned(const std::filesystem::path& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return;
  struct stat held;
  if (::fstat(fd.get(), &held) != 0 || !S_ISREG(held.st_mode) || held.st_uid != ::geteuid()) return;
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return;  // a creator is still at work
  struct stat named;
  if (::lstat(path.c_str(), &named) != 0 || named.st_dev != held.st_dev || named.st_ino != held.st_ino) return;
  ::unlink(path.c_str());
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
  // Held until the temporary name is gone: a second descriptor of the same
  // open file keeps the lock after `fd` is closed.
  std::optional<Fd> lock;
  std::optional<TempFile> temp;
  std::optional<Fd> fd;
  while (!lock) {
    std::string temp_name = (dir / (temp_prefix(path) + "XXXXXX")).string();
    fd.emplace(::mkostemp(temp_name.data(), O_CLOEXEC));
    if (fd->get() < 0) return last_error();
    temp.emplace(temp_name);
    if (::flock(fd->get(), LOCK_EX) != 0) return last_error();
    struct stat st;
    if (::fstat(fd->get(), &st) != 0) return last_error();
    if (st.st_nlink == 0) {
      // Taken for an abandoned file before we locked it: try a new name.
      temp->release();
      continue;
    }
    lock.emplace(::dup(fd->get()));
    if (lock->get() < 0) return last_error();
  }
  if (::fchmod(fd->get(), 0600) != 0) return last_error();
  if (!write_all(fd->get(), content)) return last_error();
  if (::fsync(fd->get()) != 0) return last_error();
  if (!fd->close()) return last_error();

  // link() never replaces an existing name. Filesystems without hard links
  // get the same promise from rename with RENAME_NOREPLACE.
  if (::link(temp->c_str(), path.c_str()) == 0) {
    ::unlink(temp->c_str());
  } else {
    if (errno == EEXIST) return false;
    if (::renameat2(AT_FDCWD, temp->c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) {
      if (errno == EEXIST) return false;
      return last_error();
    }
  }
  temp->release();
  sync_directory(dir);
  return true;
}

void remove_abandoned_temp_files(const std::filesystem::path& path) {
  std::filesystem::path dir = path.parent_path();
  if (dir.empty()) dir = ".";
  const std::string prefix = temp_prefix(path);
  std::error_code ec;
  std::filesystem::directory_iterator entries(dir, ec);
  for (; !ec && entries != std::filesystem::directory_iterator(); entries.increment(ec)) {
    const std::string name = entries->path().filename().string();
    if (is_temp_name(name, prefix)) remove_if_abandoned(dir / name);
  }
}

std::expected<void, FileFailure> replace_files(std::span<const FileContent> files) {
  auto failure = [](const std::filesystem::path& path, int err) {
    return std::unexpected(FileFailure{path, system_error_text(err)});
  };
  auto folder_of = [](const std::filesystem::path& path) {
    const std::filesystem::path dir = path.parent_path();
    return dir.empty() ? std::filesystem::path(".") : dir;
  };
  // A fresh name per attempt; O_EXCL and link() never take a name someone
  // else made.
  auto side_name = [](const std::filesystem::path& path, int attempt, std::string_view kind) {
    return (path.parent_path() / ("." + path.filename().string() + "." + std::to_string(::getpid()) + "." +
                                  std::to_string(attempt) + std::string(kind)))
        .string();
  };

  // Everything that would refuse a file is looked at before anything changes.
  std::vector<bool> existed;
  for (const FileContent& file : files) {
    struct stat st;
    if (::stat(file.path.c_str(), &st) != 0) {
      if (errno != ENOENT) return failure(file.path, errno);
      existed.push_back(false);
      continue;
    }
    if (S_ISDIR(st.st_mode)) return failure(file.path, EISDIR);
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return failure(file.path, EACCES);
    if (::access(file.path.c_str(), W_OK) != 0) return failure(file.path, errno);
    existed.push_back(true);
  }

  std::vector<TempFile> temps;
  for (const FileContent& file : files) {
    for (int attempt = 0;; ++attempt) {
      std::string temp_name = side_name(file.path, attempt, ".tmp");
      Fd fd(::open(temp_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
      if (fd.get() < 0) {
        if (errno == EEXIST && attempt < 100) continue;
        return failure(file.path, errno);
      }
      TempFile temp(std::move(temp_name));
      if (!write_all(fd.get(), file.content) || ::fsync(fd.get()) != 0 || !fd.close()) {
        return failure(file.path, errno);
      }
      temps.push_back(std::move(temp));
      break;
    }
  }

  // The earlier files stay reachable under a second name until the end.
  std::vector<std::optional<TempFile>> backups(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!existed[i]) continue;
    for (int attempt = 0;; ++attempt) {
      std::string backup_name = side_name(files[i].path, attempt, ".old");
      if (::link(files[i].path.c_str(), backup_name.c_str()) == 0) {
        backups[i].emplace(std::move(backup_name));
        break;
      }
      if (errno == EEXIST && attempt < 100) continue;
      return failure(files[i].path, errno);
    }
  }

  for (std::size_t i = 0; i < files.size(); ++i) {
    if (::rename(temps[i].c_str(), files[i].path.c_str()) == 0) {
      temps[i].release();
      continue;
    }
    const int err = errno;
    // Put back what was already replaced.
    for (std::size_t j = 0; j < i; ++j) {
      if (backups[j]) {
        if (::rename(backups[j]->c_str(), files[j].path.c_str()) == 0) backups[j]->release();
      } else {
        ::unlink(files[j].path.c_str());
      }
    }
    return failure(files[i].path, err);
  }
  for (const FileContent& file : files) sync_directory(folder_of(file.path));
  return {};  // the backups go at the end of their scope
}

namespace {

// Reads `fd` to its end into one text, at most `max_bytes`. `room` is what to
// ask for first: a regular file's size and one byte more, so that the end
// shows without growing the text; after that the text grows by doubling,
// never past one byte over the bound.
std::expected<std::string, std::string> read_to_end(int fd, std::size_t room, std::size_t max_bytes) {
  std::string content;
  int error = 0;
  bool at_end = false;
  while (!at_end && error == 0) {
    const std::size_t start = content.size();
    if (start > max_bytes) return std::unexpected(larger_than(max_bytes));
    content.resize_and_overwrite(start + std::min(room, max_bytes - start + 1), [&](char* data, std::size_t size) {
      std::size_t filled = start;
      while (filled < size) {
        const ssize_t n = ::read(fd, data + filled, size - filled);
        if (n < 0) {
          if (errno == EINTR) continue;
          error = errno;
          break;
        }
        if (n == 0) {
          at_end = true;
          break;
        }
        filled += static_cast<std::size_t>(n);
      }
      return filled;
    });
    room = content.size();
  }
  if (error != 0) return std::unexpected(system_error_text(error));
  return content;
}

// The first room read_to_end asks for: a regular file's size and one more
// byte, or a page for anything else.
std::size_t first_room(const struct stat& st) {
  constexpr std::size_t kPage = 4096;
  return S_ISREG(st.st_mode) && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : kPage;
}

// A regular file opened for reading, with its size when opened.
struct RegularFile {
  Fd fd;
  struct stat st;
};

// Opens the regular file at `path`, or nullopt when nothing is there. The
// open does not wait (a FIFO without a writer would hold it for ever); what
// is not a regular file, or is larger than `max_bytes`, is refused.
std::expected<std::optional<RegularFile>, std::string> open_regular_file(const std::filesystem::path& path,
                                                                         std::size_t max_bytes) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOENT) return std::nullopt;
    return last_error();
  }
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) return last_error();
  if (S_ISDIR(st.st_mode)) return std::unexpected(system_error_text(EISDIR));
  if (!S_ISREG(st.st_mode)) return std::unexpected(std::string(kNotRegularFile));
  if (static_cast<std::uintmax_t>(st.st_size) > max_bytes) return std::unexpected(larger_than(max_bytes));
  // Reads wait for data again, as on any regular file.
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return last_error();
  return std::optional<RegularFile>(RegularFile{std::move(fd), st});
}

}  // namespace

std::string larger_than(std::size_t max_bytes) { return "larger than " + std::to_string(max_bytes) + " bytes"; }

FileContents::FileContents(FileContents&& other) noexcept
    : mapped_(std::exchange(other.mapped_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      read_(std::move(other.read_)) {}

FileContents& FileContents::operator=(FileContents&& other) noexcept {
  if (this != &other) {
    if (mapped_) ::munmap(const_cast<char*>(mapped_), size_);
    mapped_ = std::exchange(other.mapped_, nullptr);
    size_ = std::exchange(other.size_, 0);
    read_ = std::move(other.read_);
  }
  return *this;
}

FileContents::~FileContents() {
  if (mapped_) ::munmap(const_cast<char*>(mapped_), size_);
}

std::expected<std::optional<FileContents>, std::string> FileContents::open_if_exists(const std::filesystem::path& path,
                                                                                     std::size_t max_bytes) {
  auto file = open_regular_file(path, max_bytes);
  if (!file) return std::unexpected(file.error());
  if (!*file) return std::optional<FileContents>();
  const int fd = (*file)->fd.get();
  const struct stat& st = (*file)->st;
  FileContents contents;
  if (st.st_size > 0) {
    const auto size = static_cast<std::size_t>(st.st_size);
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (map != MAP_FAILED) {
      contents.mapped_ = static_cast<const char*>(map);
      contents.size_ = size;
      return std::optional<FileContents>(std::move(contents));
    }
  }
  // An empty file, one whose size says nothing (as in /proc), or one that
  // cannot be mapped is read.
  auto read = read_to_end(fd, first_room(st), max_bytes);
  if (!read) return std::unexpected(read.error());
  contents.read_ = std::move(*read);
  return std::optional<FileContents>(std::move(contents));
}

std::expected<std::optional<std::string>, std::string> read_file_if_exists(const std::filesystem::path& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOENT) return std::optional<std::string>();
    return last_error();
  }
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) st.st_mode = 0;
  auto content = read_to_end(fd.get(), first_room(st), std::numeric_limits<std::size_t>::max() - 1);
  if (!content) return std::unexpected(content.error());
  return std::optional<std::string>(std::move(*content));
}

std::expected<std::optional<std::string>, std::string> read_regular_file_if_exists(const std::filesystem::path& path,
                                                                                   std::size_t max_bytes) {
  auto file = open_regular_file(path, max_bytes);
  if (!file) return std::unexpected(file.error());
  if (!*file) return std::optional<std::string>();
  auto content = read_to_end((*file)->fd.get(), first_room((*file)->st), max_bytes);
  if (!content) return std::unexpected(content.error());
  return std::optional<std::string>(std::move(*content));
}

std::expected<std::string, std::string> read_standard_input(std::size_t max_bytes) {
  struct stat st;
  if (::fstat(STDIN_FILENO, &st) != 0) st.st_mode = 0;
  return read_to_end(STDIN_FILENO, first_room(st), max_bytes);
}

}  // namespace platform
