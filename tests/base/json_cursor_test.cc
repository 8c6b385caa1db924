/*
 * Tests JsonCursor, which reads a document one key, item or scalar at a time. The walk helper
 * drives it in the required order: peek picks the kind, then begin_object with next_key,
 * begin_array with next_item, or read_value for a scalar. finish follows a complete top-level
 * walk. Errors from this path must match parse_json's messages exactly. The cursor must also yield
 * members in document order with repeats, and end_fixed_array and the position helpers must report
 * line and column.
 */
#include "base/json_cursor.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvel {
namespace {

// Walks the value at the cursor member by member, noting keys in the order
// met, and fails with the cursor's first message.
std::expected<void, std::string> walk(JsonCursor& c, std::string& keys) {
  // The kind peeked here decides whether begin_object, begin_array or read_value takes the value.
  auto kind = c.peek();
  if (!kind) return std::unexpected(kind.error());
  if (*kind == JsonCursor::Kind::kObject) {
    if (auto r = c.begin_object(); !r) return r;
    while (true) {
      auto key = c.next_key();
      if (!key) return std::unexpected(key.error());
      // An empty optional key means the object has closed, so the walk of this value is complete.
      if (!*key) return {};
      keys += **key + ",";
      if (auto r = walk(c, keys); !r) return r;
    }
  }
  if (*kind == JsonCursor::Kind::kArray) {
    if (auto r = c.begin_array(); !r) return r;
    while (true) {
      auto more = c.next_item();
      if (!more) return std::unexpected(more.error());
      // A false result ends the array.
      if (!*more) return {};
      if (auto r = walk(c, keys); !r) return r;
    }
  }
  auto value = c.read_value();
  if (!value) return std::unexpected(value.error());
  return {};
}

TEST(JsonCursorTest, SyntaxFaultsReadAsParseJsonReportsThem) {
  const char* texts[] = {
      "",
      "  ",
      "{",
      "{\"a\"",
      "{\"a\" 1}",
      "{\"a\":}",
      "{\"a\":1,}",
      "{\"a\":1 \"b\":2}",
      "{1:2}",
      "[1,]",
      "[1 2]",
      "[1,\n 2,\n x]",
      "[",
      "{\"a\":[1,{\"b\":tru}]}",
      "{\"a\":\"\\q\"}",
      "{\"a\":01}",
      "{\"a\":1e999}",
      "{\"a\":1} x",
      "\"\xff\"",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    auto expected = parse_json(text);
    ASSERT_FALSE(expected);
    JsonCursor cursor(text);
    std::string keys;
    auto walked = walk(cursor, keys);
    // A successful walk can still leave trailing text that only finish reports. Reading its error
    // is sound here because every text in the list is malformed.
    std::string error = walked ? cursor.finish().error() : walked.error();
    EXPECT_EQ(error, expected.error());
  }
}

TEST(JsonCursorTest, MembersComeInDocumentOrderWithRepeats) {
  JsonCursor cursor(R"( {"b":1, "a":{"z":[],"y":null}, "b":"again", "\u0041":2} )");
  std::string keys;
  ASSERT_TRUE(walk(cursor, keys));
  EXPECT_TRUE(cursor.finish());
  EXPECT_EQ(keys, "b,a,z,y,b,A,");
}

TEST(JsonCursorTest, FixedArraysAndPositions) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"[1,2]", ""},
      {"[1 , 2 ]", ""},
      {"[1,2,]", "trailing comma at line 1 column 6"},
      {"[1,2,\n 3]", "trailing characters at line 2 column 2"},
      {"[1,2 x]", "trailing characters at line 1 column 6"},
      {"[1,2", "EOF while parsing a list at line 1 column 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    JsonCursor cursor(c.text);
    ASSERT_TRUE(cursor.begin_array());
    for (int i = 0; i < 2; ++i) {
      // Two items are read, then end_fixed_array requires the closing bracket. A third item, a
      // trailing comma or the end of text is reported with its position.
      ASSERT_TRUE(cursor.next_item().value());
      ASSERT_TRUE(cursor.read_value());
    }
    auto end = cursor.end_fixed_array();
    EXPECT_EQ(end ? std::string() : end.error(), c.error);
  }

  JsonCursor cursor("{\"k\":\n  \"value\"}");
  ASSERT_TRUE(cursor.begin_object());
  ASSERT_TRUE(cursor.next_key().value());
  ASSERT_TRUE(cursor.read_value());
  // at_last places a message at the last consumed byte, the closing quote of "value" in column 9;
  // at_next places it at the byte after, the brace in column 10.
  EXPECT_EQ(cursor.at_last("here"), "here at line 2 column 9");
  EXPECT_EQ(cursor.at_next("next"), "next at line 2 column 10");
}

}  // namespace
}  // namespace quorvel
