/*
 * Tests is_compact_json and plain_json_run. is_compact_json must accept a text exactly when
 * parsing it and writing the value again gives the same bytes. It is compared against that slow
 * route on hand-picked pieces, on the depth limit, and on 20000 rounds of random documents built
 * from the same pieces, plus one-byte edits and cuts of them. plain_json_run counts the leading
 * bytes a JSON string can hold without escaping, in an ASCII-only and a UTF-8 form.
 */
#include "base/json_compact.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "base/json.h"
#include "base/json_scan.h"

namespace quorvel {
namespace {

// What the check must agree with: the text reads, and writing its value again
// gives the same bytes.
bool rewrites_to_itself(std::string_view text) {
  // A text that fails to parse is never compact; one that parses counts only if the writer
  // reproduces it byte for byte, so key order, number spelling, escapes and blanks all decide.
  auto value = parse_json(text);
  return value && to_json_text(*value) == text;
}

// Pieces whose compact form is tricky: every number kind and its near misses,
// every escape and its longer spellings, UTF-8 and its faults, keys that
// order differently as text and as the bytes they stand for.
constexpr const char* kPieces[] = {"0",
                                   "-0",
                                   "1",
                                   "-1",
                                   "01",
                                   "1.0",
                                   "1.5",
                                   "-0.0",
                                   "0.0",
                                   "1e2",
                                   "1E2",
                                   "1e+2",
                                   "100.0",
                                   "1e-7",
                                   "1.0e-7",
                                   "1e21",
                                   "1e+21",
                                   "1e16",
                                   "10000000000000000.0",
                                   "1e15",
                                   "1000000000000000.0",
                                   "5e-324",
                                   "4.9e-324",
                                   "1e400",
                                   "1e-400",
                                   "18446744073709551615",
                                   "18446744073709551616",
                                   "-9223372036854775808",
                                   "-9223372036854775809",
                                   "0.1",
                                   "0.30000000000000004",
                                   "2.5e-6",
                                   "2.5e-06",
                                   "0.0000025",
                                   "1.7976931348623157e308",
                                   "-",
                                   "1.",
                                   "1.e3",
                                   ".5",
                                   R"("")",
                                   R"("a")",
                                   R"("\u0001")",
                                   R"("\u001f")",
                                   R"("\u001F")",
                                   R"("\u0008")",
                                   R"("\b")",
                                   R"("\/")",
                                   R"("/")",
                                   R"("\u00e9")",
                                   "\"\xc3\xa9\"",
                                   "\"\xc3\"",
                                   "\"\xed\xa0\x80\"",
                                   "\"\xf0\x9f\x98\x80\"",
                                   R"("\ud83d\ude00")",
                                   "\"\x7f\"",
                                   R"("\"")",
                                   R"("\\")",
                                   "\"\t\"",
                                   R"("\t")",
                                   R"("0123456789abcdef\n")",
                                   "true",
                                   "false",
                                   "null",
                                   "tru",
                                   "nul",
                                   "[]",
                                   "{}",
                                   "[ ]",
                                   "{ }",
                                   "[1,2]",
                                   "[1 ,2]",
                                   R"({"a":1})",
                                   R"({"a" :1})",
                                   R"({"b":1,"a":2})",
                                   R"({"a":1,"a":2})",
                                   R"({"a":1,"b":2})",
                                   R"({"":0,"a":1})",
                                   R"({"a\"":1,"a":2})",
                                   R"({"a":1,"a\"":2})",
                                   R"({"a\\":1,"a]":2})",
                                   R"({"a]":1,"a\\":2})",
                                   R"({"\u0001":1,"\t":2})",
                                   R"({"\t":1,"\u0001":2})",
                                   R"({"\u001f":1," ":2})",
                                   "{\"\xc3\xa9\":1,\"z\":2}",
                                   "{\"z\":1,\"\xc3\xa9\":2}"};

TEST(CompactJsonTest, AgreesWithReadingAndWritingAgainOnEdgeCases) {
  // Exactly kMaxJsonDepth nested arrays is the deepest text accepted, and one level more must be
  // refused by both routes.
  const std::string deepest = std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']');
  const std::string too_deep = std::string(kMaxJsonDepth + 1, '[') + std::string(kMaxJsonDepth + 1, ']');
  std::vector<std::string> cases(std::begin(kPieces), std::end(kPieces));
  for (const char* extra : {"", " 1", "1 ", "[1]x", "\"abc", "[1,]", "{\"a\":}", "{\"a\"1}", "\"\\u00e\""}) {
    cases.emplace_back(extra);
  }
  cases.push_back(deepest);
  cases.push_back(too_deep);
  for (const std::string& text : cases) {
    // Here only agreement is asserted; the two checks after the loop pin the depth limit from both
    // sides.
    EXPECT_EQ(is_compact_json(text), rewrites_to_itself(text)) << text.substr(0, 80);
  }
  EXPECT_TRUE(is_compact_json(deepest));
  EXPECT_FALSE(is_compact_json(too_deep));
}

