/*
 * Tests standard-alphabet base64 with padding in three ways: encoding known inputs, round trips
 * over every length up to 299 bytes, and strict decoding. When decoding fails, the error names the
 * first faulty byte by its numeric value and offset, as the \xff case reading 255 shows.
 */
#include "base/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvel {
namespace {

TEST(Base64Test, EncodesWithPaddingAndDecodesBack) {
  const char* const cases[][2] = {{"", ""},
                                  {"f", "Zg=="},
                                  {"fo", "Zm8="},
                                  {"foo", "Zm9v"},
                                  {"foob", "Zm9vYg=="},
                                  {"fooba", "Zm9vYmE="},
                                  {"foobar", "Zm9vYmFy"},
                                  {"\xff\xfe", "//4="},
                                  {"\xfb", "+w=="}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c[1]);
    EXPECT_EQ(base64_encode(as_bytes(c[0])), c[1]);
    auto decoded = base64_decode(c[1]);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(std::string(decoded->begin(), decoded->end()), c[0]);
  }
  // Every length and every byte value survives the round trip.
  Bytes data;
  for (int i = 0; i < 300; ++i) {
    auto decoded = base64_decode(base64_encode(data));
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(*decoded, data);
    // Stepping by 7 from 3 modulo 256 reaches every byte value, since 7 and 256 share no factor.
    // Each round also adds one byte, so lengths 0 through 299 are all tried.
    data.push_back(static_cast<std::uint8_t>(i * 7 + 3));
  }
}

TEST(Base64Test, DecodingIsStrictAndReportsTheFirstFault) {
  struct Case {
    std::string text;
    const char* error;
  };
  // A length one more than a multiple of four is never valid, but its last byte is checked first,
  // so "=" is reported as a symbol rather than a length. Lengths two or three past a multiple of
  // four without full padding give Invalid padding. A misplaced '=' is named at the first '='.
  // Invalid last symbol means the final data symbol has bits set that the padding would drop.
  const Case cases[] = {
      {"!!!!", "Invalid symbol 33, offset 0."},
      {"=", "Invalid symbol 61, offset 0."},
      {"A", "Invalid input length: 1"},
      {"Zm9vY", "Invalid input length: 5"},
      {"YQ", "Invalid padding"},
      {"YQ=", "Invalid padding"},
      {"YWI", "Invalid padding"},
      {"Zm9vYg", "Invalid padding"},
      {"YQ===", "Invalid symbol 61, offset 2."},
      {"YQ==YQ==", "Invalid symbol 61, offset 2."},
      {"Y===", "Invalid symbol 61, offset 1."},
      {"====", "Invalid symbol 61, offset 0."},
      {"YQ=a", "Invalid symbol 61, offset 2."},
      {"YWJ=", "Invalid last symbol 74, offset 2."},
      {"YR==", "Invalid last symbol 82, offset 1."},
      {"Zm9vYR==", "Invalid last symbol 82, offset 5."},
      // Blanks, line breaks and the URL-safe alphabet are foreign bytes.
      {"Zm 9v", "Invalid symbol 32, offset 2."},
      {"Zm9v\n", "Invalid symbol 10, offset 4."},
      {"Zm9vYg==\r\n", "Invalid symbol 61, offset 6."},
      {"Zm9v-_==", "Invalid symbol 45, offset 4."},
      {"Zm9\xff", "Invalid symbol 255, offset 3."},
      {std::string("Zm\0v", 4), "Invalid symbol 0, offset 2."},
      // A foreign last byte after a whole number of quads plus one is reported
      // before anything earlier in the text.
      {"!m9v\n", "Invalid symbol 10, offset 4."},
      // A symbol after padding names the first "=".
      {"Zm9vYg=A", "Invalid symbol 61, offset 6."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto decoded = base64_decode(c.text);
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error(), c.error);
  }
}

}  // namespace
}  // namespace quorvel
