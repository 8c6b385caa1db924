/*
 * Implements the update work folder and the package file on POSIX calls. A PackageFile goes from a
 * writable descriptor through seal(), which swaps it for a read-only descriptor on the same inode,
 * to read_all and launch_detached, which both require that sealed state. launch_detached forks
 * twice so the installer is not this process's child, and a close-on-exec pipe reports whether
 * fexecve failed.
 */
#include "platform/update_package.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>

#include "platform/platform.h"

extern char** environ;

namespace platform {
namespace {

std::string system_error_text(int err) { return std::error_code(err, std::generic_category()).message(); }

// `err` defaults to errno as read at the call, so a caller that makes other calls first must save
// errno and pass it, as the fork failure paths do.
std::unexpected<std::string> failure(std::string_view doing, int err = errno) {
  return std::unexpected(std::string(doing) + ": " + system_error_text(err));
}

// read(2), retried when a signal interrupts it.
ssize_t read_retrying(int fd, void* buffer, std::size_t size) {
  while (true) {
    const ssize_t n = ::read(fd, buffer, size);
    if (n >= 0 || errno != EINTR) return n;
  }
}

// In the grandchild, after fork: only async-signal-safe calls until exec.
[[noreturn]] void exec_package(int package_fd, int status_fd, char* const argv[]) {
  // The signal mask and any ignored signals survive exec, so both are reset here and the installer
  // starts with the default disposition for every signal.
  sigset_t all;
  sigemptyset(&all);
  sigprocmask(SIG_SETMASK, &all, nullptr);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &dfl, nullptr);
  // /dev/null becomes descriptors 0, 1 and 2. If open itself returned one of those, that
  // descriptor is not closed, since it is now a standard stream.
  const int null_fd = ::open("/dev/null", O_RDWR);
  if (null_fd >= 0) {
    ::dup2(null_fd, STDIN_FILENO);
    ::dup2(null_fd, STDOUT_FILENO);
    ::dup2(null_fd, STDERR_FILENO);
    if (null_fd > STDERR_FILENO) ::close(null_fd);
  }
  if (::chdir("/") != 0) {
    // Not fatal: the package starts wherever we are.
  }
  // A script needs its descriptor across exec to be read by its interpreter.
  ::fcntl(package_fd, F_SETFD, 0);
  ::fexecve(package_fd, argv, environ);
  // Reached only when fexecve failed; these errno bytes on the pipe are what launch_detached
  // reports as the failure.
  const int err = errno;
  (void)!::write(status_fd, &err, sizeof err);
  ::_exit(127);
}

}  // namespace

std::string_view update_platform_name() { return "linux"; }

std::filesystem::path temp_folder() {
  auto tmpdir = env("TMPDIR");
  if (tmpdir && !tmpdir->empty() && tmpdir->front() == '/') return *tmpdir;
  return "/tmp";
}

std::expected<UpdateWorkDir, std::string> UpdateWorkDir::create(const std::filesystem::path& parent) {
  // mkdtemp overwrites the six X characters in place in pattern's buffer, so afterwards pattern
  // holds the created folder's path.
  std::string pattern = (parent / "quorvel-update-XXXXXX").string();
  // mkdtemp makes the folder with mode 0700.
  if (::mkdtemp(pattern.data()) == nullptr) return failure("Failed to create the update folder");
  return UpdateWorkDir(std::filesystem::path(pattern));
}

UpdateWorkDir::UpdateWorkDir(UpdateWorkDir&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }

UpdateWorkDir::~UpdateWorkDir() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::expected<PackageFile, std::string> PackageFile::create(const std::filesystem::path& path) {
  // O_EXCL fails on any existing entry, and O_NOFOLLOW refuses a symbolic link as the last
  // component, so the descriptor always refers to a file made by this call with mode 0600.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return failure("Failed to create the package file");
  return PackageFile(path, fd);
}

PackageFile::PackageFile(PackageFile&& other) noexcept
    : path_(std::move(other.path_)), fd_(other.fd_), sealed_(other.sealed_) {
  other.fd_ = -1;
}