// Random documents built from those pieces, their compact forms, and single
// byte changes and cuts of them.
TEST(CompactJsonTest, AgreesWithReadingAndWritingAgainOnRandomTexts) {
  // A fixed seed gives the same documents on every run, so a failure can be reproduced.
  std::mt19937_64 draw(5);
  const std::size_t piece_count = std::size(kPieces);
  std::function<std::string(int)> document = [&](int depth) -> std::string {
    // At depth 4 or less, five kinds are drawn: three give a piece, one an array and one an
    // object. Past depth 4 only pieces are drawn, which bounds the nesting.
    const std::uint64_t kind = draw() % (depth > 4 ? 3 : 5);
    if (kind < 3) return kPieces[draw() % piece_count];
    std::string out(1, kind == 3 ? '[' : '{');
    for (std::uint64_t i = 0, n = draw() % 4; i < n; ++i) {
      // One comma in twenty gets a blank before it, a spacing the writer never produces.
      if (i > 0) out += draw() % 20 ? "," : " ,";
      if (kind == 4) {
        std::string key = kPieces[draw() % piece_count];
        // A piece that is not a string cannot be a key, so it becomes a quoted digit from 0 to 4,
        // which also makes repeated keys common.
        if (key.front() != '"') key = "\"" + std::to_string(draw() % 5) + "\"";
        out += key + ":";
      }
      out += document(depth + 1);
    }
    return out + (kind == 3 ? ']' : '}');
  };
  int compact = 0;
  for (int round = 0; round < 20000; ++round) {
    std::vector<std::string> texts = {document(0)};
    // The written form of a parsable document adds a text that should be compact, feeding the
    // accepting side.
    if (auto value = parse_json(texts[0])) texts.push_back(to_json_text(*value));
    std::string changed = texts[0];
    // Index 13 is the literal's terminating zero byte, so besides the 13 visible characters a NUL
    // can be written too.
    changed[draw() % changed.size()] = " ,:[]{}\"\\0e.-"[draw() % 14];
    texts.push_back(changed);
    // The cut length is drawn below the full size, so the text is always shortened, possibly to
    // nothing.
    texts.push_back(texts[0].substr(0, draw() % texts[0].size()));
    for (const std::string& text : texts) {
      const bool got = is_compact_json(text);
      ASSERT_EQ(got, rewrites_to_itself(text)) << text;
      compact += got;
    }
  }
  // Each round checks three or four texts, up to 80000 in all; over 10000 acceptances shows the
  // generator does not yield only rejected texts.
  EXPECT_GT(compact, 10000);  // the compact side was exercised as well
}

TEST(PlainJsonRunTest, StopsAtTheFirstByteAStringCannotHoldAsItIs) {
  struct Case {
    std::string text;
    std::size_t ascii_run;  // stopping at bytes from 0x80 as well
    std::size_t run;
  };
  // Both runs stop at a quote, a backslash or a byte below 0x20, but not at 0x7f. The ASCII-only
  // run also stops at bytes from 0x80, while the other steps over UTF-8. For "\xc3\xa9
  // 0123456789\n" they give 0 and 13: two bytes of é plus eleven ASCII bytes before the newline.
  const Case cases[] = {
      {"", 0, 0},
      {"plain text of more than eight bytes", 35, 35},
      {"0123456789abcdef\"", 16, 16},
      {"01234567\\", 8, 8},
      {"0123456789\x1f", 10, 10},
      {"0123456789\x7f!", 12, 12},
      {"012345678901\xc3\xa9", 12, 14},
      {"\xc3\xa9 0123456789\n", 0, 13},
      {std::string("0123\0", 5), 4, 4},
      {"01234567890123456789012345678901 ", 33, 33},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plain_json_run<true>(c.text.data(), c.text.size()), c.ascii_run) << c.text;
    EXPECT_EQ(plain_json_run<false>(c.text.data(), c.text.size()), c.run) << c.text;
  }
}

}  // namespace
}  // namespace quorvel
