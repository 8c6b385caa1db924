/*
 * Checks the Z85 text encoding and the invoke key built on it: each draw gives a fresh
 * 20-character key, and the key check accepts only an exact, non-empty match.
 */
#include "shell/invoke_key.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorvel {
namespace {

TEST(Z85Test, EncodesGroupsOfFourBytesBigEndian) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    const char* text;
  };
  // Every four bytes become five characters, read as one big-endian number. Input whose length is
  // not a multiple of four gives the empty text, not a partial encoding.
  const Case cases[] = {
      {{0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B}, "HelloWorld"},
      {{0x00, 0x00, 0x00, 0x00}, "00000"},
      {{0xFF, 0xFF, 0xFF, 0xFF}, "%nSc0"},
      {{}, ""},
      {{0x01, 0x02, 0x03}, ""},  // not a multiple of four
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(z85_encode(c.bytes), c.text);
  }
}

TEST(Z85Test, SixteenBytesGiveTwentyCharacters) {
  // With 16 bytes, four groups of five characters make 20.
  std::vector<std::uint8_t> bytes(kInvokeKeyBytes, 0xA5);
  EXPECT_EQ(z85_encode(bytes).size(), 20u);
}

TEST(InvokeKeyTest, EachDrawGivesANewTwentyCharacterKey) {
  auto first = draw_invoke_key();
  auto second = draw_invoke_key();
  // A draw can come back empty, so both results are checked before they are read.
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->size(), 20u);
  EXPECT_NE(*first, *second);
  EXPECT_FALSE(invoke_key_matches(*first, *second));
}

TEST(InvokeKeyTest, OnlyTheExactKeyMatches) {
  struct Case {
    const char* expected;
    const char* given;
    bool match;
  };
  // Length and case both count. An empty expected key matches nothing, not even an empty given
  // key.
  const Case cases[] = {
      {"abcdeABCDE0123456789", "abcdeABCDE0123456789", true},
      {"abcdeABCDE0123456789", "abcdeABCDE012345678", false},    // one short
      {"abcdeABCDE0123456789", "abcdeABCDE01234567890", false},  // one more
      {"abcdeABCDE0123456789", "abcdeabcde0123456789", false},   // case differs
      {"abcdeABCDE0123456789", "", false},
      {"", "", false},  // no key drawn: nothing matches
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.expected) + " / " + c.given);
    EXPECT_EQ(invoke_key_matches(c.expected, c.given), c.match);
  }
}

}  // namespace
}  // namespace quorvel
