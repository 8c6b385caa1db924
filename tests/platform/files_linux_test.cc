#include "platform/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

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

}  // namespace
}  // namespace quorvel
