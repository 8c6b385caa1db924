/*
 * Tests parsing and ordering of release versions. Adjacent pairs in an ascending list must compare
 * strictly in both directions, build data after `+` must not affect equality, and malformed texts
 * must be refused with one fixed message that quotes the input. The lists cover pre-release
 * identifiers, numeric against text fields, leading zeros, missing or extra fields, and a major
 * number at the largest 64-bit value next to one just past it.
 */
#include "updates/release_version.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(ReleaseVersionTest, OrdersByPrecedence) {
  // Each version is lower than the next one.
  const char* ascending[] = {"0.2.0",         "0.2.1-alpha",
                             "0.2.1-alpha.1", "0.2.1-alpha.beta",
                             "0.2.1-beta",    "0.2.1-beta.2",
                             "0.2.1-beta.11", "0.2.1-rc.1",
                             "0.2.1",         "0.2.2",
                             "0.10.0",        "1.0.0",
                             "2.0.0",         "18446744073709551615.0.0"};
  // Stopping at `i + 1` compares each neighbouring pair once, so 14 versions give 13 checks.
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    SCOPED_TRACE(std::string(ascending[i]) + " < " + ascending[i + 1]);
    auto lower = parse_release_version(ascending[i]);
    auto higher = parse_release_version(ascending[i + 1]);
    ASSERT_TRUE(lower) << lower.error();
    ASSERT_TRUE(higher) << higher.error();
    EXPECT_EQ(compare_versions(*lower, *higher), std::strong_ordering::less);
    // Checking the swapped order as well catches a comparison that is not antisymmetric.
    EXPECT_EQ(compare_versions(*higher, *lower), std::strong_ordering::greater);
  }
}

TEST(ReleaseVersionTest, BuildDataDoesNotCount) {
  auto plain = parse_release_version("0.3.0");
  auto built = parse_release_version("0.3.0+build.007");
  ASSERT_TRUE(plain && built);
  // `+build.007` must be ignored, even though its `007` would be refused by the leading-zero rule
  // that applies to pre-release fields.
  EXPECT_EQ(compare_versions(*plain, *built), std::strong_ordering::equal);
}

TEST(ReleaseVersionTest, RefusesMalformedVersions) {
  const char* bad[] = {"",       "0.2",   "0.2.1.4", "v0.2.1",   "0.02.1",      "0.2.1-", "0.2.1-beta..1",
                       "0.2.1+", "0.2.x", " 0.2.1",  "0.2.1-01", "0.2.1-be_ta", "-1.0.0", "18446744073709551616.0.0"};
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    auto version = parse_release_version(text);
    ASSERT_FALSE(version);
    // The error is the same for every bad text, with the input quoted in backticks.
    EXPECT_EQ(version.error(), "`" + std::string(text) + "` is not a valid release version");
  }
}

}  // namespace
}  // namespace quorvel
