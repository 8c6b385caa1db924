/*
 * Exercises the Linux update helpers. UpdateWorkDir makes a private, uniquely named folder that is
 * deleted with all its content when the object goes away. PackageFile is created once, appended
 * to, sealed, read back and finally launched as a detached program. Sealing checks that the path
 * still names the file that was written, and a failed seal also blocks the launch. The launch test
 * runs a shell script that proves how it was started by writing a marker file.
 */
#include "platform/update_package.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "support/scoped_env.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::file_mode;
using testing::TempDir;

// Polls every 20 ms until the path exists or the limit passes; the check after the loop lets a
// file that shows up right at the deadline still count.
bool appears(const fs::path& path, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!fs::exists(path) && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(20ms);
  return fs::exists(path);
}

TEST(UpdateWorkDirTest, IsPrivateAndRemovedWithItsContent) {
  TempDir tmp;
  fs::path made;
  {
    auto dir = platform::UpdateWorkDir::create(tmp.path());
    ASSERT_TRUE(dir) << dir.error();
    made = dir->path();
    EXPECT_EQ(made.parent_path(), tmp.path());
    EXPECT_TRUE(made.filename().string().starts_with("quorvel-update-"));
    EXPECT_EQ(file_mode(made), 0700u);
    testing::write_whole_file(made / "sub" / "file", "x");
  }
  // Leaving the scope destroys the folder object, which removes the folder even though it still
  // holds a nested file.
  EXPECT_FALSE(fs::exists(made));

  auto missing = platform::UpdateWorkDir::create(tmp.path() / "absent");
  ASSERT_FALSE(missing);
  // The text after the colon is the system's description of the failed call; here the parent
  // folder does not exist.
  EXPECT_EQ(missing.error(), "Failed to create the update folder: No such file or directory");
}

TEST(PackageFileTest, IsWrittenOnceThenReadBackThroughTheSealedFile) {
  TempDir tmp;
  const fs::path path = tmp.path() / "package";
  auto file = platform::PackageFile::create(path);
  ASSERT_TRUE(file) << file.error();
  EXPECT_EQ(file_mode(path), 0600u);
  ASSERT_TRUE(file->append("hello "));
  ASSERT_TRUE(file->append("world"));
  ASSERT_TRUE(file->seal());
  // A sealed file takes no more writes.
  EXPECT_FALSE(file->append("more"));

  std::string read;
  for (int pass = 0; pass < 2; ++pass) {  // each read starts over
    read.clear();
    auto size = file->read_all([&read](std::string_view chunk) { read.append(chunk); });
    ASSERT_TRUE(size) << size.error();
    // The size is the total number of bytes passed to the callback: 6 plus 5 gives 11.
    EXPECT_EQ(*size, 11u);
    EXPECT_EQ(read, "hello world");
  }

  auto again = platform::PackageFile::create(path);
  ASSERT_FALSE(again);
  // Creation is exclusive: an existing path is refused rather than overwritten.
  EXPECT_EQ(again.error(), "Failed to create the package file: File exists");
}

TEST(PackageFileTest, SealRefusesAFileSwappedInWhileItWasWritten) {
  TempDir tmp;
  const fs::path path = tmp.path() / "package";
  auto file = platform::PackageFile::create(path);
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->append("genuine"));
  testing::write_whole_file(tmp.path() / "other", "#!/bin/sh\n");
  // The rename puts a different file at the path while the writer still holds the original, so the
  // two no longer match when it is sealed.
  fs::rename(tmp.path() / "other", path);
  auto sealed = file->seal();
  ASSERT_FALSE(sealed);
  EXPECT_EQ(sealed.error(), "Failed to open the package file: it was replaced while it was written");
  EXPECT_FALSE(file->launch_detached());
}

TEST(PackageFileTest, LaunchStartsTheFileDetachedAndReportsWhatCannotRun) {
  TempDir tmp;
  const fs::path marker = tmp.path() / "ran";
  struct Case {
    const char* name;
    std::string content;
    std::string error;  // empty: it runs
  };
  // The script reads its own session id, the sixth field of its stat line, and writes its parent
  // pid and session only when it got no argument and runs in /, so a missing marker means one of
  // those did not hold.
  const Case cases[] = {
      {"script",
       "#!/bin/sh\nread -r _ _ _ _ _ session _ < /proc/$$/stat\n"
       "[ -z \"$1\" ] && [ \"$(pwd)\" = / ] && echo \"$PPID $session\" > '" +
           marker.string() + "'\n",
       ""},
      {"not a program", "just text\n", "Failed to start the installer: Exec format error"},
      {"missing interpreter", "#!/nonexistent/interpreter\n",
       "Failed to start the installer: No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = tmp.path() / c.name;
    auto file = platform::PackageFile::create(path);
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->append(c.content));
    ASSERT_TRUE(file->seal());
    auto started = file->launch_detached();
    // The launch attempt makes the file executable in every case, including the ones that fail to
    // start.
    EXPECT_EQ(file_mode(path), 0700u);
    if (c.error.empty()) {
      ASSERT_TRUE(started) << started.error();
      ASSERT_TRUE(appears(marker, 5s));
      // It ran without arguments, in "/", in a session of its own, and is not
      // our child.
      std::string line = testing::read_whole_file(marker);
      std::istringstream in(line);
      long parent = 0, session = 0;
      in >> parent >> session;
      EXPECT_NE(parent, static_cast<long>(::getpid())) << line;
      EXPECT_NE(session, static_cast<long>(::getsid(0))) << line;
      // A session of 0 would mean the marker line did not parse.
      EXPECT_NE(session, 0) << line;
    } else {
      ASSERT_FALSE(started);
      EXPECT_EQ(started.error(), c.error);
    }
  }
}

}  // namespace
}  // namespace quorvel
