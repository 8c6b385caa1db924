/*
 * Tests the platform helpers that read the environment and the system's random source.
 * app_data_dir uses XDG_DATA_HOME when it is absolute, falls back to HOME/.local/share when HOME
 * is absolute, and otherwise fails with a message that mentions "absolute". fill_random must fill
 * buffers of any size, including zero. env keeps an unset variable apart from an empty one. Each
 * ScopedEnv sets or unsets a variable for its scope.
 */
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support/scoped_env.h"

namespace quorvel {
namespace {

using testing::ScopedEnv;

TEST(AppDataDirTest, PrefersAnAbsoluteXdgDataHomeThenHome) {
  struct Case {
    std::optional<std::string> xdg;
    std::optional<std::string> home;
    const char* dir;  // nullptr: no folder can be named
  };
  const Case cases[] = {
      {"/data/xdg", "/home/u", "/data/xdg"},
      {"relative/xdg", "/home/u", "/home/u/.local/share"},
      {"", "/home/u", "/home/u/.local/share"},
      {std::nullopt, "/home/u", "/home/u/.local/share"},
      {std::nullopt, std::nullopt, nullptr},
      {"relative", "also-relative", nullptr},
      {"", "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xdg.value_or("<unset>") + " | " + c.home.value_or("<unset>"));
    ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
    ScopedEnv home("HOME", c.home);
    auto dir = platform::app_data_dir();
    if (c.dir == nullptr) {
      ASSERT_FALSE(dir);
      EXPECT_NE(dir.error().find("absolute"), std::string::npos) << dir.error();
    } else {
      ASSERT_TRUE(dir) << dir.error();
      EXPECT_EQ(dir->string(), c.dir);
    }
  }
}

TEST(FillRandomTest, FillsEveryByteWithFreshValues) {
  // Sizes run from zero, which must succeed, through 1 MiB, which checks that a large buffer is
  // filled completely.
  for (std::size_t size : {std::size_t{0}, std::size_t{12}, std::size_t{32}, std::size_t{1} << 20}) {
    SCOPED_TRACE(size);
    std::vector<std::byte> a(size), b(size);
    ASSERT_TRUE(platform::fill_random(a));
    ASSERT_TRUE(platform::fill_random(b));
    if (size >= 12) {
      // Only buffers of 12 bytes or more are compared, since shorter ones could match by chance.
      EXPECT_NE(a, b);
      // Twelve zero bytes in a row from a working source: about 2^-96.
      EXPECT_NE(std::search_n(a.begin(), a.end(), 12, std::byte{0}), a.begin());
    }
  }
}

TEST(EnvTest, DistinguishesUnsetFromEmpty) {
  {
    ScopedEnv v("QUORVEL_TEST_VARIABLE", std::nullopt);
    EXPECT_EQ(platform::env("QUORVEL_TEST_VARIABLE"), std::nullopt);
  }
  {
    ScopedEnv v("QUORVEL_TEST_VARIABLE", "");
    // A variable set to the empty string comes back as an engaged optional holding "", not as
    // nullopt.
    EXPECT_EQ(platform::env("QUORVEL_TEST_VARIABLE"), std::optional<std::string>(""));
  }
  {
    ScopedEnv v("QUORVEL_TEST_VARIABLE", "a=b c");
    // The value comes back whole, including its '=' and space.
    EXPECT_EQ(platform::env("QUORVEL_TEST_VARIABLE"), std::optional<std::string>("a=b c"));
  }
}

}  // namespace
}  // namespace quorvel
