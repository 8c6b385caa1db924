/*
 * Tests that machine_identity_from reads its candidate files in order and returns the first one
 * that holds an identity. The identity is the first line with surrounding whitespace trimmed.
 * Missing files, empty files and whitespace-only files are skipped. A folder standing in for a
 * file is an error that names its path, and a list with no usable file fails with a message that
 * is not empty.
 */
#include "platform/machine_identity.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/scoped_env.h"

namespace platform {
namespace {

using quorvel::testing::TempDir;
using quorvel::testing::write_whole_file;

TEST(MachineIdentityTest, TakesTheFirstFileThatHoldsAnIdentity) {
  struct Case {
    std::vector<std::optional<std::string>> contents;  // nullopt: no such file
    std::optional<std::string> identity;               // nullopt: failure
  };
  const Case cases[] = {
      {{"0123abcd\n", "ffff\n"}, "0123abcd"},
      {{std::nullopt, "ffff\n"}, "ffff"},
      {{"", "  ffff \r\n"}, "ffff"},
      {{" \n\n", "ffff"}, "ffff"},
      {{"first\nsecond\n"}, "first"},
      {{std::nullopt, std::nullopt}, std::nullopt},
      {{"\n", ""}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::vector<std::filesystem::path> files;
    for (std::size_t i = 0; i < c.contents.size(); ++i) {
      files.push_back(dir.path() / ("id" + std::to_string(i)));
      // When a row's content is nullopt, no file is written, so that path is absent on disk.
      if (c.contents[i]) write_whole_file(files.back(), *c.contents[i]);
    }
    SCOPED_TRACE(c.identity.value_or("(none)"));
    auto identity = machine_identity_from(files);
    if (c.identity) {
      ASSERT_TRUE(identity) << identity.error();
      EXPECT_EQ(*identity, *c.identity);
    } else {
      ASSERT_FALSE(identity);
      EXPECT_FALSE(identity.error().empty());
    }
  }
}

TEST(MachineIdentityTest, ReportsAFolderInPlaceOfTheFile) {
  TempDir dir;
  const std::filesystem::path files[] = {dir.path()};
  auto identity = machine_identity_from(files);
  ASSERT_FALSE(identity);
  // The error must contain the folder's path, so the message shows which candidate failed.
  EXPECT_NE(identity.error().find(dir.path().string()), std::string::npos) << identity.error();
}

}  // namespace
}  // namespace platform
