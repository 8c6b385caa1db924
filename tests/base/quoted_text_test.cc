/*
 * Checks quoted_text, which turns arbitrary bytes into a bounded, valid UTF-8 quote, and
 * utf8_prefix, which finds the longest whole-character prefix within a byte bound. Each test is a
 * table of inputs and the exact outputs expected for them.
 */
#include "base/quoted_text.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvel {
namespace {

TEST(QuotedTextTest, ReplacesBadBytesJoinsLinesAndCutsOnACharacterBoundary) {
  struct Case {
    std::string text;
    std::size_t max;
    std::string quoted;
  };
  // The bound counts output bytes after replacement, and the trailing three-byte marker is added
  // beyond it. "plain!" at 5 keeps five bytes plus the marker. Two bad bytes at 4 keep one
  // three-byte replacement, because a second would make 6. Three newlines at 2 keep two spaces.
  const Case cases[] = {
      {"", 10, ""},
      {"plain", 5, "plain"},
      {"plain!", 5, "plain\xE2\x80\xA6"},
      {"\xC3\xA9\xC3\xA9", 3, "\xC3\xA9\xE2\x80\xA6"},
      {"a\xFF"
       "b",
       10,
       "a\xEF\xBF\xBD"
       "b"},
      {"%\xFF.txt", 10, "%\xEF\xBF\xBD.txt"},
      {"\xE2\x82", 10, "\xEF\xBF\xBD"},                              // a cut sequence is one replacement
      {"\xED\xA0\x80", 10, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogates are not UTF-8
      {"\xF0\x9F\x98\x80x", 4, "\xF0\x9F\x98\x80\xE2\x80\xA6"},
      {"\xFF\xFF", 4, "\xEF\xBF\xBD\xE2\x80\xA6"},
      {"one\r\ntwo\nthree\rfour", 40, "one two three four"},
      {"a\v\fb\xC2\x85"
       "c\xE2\x80\xA8"
       "d\xE2\x80\xA9",
       40, "a  b c d "},
      {"tab\tstays", 40, "tab\tstays"},
      {"\n\n\n", 2, "  \xE2\x80\xA6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(quoted_text(c.text, c.max), c.quoted);
  }
}

// 6 << 20 is 6,291,456 bytes. A text exactly kMaxQuotedBytes long comes back unchanged, so the
// bound is inclusive.
TEST(QuotedTextTest, ABigTextIsCutToTheDefaultBound) {
  const std::string big(6 << 20, 'x');
  EXPECT_EQ(quoted_text(big), std::string(kMaxQuotedBytes, 'x') + "\xE2\x80\xA6");
  EXPECT_EQ(quoted_text(std::string(kMaxQuotedBytes, 'y')), std::string(kMaxQuotedBytes, 'y'));
}

// A four-byte character under a bound of 3 yields an empty prefix rather than a split one.
TEST(QuotedTextTest, PrefixEndsOnACharacterBoundary) {
  struct Case {
    std::string text;
    std::size_t max;
    std::string prefix;
  };
  const Case cases[] = {
      {"abc", 5, "abc"},
      {"abc", 3, "abc"},
      {"abc", 2, "ab"},
      {"a\xC3\xA9", 2, "a"},
      {"a\xC3\xA9", 3, "a\xC3\xA9"},
      {"\xF0\x9F\x98\x80", 3, ""},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(utf8_prefix(c.text, c.max), c.prefix);
  }
}

}  // namespace
}  // namespace quorvel
