/*
 * Tests find_duplicate_key on texts that parse as JSON. It must report the first key repeated
 * within one object, with its line and column. Repeats across sibling objects, across nesting
 * levels, or inside string values are not duplicates.
 */
#include "base/duplicate_keys.h"

#include <gtest/gtest.h>

#include "base/json.h"

namespace quorvel {
namespace {

TEST(DuplicateKeysTest, FindsTheFirstKeyAnObjectHoldsTwice) {
  struct Case {
    const char* json;
    const char* message;  // nullptr: none
  };
  const Case cases[] = {
      {R"({"a":1,"b":2})", nullptr},
      {R"([{"a":1},{"a":2}])", nullptr},
      {R"({"a":{"a":1},"b":["a","a"]})", nullptr},
      {R"({"a":"a","b":"a"})", nullptr},
      {R"("a")", nullptr},
      {R"({"a":1,"a":2})", "duplicate field `a` at line 1 column 10"},
      {R"({"x":[{"k":1,"j":2,"k":3}],"y":1,"y":2})", "duplicate field `k` at line 1 column 22"},
      {"{\n  \"ok\": true,\n  \"ok\": false\n}", "duplicate field `ok` at line 3 column 6"},
      {R"({"a":1,"\u0061":2})", "duplicate field `a` at line 1 column 15"},
      {R"({"q\"":1,"q\"":2})", "duplicate field `q\"` at line 1 column 14"},
      {R"({"a\\":{"b":1},"a\\":2})", "duplicate field `a\\` at line 1 column 20"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    // Each text must parse first, so the finder is checked only on documents parse_json accepts.
    ASSERT_TRUE(parse_json(c.json));
    auto found = find_duplicate_key(c.json);
    if (c.message == nullptr) {
      EXPECT_FALSE(found) << *found;
    } else {
      ASSERT_TRUE(found);
      EXPECT_EQ(*found, c.message);
    }
  }
}

}  // namespace
}  // namespace quorvel
