/*
 * Tests three functions against the writer. compact_json_size must equal the length of
 * to_json_text's output for a value. With a limit, it must stay exact at or under the limit and
 * report something over it otherwise. compact_string_prefix must find the longest prefix of whole
 * characters whose quoted, escaped form fits a byte budget.
 */
#include "base/json_size.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace quorvel {
namespace {

TEST(CompactJsonSizeTest, EqualsTheLengthOfTheWrittenText) {
  std::string controls;
  // All 32 control bytes, each of which the writer escapes.
  for (int c = 0; c < 0x20; ++c) controls.push_back(static_cast<char>(c));
  // Each number kind appears at its extremes, along with NaN and infinity, which the writer turns
  // into null, and both empty and mixed containers.
  const Json values[] = {
      Json(nullptr),
      Json(true),
      Json(false),
      Json(0u),
      Json(std::numeric_limits<std::uint64_t>::max()),
      Json(std::numeric_limits<std::int64_t>::min()),
      Json(-4),
      Json(0.0),
      Json(-0.0),
      Json(12.5),
      Json(1e16),
      Json(1.5e-7),
      Json(0.00015),
      Json(1.8446744073709552e19),
      Json(std::nan("")),
      Json(-std::numeric_limits<double>::infinity()),
      Json(""),
      Json(controls + "\"\\/\x7f\xc3\xa9"),
      Json::array(),
      Json::object(),
      parse_json(R"({"b":[1,{"":null}],"a":{"é\n":"x"},"c":[[],{}]})").value(),
      parse_json(R"([ 1 , -2 , 3.0 , "a\u0000b" ,  true ])").value(),
  };
  for (const Json& v : values) {
    const std::string text = to_json_text(v);
    SCOPED_TRACE(text);
    EXPECT_EQ(compact_json_size(v), text.size());
  }
}

// Random trees of every kind of value, compared with the writer.
Json random_json(std::mt19937_64& rng, int depth) {
  // Past depth 4 only scalar kinds 0 to 6 are drawn, bounding the tree's height.
  std::uniform_int_distribution<int> kind(0, depth > 4 ? 6 : 8);
  switch (kind(rng)) {
    case 0: return nullptr;
    case 1: return rng() % 2 == 0;
    // Shifting by a random amount spreads values over every digit count instead of mostly
    // twenty-digit ones.
    case 2: return static_cast<std::uint64_t>(rng() >> (rng() % 64));
    // A shift of 1 to 63 keeps the value below 2^63, so negating and subtracting one stays within
    // int64 and can reach its minimum.
    case 3: return -static_cast<std::int64_t>(rng() >> (1 + rng() % 63)) - 1;
    case 4: {
      // Random bits can form any double, including NaN, infinities, subnormals and negative zero.
      std::uint64_t bits = rng();
      double d;
      std::memcpy(&d, &bits, sizeof d);
      return d;
    }
    case 5:
    case 6: {
      std::string s;
      // Bytes below 128 include every control character, so escapes are frequent.
      for (std::size_t n = rng() % 12; n > 0; --n) s.push_back(static_cast<char>(rng() % 128));
      return s;
    }
    case 7: {
      Json a = Json::array();
      for (std::size_t n = rng() % 5; n > 0; --n) a.push_back(random_json(rng, depth + 1));
      return a;
    }
    default: {
      Json o = Json::object();
      for (std::size_t n = rng() % 5; n > 0; --n) {
        // Every key is a letter plus a control byte, so each key needs an escape, and a repeated
        // key replaces the earlier value.
        o[std::string(1, static_cast<char>('a' + rng() % 26)) + static_cast<char>(rng() % 32)] =
            random_json(rng, depth + 1);
      }
      return o;
    }
  }
}

TEST(CompactJsonSizeTest, AgreesWithTheWriterOnRandomValues) {
  std::mt19937_64 rng(20240611);
  for (int i = 0; i < 2000; ++i) {
    const Json v = random_json(rng, 0);
    const std::string text = to_json_text(v);
    ASSERT_EQ(compact_json_size(v), text.size()) << text;
  }
}

TEST(CompactJsonSizeTest, StopsCountingPastTheLimitButNeverMisjudgesIt) {
  const Json v = parse_json(R"({"key":["some text",12.5,{"x":null}],"other":"\n"})").value();
  const std::size_t size = to_json_text(v).size();
  for (std::size_t limit = 0; limit <= size + 2; ++limit) {
    SCOPED_TRACE(limit);
    // Above the limit the result only has to exceed it, so counting may stop early; at or under it
    // the exact size must come back.
    const std::size_t measured = compact_json_size(v, limit);
    if (size <= limit) {
      EXPECT_EQ(measured, size);
    } else {
      EXPECT_GT(measured, limit);
    }
  }
}

TEST(CompactStringPrefixTest, CountsEscapesAndKeepsWholeCharacters) {
  struct Case {
    std::string text;
    std::size_t max;
    std::string prefix;
  };
  // The budget counts the quotes and escapes. "abc" at 4 leaves room for two bytes, an escaped
  // quote takes two and a control byte six. A character is kept whole or dropped, so a four-byte
  // one never fits in 5.
  const Case cases[] = {
      {"abc", 5, "abc"},           {"abc", 4, "ab"}, {"abc", 2, ""},       {"a\"b", 4, "a"},
      {"a\"b", 5, "a\""},          {"\x01x", 7, ""}, {"\x01x", 8, "\x01"}, {"\xC3\xA9\xC3\xA9", 5, "\xC3\xA9"},
      {"\xF0\x9F\x98\x80", 5, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(compact_string_prefix(c.text, c.max), c.prefix);
  }
}

}  // namespace
}  // namespace quorvel
