/*
 * Tests NativeAdapter, which needs an object with a "run" key and a "steps" array and copies both
 * into a NativeRun leniently. Wrong-typed values become null or fall back, numbers written as text
 * are parsed, and token and cost figures are gathered into step metadata. Results are compared as
 * written JSON text.
 */
#include "ingest/adapters/native.h"

#include <gtest/gtest.h>

#include "adapter_fixtures.h"

namespace quorvel {
namespace {

using testing::json;
using testing::parse_run;
using testing::run_text;
using testing::step_text;

const NativeAdapter kAdapter;

TEST(NativeAdapterTest, BuildsTheRunFromFlatKeysWithFallbacks) {
  struct Case {
    const char* payload;
    const char* run;
  };
  // A string summary beats diagnostic_summary, which fills in only when there is none. Numeric
  // text for tokens and cost is parsed. An explicit null or object id is kept, while a missing one
  // becomes "native-run". An unparseable total_cost falls back to estimated_cost. Non-string
  // status and title become null, and "inf" gives no cost.
  const Case cases[] = {
      {R"({"run":{},"steps":[]})",
       R"({"id":"native-run","status":null,"summary":null,"title":null,"steps":[],)"
       R"("metrics":{"total_duration_ms":0,"total_tokens_in":null,"total_tokens_out":null,"estimated_cost":null}})"},
      {R"({"run":{"id":"r1","status":"failed","summary":5,"diagnostic_summary":"diag","title":"T",)"
       R"("total_tokens_in":"12","total_tokens_out":3,"total_cost":"0.25"},"steps":[]})",
       R"({"id":"r1","status":"failed","summary":"diag","title":"T","steps":[],)"
       R"("metrics":{"total_duration_ms":0,"total_tokens_in":12,"total_tokens_out":3,"estimated_cost":0.25}})"},
      {R"({"run":{"id":null,"summary":"s","diagnostic_summary":"d","total_cost":"abc","estimated_cost":0.5},"steps":[]})",
       R"({"id":null,"status":null,"summary":"s","title":null,"steps":[],)"
       R"("metrics":{"total_duration_ms":0,"total_tokens_in":null,"total_tokens_out":null,"estimated_cost":0.5}})"},
      {R"({"run":{"id":{"k":[1]},"total_cost":true,"estimated_cost":"none"},"steps":[]})",
       R"({"id":{"k":[1]},"status":null,"summary":null,"title":null,"steps":[],)"
       R"("metrics":{"total_duration_ms":0,"total_tokens_in":null,"total_tokens_out":null,"estimated_cost":null}})"},
      {R"({"run":{"total_cost":3,"status":7,"title":false},"steps":[]})",
       R"({"id":"native-run","status":null,"summary":null,"title":null,"steps":[],)"
       R"("metrics":{"total_duration_ms":0,"total_tokens_in":null,"total_tokens_out":null,"estimated_cost":3.0}})"},
      {R"({"run":{"total_cost":"inf"},"steps":[]})",
       R"({"id":"native-run","status":null,"summary":null,"title":null,"steps":[],)"
       R"("metrics":{"total_duration_ms":0,"total_tokens_in":null,"total_tokens_out":null,"estimated_cost":null}})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payload);
    EXPECT_EQ(run_text(parse_run(kAdapter, c.payload)), c.run);
  }
}

// trace_duration_ms is used first, then wall_time_ms, each only if it parses. Otherwise the step
// durations are summed: 100 + "200" = 300, with -1 and the non-object step adding nothing. A
// nested metrics total is not read, and "run" need not be an object.
TEST(NativeAdapterTest, RunDurationFallsBackToTheSumOfStepDurations) {
  struct Case {
    const char* run;
    std::uint64_t total;
  };
  const char* steps = R"([{"duration_ms":100},{"duration_ms":"200"},{"duration_ms":-1},"x"])";
  const Case cases[] = {
      {R"({"wall_time_ms":"1500"})", 1500},
      {"{}", 300},
      {R"({"trace_duration_ms":"soon","wall_time_ms":"1500"})", 1500},
      {R"({"trace_duration_ms":7,"wall_time_ms":1500})", 7},
      {R"({"metrics":{"total_duration_ms":900}})", 300},
      {"null", 300},
      {"[1,2]", 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.run);
    NativeRun run = parse_run(kAdapter, std::string(R"({"run":)") + c.run + R"(,"steps":)" + steps + "}");
    ASSERT_TRUE(run.metrics);
    EXPECT_EQ(run.metrics->total_duration_ms, c.total);
  }
}

// Only an integer step_index is taken, for both id and step_index, overriding any "id". Text,
// float or missing values fall back to the position, here 1. Status text is kept verbatim and
// "+40" parses to 40. Non-object steps give all-null fields with empty metadata.
TEST(NativeAdapterTest, ReadsEachStepLenientlyAndIdentifiesItByItsIndex) {
  struct Case {
    const char* step;
    const char* written;
  };
  // Every step below sits at position 1 of the list.
  const Case cases[] = {
      {R"({"step_index":7,"id":"ignored","step_type":"tool","display_name":"Search","summary":"ok",)"
       R"("status":"weird","duration_ms":"+40","error_message":"boom","raw_input":{"q":1},"raw_output":[2]})",
       R"({"id":7,"step_index":7,"step_type":"tool","display_name":"Search","summary":"ok","status":"weird",)"
       R"("duration_ms":40,"error_message":"boom","raw_input":{"q":1},"raw_output":[2],"metadata":{}})"},
      {R"({"step_index":"7"})",
       R"({"id":1,"step_index":1,"step_type":null,"display_name":null,"summary":null,"status":null,)"
       R"("duration_ms":null,"error_message":null,"raw_input":null,"raw_output":null,"metadata":{}})"},
      {R"({"step_index":7.0,"step_type":5,"status":null,"duration_ms":12.0})",
       R"({"id":1,"step_index":1,"step_type":null,"display_name":null,"summary":null,"status":null,)"
       R"("duration_ms":null,"error_message":null,"raw_input":null,"raw_output":null,"metadata":{}})"},
      {R"({"step_index":-2})",
       R"({"id":-2,"step_index":-2,"step_type":null,"display_name":null,"summary":null,"status":null,)"
       R"("duration_ms":null,"error_message":null,"raw_input":null,"raw_output":null,"metadata":{}})"},
      {R"("just text")",
       R"({"id":1,"step_index":1,"step_type":null,"display_name":null,"summary":null,"status":null,)"
       R"("duration_ms":null,"error_message":null,"raw_input":null,"raw_output":null,"metadata":{}})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    // The leading empty step puts each case at position 1.
    NativeRun run = parse_run(kAdapter, std::string(R"({"run":{},"steps":[{},)") + c.step + "]}");
    ASSERT_EQ(run.steps.size(), 2u);
    EXPECT_EQ(step_text(run.steps[1]), c.written);
  }
}

// Each value here is refused: negative numbers or text, fractions even when whole, a trailing
// space, empty text, a lone plus sign, and a value past the 64-bit range.
TEST(NativeAdapterTest, DurationNeedsAnUnsignedIntegerOrDigitText) {
  const char* absent[] = {"-5", "12.5", "12.0", R"("12 ")", R"("-12")", R"("")", R"("+")", R"("18446744073709551616")"};
  for (const char* value : absent) {
    SCOPED_TRACE(value);
    NativeRun run = parse_run(kAdapter, std::string(R"({"run":{},"steps":[{"duration_ms":)") + value + "}]}");
    EXPECT_EQ(run.steps.at(0).duration_ms, std::nullopt);
  }
}

// Non-object metadata is kept as original_metadata. token_in and token_out are copied as given
// into prompt_tokens and completion_tokens. token_count is a parsed token_count, else their sum
// when both parse, as in 10 + "5" = 15 or 1 + 2 = 3. Keys already in object metadata win, as does
// its estimated_cost even when null, and output keys are sorted.
TEST(NativeAdapterTest, GathersTokenAndCostFiguresIntoMetadata) {
  struct Case {
    const char* step;
    const char* metadata;
  };
  const Case cases[] = {
      {R"({"metadata":"note"})", R"({"original_metadata":"note"})"},
      {R"({"metadata":null,"token_in":4})", R"({"original_metadata":null,"prompt_tokens":4})"},
      {R"({"metadata":[1],"estimated_cost":"cheap"})", R"({"estimated_cost":"cheap","original_metadata":[1]})"},
      {R"({"token_in":10,"token_out":"5"})", R"({"completion_tokens":"5","prompt_tokens":10,"token_count":15})"},
      {R"({"token_in":10,"token_out":"many"})", R"({"completion_tokens":"many","prompt_tokens":10})"},
      {R"({"token_count":"lots","token_in":1,"token_out":2})",
       R"({"completion_tokens":2,"prompt_tokens":1,"token_count":3})"},
      {R"({"token_count":"+9","token_in":1,"token_out":2})",
       R"({"completion_tokens":2,"prompt_tokens":1,"token_count":9})"},
      {R"({"metadata":{"prompt_tokens":null,"token_count":"x","z":1},"token_in":10,"token_out":1,"token_count":5})",
       R"({"completion_tokens":1,"prompt_tokens":null,"token_count":"x","z":1})"},
      {R"({"metadata":{"estimated_cost":null},"estimated_cost":0.5})", R"({"estimated_cost":null})"},
      {R"({"estimated_cost":0.5})", R"({"estimated_cost":0.5})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    NativeRun run = parse_run(kAdapter, std::string(R"({"run":{},"steps":[)") + c.step + "]}");
    ASSERT_TRUE(run.steps.at(0).metadata);
    EXPECT_EQ(to_json_text(*run.steps[0].metadata), c.metadata);
  }
}

// "run" may hold any value but must be present, and "steps" must be an array.
TEST(NativeAdapterTest, GivesNoRunWithoutTheShape) {
  testing::expect_no_run(kAdapter, {R"({"run":{},"steps":{}})", R"({"run":{}})", R"({"steps":[]})", "[]", "null",
                                    R"({"run":null,"steps":5})"});
}

// Unlike the other adapters, the source name has no effect on the run.
TEST(NativeAdapterTest, IgnoresTheSourceName) {
  EXPECT_EQ(run_text(parse_run(kAdapter, R"({"run":{"id":1},"steps":[]})", "name")),
            run_text(parse_run(kAdapter, R"({"run":{"id":1},"steps":[]})")));
}

}  // namespace
}  // namespace quorvel
