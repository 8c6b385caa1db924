/*
 * Checks error_body_text, which decodes bytes lossily into text. Each bad byte or cut sequence
 * becomes a replacement character, and text longer than `max` bytes is cut back to a whole
 * character and marked " [truncated]".
 */
#include "backend/error_body.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(ErrorBodyTest, DecodesLossilyAndCutsOnACharacterBoundary) {
  struct Case {
    std::string bytes;
    std::size_t max;
    std::string text;
  };
  // With max 3, two two-byte characters keep only the first, since 3 bytes would split the second.
  const Case cases[] = {
      {"", 10, ""},
      {"plain", 5, "plain"},
      {"plain!", 5, "plain [truncated]"},
      {"\xC3\xA9\xC3\xA9", 3, "\xC3\xA9 [truncated]"},
      {"a\xFF" "b", 10, "a\xEF\xBF\xBD" "b"},
      {"\xE2\x82", 10, "\xEF\xBF\xBD"},             // a cut sequence is one replacement
      {"\xED\xA0\x80", 10, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogates are not UTF-8
      {"\xF0\x9F\x98\x80x", 4, "\xF0\x9F\x98\x80 [truncated]"},
      {"\xFF\xFF", 4, "\xEF\xBF\xBD [truncated]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(error_body_text(c.bytes, c.max), c.text);
  }
}

}  // namespace
}  // namespace quorvel
