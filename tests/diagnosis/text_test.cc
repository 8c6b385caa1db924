/*
 * Checks the engine's text helpers: trimming only Unicode white space from both ends of UTF-8
 * text, lower-casing with the full mapping, plain byte-substring search, and filling `{}` holes
 * across several patterns from one shared list of values. Each table-driven test wraps every row
 * in SCOPED_TRACE, so a failing row reports the input that broke it.
 */
#include "diagnosis/text.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

// Zero-width space and the byte-order mark are not white space, so they survive. A lone invalid
// UTF-8 byte is kept while the ASCII spaces around it are removed. All-space input and empty input
// both trim to empty.
TEST(EngineTextTest, TrimsUnicodeWhiteSpaceOnly) {
  struct Case {
    std::string_view text;
    std::string_view trimmed;
  };
  const Case cases[] = {
      {"  a b\t\n", "a b"},
      {"\v\f\r x", "x"},
      {"\xc2\x85\xc2\xa0"
       "done"
       "\xe3\x80\x80",
       "done"},  // U+0085, U+00A0, U+3000
      {"\xe1\x9a\x80\xe2\x80\x8a"
       "x"
       "\xe2\x80\xa8\xe2\x80\xa9",
       "x"},  // U+1680, U+200A, U+2028, U+2029
      {"\xe2\x80\xaf"
       "x"
       "\xe2\x81\x9f",
       "x"},  // U+202F, U+205F
      {"\xe2\x80\x8b"
       "x"
       "\xe2\x80\x8b",
       "\xe2\x80\x8b"
       "x"
       "\xe2\x80\x8b"},  // zero-width space stays
      {"\xef\xbb\xbf"
       "x",
       "\xef\xbb\xbf"
       "x"},               // byte-order mark stays
      {" \xff ", "\xff"},  // not UTF-8: kept
      {"   ", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(trim_white_space(c.text), c.trimmed);
  }
}

TEST(EngineTextTest, LowerCasesWithTheFullUnicodeMapping) {
  struct Case {
    std::string_view text;
    std::string_view lower;
  };
  const Case cases[] = {
      {"Request TIMED Out", "request timed out"},
      {"\xc4\xb0stanbul", "i\xcc\x87stanbul"},                                   // İ -> i + combining dot above
      {"\xce\x9f\xce\x94\xce\x9f\xce\xa3", "\xce\xbf\xce\xb4\xce\xbf\xcf\x82"},  // ΟΔΟΣ -> οδος, final sigma
      {"\xce\xa3\xce\x91", "\xcf\x83\xce\xb1"},                                  // ΣΑ -> σα
      {"\xc3\x89T\xc3\x89", "\xc3\xa9t\xc3\xa9"},                                // ÉTÉ -> été
      {"STRASSE \xc3\x9f", "strasse \xc3\x9f"},                                  // ß has no lower-case change
      {"\xe2\x84\xaa", "k"},                                                     // Kelvin sign -> k
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(lower_case(c.text), c.lower);
  }
  // trimmed_lower takes an optional string and trims it, including the trailing U+00A0, before
  // lower-casing. An empty optional gives an empty string rather than an error.
  EXPECT_EQ(trimmed_lower(std::optional<std::string>("  API\xc2\xa0")), "api");
  EXPECT_EQ(trimmed_lower(std::optional<std::string>()), "");
}

TEST(EngineTextTest, KeywordsMatchAsByteSubstrings) {
  constexpr std::string_view kWords[] = {"timed out", "stall"};
  // `stall` is found inside `stalled`, so matches are plain substrings and not whole words.
  EXPECT_TRUE(contains_any("the call stalled", kWords));
  EXPECT_TRUE(contains("slow flow", "low"));
  // The doubled space stops the match, so white space is not folded before comparing. An empty
  // haystack matches nothing.
  EXPECT_FALSE(contains_any("timed  out", kWords));
  EXPECT_FALSE(contains_any("", kWords));
}

TEST(EngineTextTest, FillsHolesInOrderAcrossSentences) {
  constexpr std::string_view kPatterns[] = {"{} of {} ms", "took {} ms", "no hole", "left {}"};
  const std::string values[] = {"2", "2500", "3000"};
  const std::vector<std::string> expected = {"2 of 2500 ms", "took 3000 ms", "no hole", "left {}"};
  // Values are used left to right across the patterns: the first pattern takes two, the second
  // takes the third, and a pattern with no hole takes none. Once the values run out, the last
  // pattern's `{}` stays as written.
  EXPECT_EQ(fill_texts(kPatterns, values), expected);
}

}  // namespace
}  // namespace quorvel
