/*
 * Checks the reader and writer for native run records. A run can be read from a JSON object, where
 * only id and steps are required and unknown keys are ignored, or from a positional array of
 * exactly 6 elements whose steps are 11-element arrays and whose metrics are 4-element arrays. The
 * first problem found is returned as text. The writer always produces object form with every key
 * present in a fixed order, and each written text is read back to show reader and writer agree.
 */
#include "records/run.h"

#include <gtest/gtest.h>

#include <limits>

namespace quorvel {
namespace {

// A parse failure is tagged so it cannot pass for the reader error a case expects.
std::expected<NativeRun, std::string> read_run_text(std::string_view text) {
  auto json = parse_json(text);
  if (!json) return std::unexpected("unparsable test input: " + json.error());
  return read_native_run(*json);
}

std::string run_text(const NativeRun& run) { return to_json_text(run); }

// A step as written when every field is empty, with keys in the writer's fixed order.
constexpr const char* kNullStep =
    R"({"id":null,"step_index":null,"step_type":null,"display_name":null,"summary":null,"status":null,)"
    R"("duration_ms":null,"error_message":null,"raw_input":null,"raw_output":null,"metadata":null})";

// Numbers are strict: duration_ms takes only non-negative integers, so 12.0 and 1e3 count as
// floats and 2^64, too large for u64, is read as a float; step_index rejects 2^63, one past the
// i64 maximum, and -0 is taken as a float.
TEST(NativeRunReaderTest, ReportsTheFirstProblemInObjectForm) {
  struct Case {
    const char* json;
    const char* error;
  };
  // Keys are matched exactly, so ID is ignored and id is still missing; a null or map where steps
  // must be a list is refused.
  const Case cases[] = {
      {R"({})", "missing field `id`"},
      {R"({"id":1})", "missing field `steps`"},
      {R"({"ID":1,"steps":[]})", "missing field `id`"},
      {R"({"id":1,"steps":null})", "invalid type: null, expected a sequence"},
      {R"({"id":1,"steps":{}})", "invalid type: map, expected a sequence"},
      // Members are visited in key order; the missing id only after all of them.
      {R"({"steps":"x","metrics":5})", "invalid type: integer `5`, expected struct RunMetrics"},
      {R"({"steps":"x"})", "invalid type: string \"x\", expected a sequence"},
      {R"({"id":1,"steps":[],"title":["t"]})", "invalid type: sequence, expected a string"},
      {R"({"id":1,"steps":["x"]})", "invalid type: string \"x\", expected struct NativeStep"},
      {R"({"id":1,"steps":[{},false]})", "invalid type: boolean `false`, expected struct NativeStep"},
      {R"({"id":1,"steps":[{"duration_ms":-1}]})", "invalid value: integer `-1`, expected u64"},
      {R"({"id":1,"steps":[{"duration_ms":12.0}]})", "invalid type: floating point `12.0`, expected u64"},
      {R"({"id":1,"steps":[{"duration_ms":1e3}]})", "invalid type: floating point `1000.0`, expected u64"},
      {R"({"id":1,"steps":[{"duration_ms":"12"}]})", "invalid type: string \"12\", expected u64"},
      {R"({"id":1,"steps":[{"duration_ms":18446744073709551616}]})",
       "invalid type: floating point `1.8446744073709552e+19`, expected u64"},
      {R"({"id":1,"steps":[{"step_index":9223372036854775808}]})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"id":1,"steps":[{"step_index":-0}]})", "invalid type: floating point `-0.0`, expected i64"},
      {R"({"id":1,"steps":[{"status":5}]})", "invalid type: integer `5`, expected a string"},
      {R"({"id":1,"steps":[{"summary":"ok","error_message":{"a":1}}]})", "invalid type: map, expected a string"},
      {R"({"id":1,"steps":[],"metrics":{"estimated_cost":"x"}})", "invalid type: string \"x\", expected f64"},
      {R"({"id":1,"steps":[],"metrics":{"total_tokens_in":true}})", "invalid type: boolean `true`, expected u64"},
      {R"({"id":1,"steps":[],"metrics":"m"})", "invalid type: string \"m\", expected struct RunMetrics"},
      {R"({"id":1,"steps":[],"metrics":{"total_tokens_out":-2}})", "invalid value: integer `-2`, expected u64"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    auto run = read_run_text(c.json);
    ASSERT_FALSE(run);
    EXPECT_EQ(run.error(), c.error);
  }
}

// In array form the run's fields come as id, status, summary, title, steps, metrics, the same
// order the writer uses for keys.
TEST(NativeRunReaderTest, ReportsWrongValuesAndLengthsInArrayForm) {
  struct Case {
    const char* json;
    const char* error;
  };
  // Too few elements name the expected count, too many only say fewer were expected. Steps take
  // id, step_index, step_type, display_name, summary, status, duration_ms, error_message,
  // raw_input, raw_output, metadata; metrics take total_duration_ms, total_tokens_in,
  // total_tokens_out, estimated_cost.
  const Case cases[] = {
      {R"("run")", "invalid type: string \"run\", expected struct NativeRun"},
      {R"(5)", "invalid type: integer `5`, expected struct NativeRun"},
      {R"(null)", "invalid type: null, expected struct NativeRun"},
      {R"([])", "invalid length 0, expected struct NativeRun with 6 elements"},
      {R"(["a"])", "invalid length 1, expected struct NativeRun with 6 elements"},
      {R"(["a",null,null,null,[]])", "invalid length 5, expected struct NativeRun with 6 elements"},
      {R"(["a",null,null,null,[],null,7])", "invalid length 7, expected fewer elements in array"},
      // Fields are converted before the length is judged.
      {R"(["a",5])", "invalid type: integer `5`, expected a string"},
      {R"(["a",null,null,null,"x",null,7])", "invalid type: string \"x\", expected a sequence"},
      {R"(["a",null,null,null,[[]],null])", "invalid length 0, expected struct NativeStep with 11 elements"},
      {R"(["a",null,null,null,[[1,2,"t",null,null,null,null,null,null,null]],null])",
       "invalid length 10, expected struct NativeStep with 11 elements"},
      {R"(["a",null,null,null,[[1,2,"t",null,null,null,null,null,null,null,null,0]],null])",
       "invalid length 12, expected fewer elements in array"},
      {R"(["a",null,null,null,[[null,"2"]],null])", "invalid type: string \"2\", expected i64"},
      {R"(["a",null,null,null,[],[]])", "invalid length 0, expected struct RunMetrics with 4 elements"},
      {R"(["a",null,null,null,[],[1,2,3]])", "invalid length 3, expected struct RunMetrics with 4 elements"},
      {R"(["a",null,null,null,[],[1,2,3,4.5,5]])", "invalid length 5, expected fewer elements in array"},
      {R"(["a",null,null,null,[],[1,2,3,true]])", "invalid type: boolean `true`, expected f64"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    auto run = read_run_text(c.json);
    ASSERT_FALSE(run);
    EXPECT_EQ(run.error(), c.error);
  }
}

TEST(NativeRunWriterTest, WritesEveryKeyInDeclarationOrder) {
  // Every run written with no status, summary, title, steps or metrics ends this way.
  const std::string empty_run_tail = R"(,"status":null,"summary":null,"title":null,"steps":[],"metrics":null})";
  struct Case {
    const char* json;
    std::string written;
  };
  // Missing fields are written as null, unknown keys such as other are dropped, object keys inside
  // JSON-valued fields come out sorted, a step list may mix object and array forms, an integer
  // cost is written as 2.0, and the largest u64 duration survives unchanged.
  const Case cases[] = {
      {R"({"id":null,"steps":[]})", R"({"id":null)" + empty_run_tail},
      {R"(["r",null,null,null,[],null])", R"({"id":"r")" + empty_run_tail},
      {R"({"metrics":null,"other":{"x":[1]},"steps":[],"id":{"b":1,"a":[2.5,-3]}})",
       R"({"id":{"a":[2.5,-3],"b":1})" + empty_run_tail},
      {R"({"id":1,"steps":[{}]})", std::string(R"({"id":1,"status":null,"summary":null,"title":null,"steps":[)") +
                                       kNullStep + R"(],"metrics":null})"},
      {R"({"id":1,"steps":[{"id":null,"raw_input":null,"metadata":null}]})",
       std::string(R"({"id":1,"status":null,"summary":null,"title":null,"steps":[)") + kNullStep +
           R"(],"metrics":null})"},
      {R"({"title":"T","summary":"S","status":"ok","id":"x","steps":[
          {"metadata":{"z":true},"raw_output":"out","raw_input":{"b":1,"a":2},"error_message":"e\n",
           "duration_ms":18446744073709551615,"status":"failed","summary":"s","display_name":"D",
           "step_type":"tool","step_index":-4,"id":"s1"},
          [7,0,null,null,null,null,0,null,[],null,0]],
          "metrics":{"estimated_cost":2,"total_tokens_out":3,"total_duration_ms":1500}})",
       R"({"id":"x","status":"ok","summary":"S","title":"T","steps":[)"
       R"({"id":"s1","step_index":-4,"step_type":"tool","display_name":"D","summary":"s","status":"failed",)"
       R"("duration_ms":18446744073709551615,"error_message":"e\n","raw_input":{"a":2,"b":1},)"
       R"("raw_output":"out","metadata":{"z":true}},)"
       R"({"id":7,"step_index":0,"step_type":null,"display_name":null,"summary":null,"status":null,)"
       R"("duration_ms":0,"error_message":null,"raw_input":[],"raw_output":null,"metadata":0}],)"
       R"("metrics":{"total_duration_ms":1500,"total_tokens_in":null,"total_tokens_out":3,"estimated_cost":2.0}})"},
      {R"(["r",null,null,null,[],[null,1,null,1e-7]])",
       R"({"id":"r","status":null,"summary":null,"title":null,"steps":[],)"
       R"("metrics":{"total_duration_ms":null,"total_tokens_in":1,"total_tokens_out":null,"estimated_cost":1e-7}})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    auto run = read_run_text(c.json);
    ASSERT_TRUE(run) << run.error();
    EXPECT_EQ(run_text(*run), c.written);
    // What is written reads back to the same record.
    auto again = read_run_text(c.written);
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(run_text(*again), c.written);
  }
}

TEST(NativeRunWriterTest, WritesNonFiniteCostAsNull) {
  NativeRun run;
  run.id = "r";
  run.metrics.emplace();
  // A NaN cost has no JSON number form, so it is written as null.
  run.metrics->estimated_cost = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(
      run_text(run),
      R"({"id":"r","status":null,"summary":null,"title":null,"steps":[],)"
      R"("metrics":{"total_duration_ms":null,"total_tokens_in":null,"total_tokens_out":null,"estimated_cost":null}})");
}

TEST(RecordPieceReadersTest, StepListsAndMetricsOnTheirOwn) {
  // The second element, an array of one, fails even though the first, an object, would pass.
  auto steps = read_native_steps(parse_json(R"([{"step_index":1},[2]])").value());
  ASSERT_FALSE(steps);
  EXPECT_EQ(steps.error(), "invalid length 1, expected struct NativeStep with 11 elements");
  steps = read_native_steps(parse_json(R"("x")").value());
  ASSERT_FALSE(steps);
  EXPECT_EQ(steps.error(), "invalid type: string \"x\", expected a sequence");
  steps = read_native_steps(parse_json(R"([{"step_index":1},{"step_index":2}])").value());
  ASSERT_TRUE(steps) << steps.error();
  ASSERT_EQ(steps->size(), 2u);
  EXPECT_EQ((*steps)[1].step_index, 2);

  // A null input is a success holding no metrics, not an error.
  auto metrics = read_run_metrics(Json(nullptr));
  ASSERT_TRUE(metrics);
  EXPECT_FALSE(metrics->has_value());
  metrics = read_run_metrics(parse_json(R"({"total_duration_ms":5})").value());
  ASSERT_TRUE(metrics && *metrics);
  // Fields absent from the object stay unset; only total_duration_ms is given here.
  EXPECT_EQ((*metrics)->total_duration_ms, 5u);
  // Absent metrics write as null, the same form the reader accepts back.
  EXPECT_EQ(to_json_text(std::optional<RunMetrics>()), "null");
}

}  // namespace
}  // namespace quorvel
