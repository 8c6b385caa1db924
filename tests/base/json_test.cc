/*
 * Tests the JSON reader and writer. On the writing side it checks double formatting, string
 * escaping, and objects written in byte order of keys with no blanks. On the reading side it
 * checks which kind each number literal becomes, exact error messages with line and column, escape
 * decoding, and the nesting limit. It also checks describe_json's wording, and JsonWriter, which
 * writes members in call order and reaches records through their write_json overloads.
 */
#include "base/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace quorvel {
namespace {

TEST(JsonWriteTest, DoublesUseShortestDigitsAndThePlainOrExponentForm) {
  struct Case {
    double value;
    const char* text;
  };
  // Doubles use the shortest digits that read back, and plain forms keep a trailing .0. 1e15 stays
  // plain while 1e16 switches to exponent form with an explicit + sign, and 0.00001 stays plain
  // while 1e-7 does not. NaN and infinity become null.
  const Case cases[] = {
      {1.0, "1.0"},
      {100.0, "100.0"},
      {0.00001, "0.00001"},
      {0.00015, "0.00015"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e+16"},
      {1e-7, "1e-7"},
      {1.5e-7, "1.5e-7"},
      {12.5, "12.5"},
      {-0.0, "-0.0"},
      {0.0, "0.0"},
      {18446744073709551616.0, "1.8446744073709552e+19"},
      {1e23, "1e+23"},
      {2e300, "2e+300"},
      {-3.25, "-3.25"},
      {0.1, "0.1"},
      {123456789012345.6, "123456789012345.6"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(to_json_text(Json(c.value)), c.text);
  }
}

TEST(JsonWriteTest, EscapesOnlyQuotesBackslashesAndControlCharacters) {
  std::string text = "a\"b\\c/\b\f\n\r\t";
  text.push_back('\0');
  text += "\x01\x1f\x7f\xc3\xa9";
  EXPECT_EQ(to_json_text(Json(text)), "\"a\\\"b\\\\c/\\b\\f\\n\\r\\t\\u0000\\u0001\\u001f\x7f\xc3\xa9\"");
}

TEST(JsonWriteTest, ObjectKeysInByteOrderWithoutWhiteSpace) {
  // Sorting is by bytes: "z" (0x7a) precedes "é", whose first UTF-8 byte is 0xc3, and the empty
  // key comes first.
  auto v = parse_json(R"({ "b": 1, "a": [true, null], "ab": {"é": 1, "z": -2}, "": 0 })");
  ASSERT_TRUE(v) << v.error();
  EXPECT_EQ(to_json_text(*v), R"({"":0,"a":[true,null],"ab":{"z":-2,"é":1},"b":1})");
}

TEST(JsonReadTest, NumberKindsFollowTheText) {
  struct Case {
    const char* text;
    Json::value_t kind;
    const char* written;
  };
  // Non-negative integers read as unsigned up to 2^64-1, and negative ones as signed down to
  // -2^63; one past either becomes a double. Any fraction or exponent also gives a double, and so
  // does -0, which only a double can hold. 1E-400 underflows to zero while 1e400 is refused.
  const Case cases[] = {
      {"0", Json::value_t::number_unsigned, "0"},
      {"18446744073709551615", Json::value_t::number_unsigned, "18446744073709551615"},
      {"18446744073709551616", Json::value_t::number_float, "1.8446744073709552e+19"},
      {"-1", Json::value_t::number_integer, "-1"},
      {"-9223372036854775808", Json::value_t::number_integer, "-9223372036854775808"},
      {"-9223372036854775809", Json::value_t::number_float, "-9.223372036854776e+18"},
      {"-0", Json::value_t::number_float, "-0.0"},
      {"12.0", Json::value_t::number_float, "12.0"},
      {"1e3", Json::value_t::number_float, "1000.0"},
      {"1E-400", Json::value_t::number_float, "0.0"},
      {"4.9e-324", Json::value_t::number_float, "5e-324"},
      {"0.1", Json::value_t::number_float, "0.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto v = parse_json(c.text);
    ASSERT_TRUE(v) << v.error();
    EXPECT_EQ(v->type(), c.kind);
    EXPECT_EQ(to_json_text(*v), c.written);
  }
}

TEST(JsonReadTest, RefusesMalformedText) {
  struct Case {
    std::string text;
    const char* error;
  };
  // An empty text is reported at column 0, and a raw newline inside a string at column 0 of the
  // next line; other faults carry the line and column where they were found.
  const Case cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"1e400", "number out of range at line 1 column 1"},
      {"[1,]", "expected value at line 1 column 4"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"01", "invalid number at line 1 column 2"},
      {"[1] x", "trailing characters at line 1 column 5"},
      {"\"a\nb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
      {"\"\xff\"", "invalid UTF-8 in string at line 1 column 2"},
      {"\"\\ud800\"", "lone leading surrogate in hex escape at line 1 column 8"},
      {"\"\\x\"", "invalid escape at line 1 column 3"},
      {"[1,\n 2", "EOF while parsing a list at line 2 column 2"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto v = parse_json(c.text);
    ASSERT_FALSE(v);
    EXPECT_EQ(v.error(), c.error);
  }
}

TEST(JsonReadTest, DecodesEscapesAndKeepsTheLastOfRepeatedKeys) {
  auto v = parse_json(R"({"a":1,"a":"\u00e9\ud83d\ude00\/","b":[]})");
  ASSERT_TRUE(v) << v.error();
  // Only the last value of a repeated key survives, and the escaped surrogate pair becomes one
  // four-byte UTF-8 character.
  EXPECT_EQ((*v)["a"].get<std::string>(), "\xc3\xa9\xf0\x9f\x98\x80/");
}

TEST(JsonReadTest, RefusesNestingBeyondTheDepthLimit) {
  std::string deep(100000, '[');
  deep += std::string(100000, ']');
  auto v = parse_json(deep);
  ASSERT_FALSE(v);
  // The error comes at column 513, far before the end of the 100000 brackets, so reading stops
  // once the limit is passed.
  EXPECT_EQ(v.error(), "recursion limit exceeded at line 1 column 513");

  std::string ok(kMaxJsonDepth, '[');
  ok += std::string(kMaxJsonDepth, ']');
  auto fine = parse_json(ok);
  ASSERT_TRUE(fine) << fine.error();
  // A text exactly at the limit reads and writes back unchanged.
  EXPECT_EQ(to_json_text(*fine), ok);
}

TEST(JsonDescribeTest, DescribesEachKind) {
  EXPECT_EQ(describe_json(Json()), "null");
  EXPECT_EQ(describe_json(Json(true)), "boolean `true`");
  // Signed integers and floats are named apart, and a float is shown in its written form with .0.
  EXPECT_EQ(describe_json(Json(std::int64_t{-1})), "integer `-1`");
  EXPECT_EQ(describe_json(Json(12.0)), "floating point `12.0`");
  // Strings are quoted and escaped as in JSON; containers are named sequence and map, without
  // their contents.
  EXPECT_EQ(describe_json(Json("a\"b")), "string \"a\\\"b\"");
  EXPECT_EQ(describe_json(Json::array()), "sequence");
  EXPECT_EQ(describe_json(Json::object()), "map");
}

TEST(JsonWriterTest, PlacesCommasBetweenMembers) {
  std::string out;
  JsonWriter w(out);
  w.begin_object();
  w.key("b");
  w.begin_array();
  w.u64(1);
  w.null();
  w.f64(2.0);
  w.end_array();
  w.key("a");
  w.string("x");
  w.end_object();
  // Unlike to_json_text of a parsed object, JsonWriter keeps keys in call order, and it inserts
  // the commas itself.
  EXPECT_EQ(out, R"({"b":[1,null,2.0],"a":"x"})");
}

// Two small records, one holding the other as a member, an optional member
// and a list.
struct Point {
  std::int64_t x = 0;
  std::optional<std::string> label;
};

// Each member call writes the key and then the value; an empty optional label becomes null.
void write_json(JsonWriter& w, const Point& p) {
  w.begin_object();
  w.member("x", p.x);
  w.member("label", p.label);
  w.end_object();
}

struct Path {
  Point start;
  std::optional<Point> end;
  std::vector<Point> via;
  std::vector<std::string> tags;
};

// Members that are records, optionals of records or vectors are written through the write_json
// overloads chosen by the member's type.
void write_json(JsonWriter& w, const Path& p) {
  w.begin_object();
  w.member("start", p.start);
  w.member("end", p.end);
  w.member("via", p.via);
  w.member("tags", p.tags);
  w.end_object();
}

TEST(JsonWriterTest, WritesRecordsThroughTheirWriteJsonWhereverTheyStand) {
  Path path;
  path.start = {1, "a"};
  path.via = {{2, std::nullopt}, {3, "c"}};
  path.tags = {"x", "y"};
  // Members follow the order of write_json's calls, not byte order, and the unset end becomes
  // null.
  EXPECT_EQ(to_json_text(path), R"({"start":{"x":1,"label":"a"},"end":null,)"
                                R"("via":[{"x":2,"label":null},{"x":3,"label":"c"}],"tags":["x","y"]})");
  path.end = Point{4, "d"};
  path.via.clear();
  path.tags.clear();
  EXPECT_EQ(to_json_text(path), R"({"start":{"x":1,"label":"a"},"end":{"x":4,"label":"d"},"via":[],"tags":[]})");

  // Beside plain values in an open container, and as lists of lists.
  std::string out;
  JsonWriter w(out);
  w.begin_array();
  w.u64(0);
  // put takes a record, a vector of records or an empty optional inside an open array, and commas
  // still fall between every element.
  w.put(Point{5, std::nullopt});
  w.put(std::vector<Path>(2, path));
  w.put(std::optional<Point>());
  w.end_array();
  const std::string one = to_json_text(path);
  EXPECT_EQ(out, R"([0,{"x":5,"label":null},[)" + one + "," + one + "],null]");
  // An empty vector written on its own gives [].
  EXPECT_EQ(to_json_text(std::vector<Point>()), "[]");
}

}  // namespace
}  // namespace quorvel
