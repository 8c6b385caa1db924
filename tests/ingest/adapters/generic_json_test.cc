/*
 * Tests describe_json_value, the one-line summary that generic steps carry, and
 * GenericJsonAdapter. The adapter turns a top-level array into one step per element and an object
 * into a single root step, and refuses scalars. Runs and steps are compared through to_json_text,
 * so key order and null fields are part of each expectation.
 */
#include "ingest/adapters/generic_json.h"

#include <gtest/gtest.h>

#include "adapter_fixtures.h"

namespace quorvel {
namespace {

using testing::json;
using testing::parse_run;
using testing::run_text;
using testing::step_text;

const GenericJsonAdapter kAdapter;

// Strings are cut at 180 bytes plus "..." and written unescaped. 1e16 is rewritten as 1e+16, while
// integer and 1.0 text stay as written. Arrays count only top-level items, and object keys are
// sorted with the first eight listed.
TEST(DescribeJsonValueTest, DescribesEachKindOnOneLine) {
  const std::string s180(180, 'a');
  const std::string s181(181, 'a');
  const std::string s179_two_byte = std::string(179, 'a') + "\xc3\xa9";  // 181 bytes
  struct Case {
    std::string value;  // JSON text
    std::string description;
  };
  // The 181-byte string ending in a two-byte sequence is cut at 179 bytes, since cutting at 180
  // would split that sequence.
  const Case cases[] = {
      {"null", "null"},
      {"true", "boolean: true"},
      {"false", "boolean: false"},
      {"1", "number: 1"},
      {"-4", "number: -4"},
      {"1.0", "number: 1.0"},
      {"1e16", "number: 1e+16"},
      {"10000000000000000", "number: 10000000000000000"},
      {R"("x")", "string: x"},
      {R"("line\nbreak \"q\"")", "string: line\nbreak \"q\""},
      {"\"" + s180 + "\"", "string: " + s180},
      {"\"" + s181 + "\"", "string: " + s180 + "..."},
      {"\"" + s179_two_byte + "\"", "string: " + std::string(179, 'a') + "..."},
      {"[]", "array with 0 items"},
      {"[[1,2]]", "array with 1 items"},
      {"{}", "object with keys: "},
      {R"({"b":1,"a":{"z":1},"c":2})", "object with keys: a, b, c"},
      {R"({"k0":0,"k1":1,"k2":2,"k3":3,"k4":4,"k5":5,"k6":6,"k7":7,"k8":8,"k9":9})",
       "object with keys: k0, k1, k2, k3, k4, k5, k6, k7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(describe_json_value(json(c.value)), c.description);
  }
}

// Ids and step indexes are zero-based positions, display names count from 1, and each summary is
// the element's description.
TEST(GenericJsonAdapterTest, ArrayElementsBecomeSteps) {
  NativeRun run = parse_run(kAdapter, R"([1,"x",null,true])");
  const char* expected[][2] = {{"Generic Item 1", "number: 1"},
                               {"Generic Item 2", "string: x"},
                               {"Generic Item 3", "null"},
                               {"Generic Item 4", "boolean: true"}};
  ASSERT_EQ(run.steps.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(run.steps[i].id, Json(i));
    EXPECT_EQ(run.steps[i].step_index, static_cast<std::int64_t>(i));
    EXPECT_EQ(run.steps[i].step_type, "generic");
    EXPECT_EQ(run.steps[i].display_name, expected[i][0]);
    EXPECT_EQ(run.steps[i].summary, expected[i][1]);
  }
  // raw_output holds the element itself, and the other optional fields stay null.
  EXPECT_EQ(
      step_text(run.steps[1]),
      R"({"id":1,"step_index":1,"step_type":"generic","display_name":"Generic Item 2","summary":"string: x",)"
      R"("status":null,"duration_ms":null,"error_message":null,"raw_input":null,"raw_output":"x","metadata":null})");
}

// The source name becomes both id and title. raw_output lists object keys sorted, as the summary
// does. The duration total is 0, with no token or cost figures.
TEST(GenericJsonAdapterTest, AnObjectBecomesOneRootStep) {
  EXPECT_EQ(
      run_text(parse_run(kAdapter, R"({"b":[1],"a":2})", "checkout trace")),
      R"({"id":"checkout trace","status":"completed","summary":"Imported using generic JSON adapter",)"
      R"("title":"checkout trace","steps":[{"id":0,"step_index":0,"step_type":"generic",)"
      R"("display_name":"Generic JSON Root","summary":"object with keys: a, b","status":null,)"
      R"("duration_ms":null,"error_message":null,"raw_input":null,"raw_output":{"a":2,"b":[1]},)"
      R"("metadata":null}],)"
      R"("metrics":{"total_duration_ms":0,"total_tokens_in":null,"total_tokens_out":null,"estimated_cost":null}})");
  // An empty object still gives one root step, described with an empty key list.
  EXPECT_EQ(step_text(parse_run(kAdapter, "{}").steps.at(0)),
            R"({"id":0,"step_index":0,"step_type":"generic","display_name":"Generic JSON Root",)"
            R"("summary":"object with keys: ","status":null,"duration_ms":null,"error_message":null,)"
            R"("raw_input":null,"raw_output":{},"metadata":null})");
}

TEST(GenericJsonAdapterTest, NamesTheRunAfterTheSource) {
  struct Case {
    std::optional<std::string> source_name;
    const char* id;
    const char* title;
  };
  // An empty source name is kept as given, not replaced by the defaults used when no name is
  // passed.
  const Case cases[] = {{std::nullopt, "generic-json-run", "Generic JSON Import"},
                        {"checkout trace", "checkout trace", "checkout trace"},
                        {"", "", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    NativeRun run = parse_run(kAdapter, "[]", c.source_name);
    EXPECT_TRUE(run.steps.empty());
    EXPECT_EQ(run.id, Json(c.id));
    EXPECT_EQ(run.title, c.title);
    ASSERT_TRUE(run.metrics);
    EXPECT_EQ(run.metrics->total_duration_ms, 0u);
  }
}

// expect_no_run also checks that step_count gives no count for these.
TEST(GenericJsonAdapterTest, GivesNoRunForScalars) {
  testing::expect_no_run(kAdapter, {"null", "true", "0", "1.5", R"("text")"});
}

}  // namespace
}  // namespace quorvel