PackageFile::~PackageFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::expected<void, std::string> PackageFile::append(std::string_view bytes) {
  if (fd_ < 0 || sealed_) return std::unexpected(std::string("Failed to write the package file: it is closed"));
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return failure("Failed to write the package file");
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

std::expected<void, std::string> PackageFile::seal() {
  if (fd_ < 0 || sealed_) return std::unexpected(std::string("Failed to seal the package file: it is closed"));
  // The identity is taken before closing. fd_ is cleared before close, so a failed close leaves
  // the object closed rather than holding a dead descriptor. The reopened file must match st_dev
  // and st_ino, or the name now points at another file.
  struct stat written {};
  if (::fstat(fd_, &written) != 0) return failure("Failed to seal the package file");
  const int old_fd = fd_;
  fd_ = -1;
  if (::close(old_fd) != 0) return failure("Failed to write the package file");
  const int fd = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return failure("Failed to open the package file");
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || opened.st_dev != written.st_dev || opened.st_ino != written.st_ino) {
    ::close(fd);
    return std::unexpected(std::string("Failed to open the package file: it was replaced while it was written"));
  }
  fd_ = fd;
  sealed_ = true;
  return {};
}

std::expected<std::uint64_t, std::string> PackageFile::read_all(const std::function<void(std::string_view)>& sink) {
  if (!sealed_) return std::unexpected(std::string("Failed to read the package file: it is not sealed"));
  // Rewinds so that each call reads from the start, wherever an earlier read left the offset.
  if (::lseek(fd_, 0, SEEK_SET) != 0) return failure("Failed to read the package file");
  std::array<char, std::size_t{64} * 1024> buffer;
  std::uint64_t total = 0;
  while (true) {
    const ssize_t n = read_retrying(fd_, buffer.data(), buffer.size());
    if (n < 0) return failure("Failed to read the package file");
    if (n == 0) return total;
    sink(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    total += static_cast<std::uint64_t>(n);
  }
}

std::expected<void, std::string> PackageFile::launch_detached() {
  if (!sealed_) return std::unexpected(std::string("Failed to start the installer: the package is not sealed"));
  // The mode is changed through the descriptor, so it applies to the sealed file even if the name
  // has changed since.
  if (::fchmod(fd_, 0700) != 0) return failure("Failed to make the installer executable");

  // Everything the children need is prepared before fork.
  std::string name = path_.filename().string();
  // argv and its string are built before fork, so the children use copies made in the parent and
  // allocate nothing.
  char* const argv[] = {name.data(), nullptr};
  int status_pipe[2];
  // With O_CLOEXEC, a successful exec closes the grandchild's write end, so the parent's read sees
  // end of file with nothing written.
  if (::pipe2(status_pipe, O_CLOEXEC) != 0) return failure("Failed to start the installer");

  const pid_t child = ::fork();
  if (child < 0) {
    const int err = errno;
    ::close(status_pipe[0]);
    ::close(status_pipe[1]);
    return failure("Failed to start the installer", err);
  }
  if (child == 0) {
    // The child leaves our session, starts the installer and ends at once, so
    // the installer is nobody's child here and outlives this program.
    ::close(status_pipe[0]);
    ::setsid();
    const pid_t grandchild = ::fork();
    if (grandchild < 0) {
      const int err = errno;
      (void)!::write(status_pipe[1], &err, sizeof err);
      ::_exit(127);
    }
    if (grandchild == 0) exec_package(fd_, status_pipe[1], argv);
    ::_exit(0);
  }

  ::close(status_pipe[1]);
  int wait_status = 0;
  // Reaping the middle child avoids leaving a zombie. Once it has exited, the only write end left
  // open is the grandchild's, held until it execs or exits.
  while (::waitpid(child, &wait_status, 0) < 0 && errno == EINTR) {
  }
  // The pipe closes without a word when exec succeeded; otherwise it carries
  // the error.
  int err = 0;
  const ssize_t n = read_retrying(status_pipe[0], &err, sizeof err);
  ::close(status_pipe[0]);
  // A full int on the pipe is the errno sent after a failed fork or fexecve; end of file with
  // nothing read means the installer is running.
  if (n == static_cast<ssize_t>(sizeof err)) return failure("Failed to start the installer", err);
  if (n < 0) return failure("Failed to start the installer");
  return {};
}

}  // namespace platform
