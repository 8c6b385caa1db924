// Test helpers for what may stand where a data file belongs: a FIFO, a link to
// a device that never ends, and a call that must not wait on them.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>

namespace quorvel::testing {

// The kinds of special file a test puts in a data file's place.
enum class SpecialFile { kFifo, kDevZero };

inline const char* special_file_name(SpecialFile kind) { return kind == SpecialFile::kFifo ? "FIFO" : "/dev/zero"; }

// Makes `path` (and its missing folders) a FIFO or a link to /dev/zero.
inline void make_special_file(const std::filesystem::path& path, SpecialFile kind) {
  std::filesystem::create_directories(path.parent_path());
  if (kind == SpecialFile::kFifo) {
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
  } else {
    std::filesystem::create_symlink("/dev/zero", path);
  }
}

// `call()`'s result. When it has not come back within ten seconds the test
// fails, and the FIFO at `fifo` (if it is one) is opened for writing and
// closed, so that a reader waiting on it sees its end and the call returns.
template <typename Call>
auto without_waiting_on(const std::filesystem::path& fifo, Call call) {
  auto result = std::async(std::launch::async, call);
  if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << "still waiting on " << fifo << " after ten seconds";
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0) ::close(writer);
  }
  return result.get();
}

}  // namespace quorvel::testing
