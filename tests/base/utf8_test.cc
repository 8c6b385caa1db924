/*
 * Checks describe_invalid_utf8, which reports only the first fault in a byte string, and
 * trim_white_space, which strips Unicode white space from both ends of a text.
 */
#include "base/utf8.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(Utf8Test, DescribesTheFirstInvalidSequence) {
  struct Case {
    std::string bytes;
    const char* fault;  // nullptr: valid
  };
  // The length in an "invalid" message counts the lead byte and the continuation bytes read before
  // the bad one, so "x\xE2\x82A" gives 2 bytes from index 1. Overlong forms, surrogates and values
  // above U+10FFFF fail at their lead byte alone. Input that ends mid-sequence is "incomplete"
  // instead. An embedded NUL byte is valid.
  const Case cases[] = {
      {"", nullptr},
      {"plain ascii", nullptr},
      {"\xC3\xA9\xE2\x9C\x93\xF0\x9F\x9A\x80\xF4\x8F\xBF\xBF", nullptr},  // é ✓ 🚀 U+10FFFF
      {std::string("a\0b", 3), nullptr},
      {"abc\xFF", "invalid utf-8 sequence of 1 bytes from index 3"},
      {"\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
      {"\xC0\xAF", "invalid utf-8 sequence of 1 bytes from index 0"},          // overlong lead
      {"\xE0\x80\x80", "invalid utf-8 sequence of 1 bytes from index 0"},      // overlong
      {"\xED\xA0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},      // surrogate
      {"\xF4\x90\x80\x80", "invalid utf-8 sequence of 1 bytes from index 0"},  // above U+10FFFF
      {"\xF5\x80\x80\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
      {"x\xE2\x82"
       "A",
       "invalid utf-8 sequence of 2 bytes from index 1"},
      {"\xF0\x9F\x9A"
       "A",
       "invalid utf-8 sequence of 3 bytes from index 0"},
      {"\xC3"
       "A",
       "invalid utf-8 sequence of 1 bytes from index 0"},
      {"ok\xE2\x82", "incomplete utf-8 byte sequence from index 2"},
      {"\xF0", "incomplete utf-8 byte sequence from index 0"},
      // The first fault wins even when a later one is of another kind.
      {"\xFF\xE2", "invalid utf-8 sequence of 1 bytes from index 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    auto fault = describe_invalid_utf8(c.bytes);
    if (c.fault == nullptr) {
      EXPECT_EQ(fault, std::nullopt);
    } else {
      EXPECT_EQ(fault, std::optional<std::string>(c.fault));
    }
  }
}

// Only leading and trailing runs are removed; white space inside the text, such as the doubled
// newline, is left as it is.
TEST(Utf8Test, TrimsUnicodeWhiteSpaceAtBothEnds) {
  const char* const cases[][2] = {
      {"", ""},
      {" \t\r\n\v\f", ""},
      {"  a b  ", "a b"},
      {"\xC2\xA0x\xE3\x80\x80", "x"},              // no-break space, ideographic space
      {"\xE2\x80\xA8x\xC2\x85\xE2\x80\x8A", "x"},  // line separator, NEL, hair space
      {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},          // zero width space is not white space
      {"x\n\ny", "x\n\ny"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    EXPECT_EQ(trim_white_space(c[0]), c[1]);
  }
}

}  // namespace
}  // namespace quorvel
