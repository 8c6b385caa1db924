#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "support/scoped_env.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using testing::file_mode;
using testing::TempDir;

TEST(PrivateDirectoriesTest, CreatesMissingFoldersOwnerOnlyAndLeavesExistingOnes) {
  TempDir tmp;
  fs::create_directory(tmp.path() / "existing");
  fs::permissions(tmp.path() / "existing", fs::perms(0755));
  const fs::path target = tmp.path() / "existing" / "a" / "b" / "c";
  ASSERT_TRUE(platform::create_private_directories(target));
  EXPECT_EQ(file_mode(tmp.path() / "existing"), 0755u);
  for (const fs::path& p : {tmp.path() / "existing" / "a", tmp.path() / "existing" / "a" / "b", target}) {
    EXPECT_EQ(file_mode(p), 0700u) << p;
  }
  // Again, and with a trailing separator: nothing to do.
  EXPECT_TRUE(platform::create_private_directories(target));
  EXPECT_TRUE(platform::create_private_directories(target.string() + "/"));
}

TEST(PrivateDirectoriesTest, FailsWhenAComponentIsAFile) {
  TempDir tmp;
  testing::write_whole_file(tmp.path() / "file", "x");
  auto r = platform::create_private_directories(tmp.path() / "file" / "sub");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Not a directory");
  r = platform::create_private_directories(tmp.path() / "file");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Not a directory");
}

TEST(PrivateFileTest, CreatesOnceOwnerOnlyAndNeverReplaces) {
  TempDir tmp;
  const fs::path path = tmp.path() / "secret";
  auto created = platform::create_private_file(path, "first");
  ASSERT_TRUE(created) << created.error();
  EXPECT_TRUE(*created);
  EXPECT_EQ(file_mode(path), 0600u);

  created = platform::create_private_file(path, "second");
  ASSERT_TRUE(created) << created.error();
  EXPECT_FALSE(*created);
  auto content = platform::read_file_if_exists(path);
  ASSERT_TRUE(content && *content);
  EXPECT_EQ(**content, "first");
  // No temporary file is left behind, whichever way it went.
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 1);
}

TEST(PrivateFileTest, ReportsTheSystemErrorWhenTheFolderIsMissing) {
  TempDir tmp;
  auto created = platform::create_private_file(tmp.path() / "missing" / "secret", "x");
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error(), "No such file or directory");
}

TEST(PrivateFileTest, ReportsAFolderItCannotWriteTo) {
  if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
  TempDir tmp;
  fs::permissions(tmp.path(), fs::perms(0500));
  auto created = platform::create_private_file(tmp.path() / "secret", "x");
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error(), "Permission denied");
}

TEST(AbandonedTempFilesTest, RemovesOnlyUnlockedTemporaryFilesOfTheNamedFile) {
  TempDir tmp;
  const fs::path target = tmp.path() / "data.db";
  testing::write_whole_file(target, "the file itself");
  struct Case {
    const char* name;
    bool removed;
  };
  const Case files[] = {
      {".data.db.aZ09xQ", true},   // what a killed creator leaves
      {".data.db.Q1w2E3", true},
      {".data.db.aZ09x", false},   // five characters
      {".data.db.aZ09xQ7", false}, // seven
      {".data.db.aZ-9xQ", false},  // not a letter or digit
      {"data.db.aZ09xQ", false},   // no leading dot
      {".other.db.aZ09xQ", false}, // another file's
      {".data.db.lockd1", false},  // held locked below: a creator at work
  };
  for (const Case& c : files) testing::write_whole_file(tmp.path() / c.name, "");
  fs::create_directory(tmp.path() / ".data.db.folder");
  testing::write_whole_file(tmp.path() / "elsewhere", "kept");
  fs::create_symlink(tmp.path() / "elsewhere", tmp.path() / ".data.db.link00");

  const int held = ::open((tmp.path() / ".data.db.lockd1").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  platform::remove_abandoned_temp_files(target);
  ::close(held);

  for (const Case& c : files) EXPECT_EQ(fs::exists(tmp.path() / c.name), !c.removed) << c.name;
  EXPECT_TRUE(fs::is_directory(tmp.path() / ".data.db.folder"));
  EXPECT_TRUE(fs::is_symlink(tmp.path() / ".data.db.link00"));
  EXPECT_EQ(testing::read_whole_file(tmp.path() / "elsewhere"), "kept");
  EXPECT_EQ(testing::read_whole_file(target), "the file itself");
  // A folder that does not exist holds nothing to remove.
  platform::remove_abandoned_temp_files(tmp.path() / "missing" / "data.db");
}

TEST(AbandonedTempFilesTest, NeverTakesTheFileOfACreatorAtWork) {
  TempDir tmp;
  std::atomic<bool> done = false;
  std::thread cleaner([&] {
    while (!done) {
      for (int i = 0; i < 50; ++i) platform::remove_abandoned_temp_files(tmp.path() / ("f" + std::to_string(i)));
    }
  });
  for (int i = 0; i < 50; ++i) {
    auto created = platform::create_private_file(tmp.path() / ("f" + std::to_string(i)), "content");
    EXPECT_TRUE(created && *created) << (created ? "not created" : created.error());
  }
  done = true;
  cleaner.join();
  // Only the 50 files themselves are left.
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 50);
}

TEST(ReadFileTest, ReadsWholeFilesAndTellsAbsenceFromFailure) {
  TempDir tmp;
  auto missing = platform::read_file_if_exists(tmp.path() / "none");
  ASSERT_TRUE(missing);
  EXPECT_EQ(*missing, std::nullopt);

  std::string big(100000, 'x');
  big[4096] = '\0';
  testing::write_whole_file(tmp.path() / "big", big);
  auto content = platform::read_file_if_exists(tmp.path() / "big");
  ASSERT_TRUE(content && *content);
  EXPECT_EQ(**content, big);

  auto folder = platform::read_file_if_exists(tmp.path());
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error(), "Is a directory");
}

TEST(FileContentsTest, MapsRegularFilesAndReadsEverythingElse) {
  TempDir tmp;
  auto missing = platform::FileContents::open_if_exists(tmp.path() / "none");
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing->has_value());

  std::string big(100000, 'x');
  big[4096] = '\0';
  testing::write_whole_file(tmp.path() / "big", big);
  testing::write_whole_file(tmp.path() / "empty", "");
  auto content = platform::FileContents::open_if_exists(tmp.path() / "big");
  ASSERT_TRUE(content && *content);
  platform::FileContents moved = std::move(**content);  // the mapping moves with it
  EXPECT_EQ(moved.text(), big);
  auto empty = platform::FileContents::open_if_exists(tmp.path() / "empty");
  ASSERT_TRUE(empty && *empty);
  EXPECT_EQ((*empty)->text(), "");

  // A pipe cannot be mapped: it is read.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::write(fds[1], "piped", 5), 5);
  ::close(fds[1]);
  auto piped = platform::FileContents::open_if_exists("/proc/self/fd/" + std::to_string(fds[0]));
  ::close(fds[0]);
  ASSERT_TRUE(piped && *piped) << (piped ? "" : piped.error());
  EXPECT_EQ((*piped)->text(), "piped");

  auto folder = platform::FileContents::open_if_exists(tmp.path());
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error(), "Is a directory");
}

}  // namespace
}  // namespace quorvel
