/*
 * Exercises load_fixture_run, which turns a parsed fixture document holding a run object and a
 * steps array into a NativeRun. The helpers parse the fixture text and render a loaded run as
 * compact JSON, so each case compares one string. The cases show that a value of the wrong JSON
 * type becomes null rather than an error, that the run id is always the fixture name passed in,
 * and that step durations are summed into total_duration_ms without overflowing. Only a missing
 * run object or steps array fails the load.
 */
#include "kelvane/fixture_run.h"

#include <gtest/gtest.h>

#include <string>

#include "base/json.h"
#include "records/run.h"

namespace quorvel::kelvane {
namespace {

std::expected<NativeRun, std::string> load(std::string_view name, std::string_view fixture_json) {
  // .value() assumes the fixture text is valid JSON; only the loader's errors are under test here.
  return load_fixture_run(name, parse_json(fixture_json).value());
}

// Raw step values are written with sorted keys, which is why {"b":1,"a":[true]} reads back as
// {"a":[true],"b":1}.
std::string run_json(const NativeRun& run) { return to_json_text(run); }

TEST(LoadFixtureRunTest, RefusesFixturesWithoutRunOrSteps) {
  struct Case {
    const char* fixture;
    const char* error;
  };
  // "run" must be an object and "steps" an array, both at the top level, and "run" is checked
  // first. Thus {"steps":[]} reports the run, and a "steps" member inside the run doesn't count.
  const Case cases[] = {
      {R"([])", R"("fixture.run missing")"},
      {R"({"steps":[]})", R"("fixture.run missing")"},
      {R"({"run":[],"steps":[]})", R"("fixture.run missing")"},
      {R"({"run":{}})", R"("fixture.steps missing")"},
      {R"({"run":{"steps":[]}})", R"("fixture.steps missing")"},
      {R"({"run":{},"steps":{}})", R"("fixture.steps missing")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    auto run = load("f.json", c.fixture);
    ASSERT_FALSE(run);
    EXPECT_EQ(run.error(), c.error);
  }
}

TEST(LoadFixtureRunTest, TakesEachValueByItsType) {
  struct Case {
    const char* name;
    const char* fixture;
    const char* run;  // the loaded run as compact JSON
  };
  // Traced rules: the run's own "id" is ignored. failure_reason fills the summary unless
  // diagnostic_summary is present, even as null. A non-string status and a string cost become
  // null, and an integer cost becomes 3.0. Non-object steps are kept as all-null steps. step_index
  // must be an integer that fits signed 64 bits, so 1.5 and 9223372036854775808 are dropped.
  // duration_ms must be a non-negative integer, so -3 and 1.5 are dropped. The total is therefore
  // 40 + 2 = 42.
  const Case cases[] = {
      {"empty steps", R"({"run":{"id":"ignored"},"steps":[]})",
       R"({"id":"f.json","status":null,"summary":null,"title":null,"steps":[],)"
       R"("metrics":{"total_duration_ms":0,"total_tokens_in":null,"total_tokens_out":null,"estimated_cost":null}})"},
      {"run fields and a cost given as an integer",
       R"({"run":{"status":"failed","title":"T","failure_reason":"why","total_cost":3},"steps":[]})",
       R"({"id":"f.json","status":"failed","summary":"why","title":"T","steps":[],)"
       R"("metrics":{"total_duration_ms":0,"total_tokens_in":null,"total_tokens_out":null,"estimated_cost":3.0}})"},
      {"a present diagnostic_summary wins even when it is no text",
       R"({"run":{"diagnostic_summary":null,"failure_reason":"why","status":5,"total_cost":"1"},"steps":[]})",
       R"({"id":"f.json","status":null,"summary":null,"title":null,"steps":[],)"
       R"("metrics":{"total_duration_ms":0,"total_tokens_in":null,"total_tokens_out":null,"estimated_cost":null}})"},
      {"steps of every shape",
       R"({"run":{"diagnostic_summary":"d"},"steps":[
           "text", 7,
           {"id":null,"step_index":-2,"step_type":"tool","display_name":"T","summary":"s","status":"ok",
            "duration_ms":40,"error_message":"e","raw_input":null,"raw_output":{"b":1,"a":[true]},"metadata":"m"},
           {"step_index":1.5,"duration_ms":-3,"step_type":4,"status":null},
           {"step_index":9223372036854775808,"duration_ms":1.5},
           {"duration_ms":2}]})",
       R"({"id":"f.json","status":null,"summary":"d","title":null,"steps":[)"
       R"({"id":null,"step_index":null,"step_type":null,"display_name":null,"summary":null,"status":null,)"
       R"("duration_ms":null,"error_message":null,"raw_input":null,"raw_output":null,"metadata":null},)"
       R"({"id":null,"step_index":null,"step_type":null,"display_name":null,"summary":null,"status":null,)"
       R"("duration_ms":null,"error_message":null,"raw_input":null,"raw_output":null,"metadata":null},)"
       R"({"id":null,"step_index":-2,"step_type":"tool","display_name":"T","summary":"s","status":"ok",)"
       R"("duration_ms":40,"error_message":"e","raw_input":null,"raw_output":{"a":[true],"b":1},"metadata":"m"},)"
       R"({"id":null,"step_index":null,"step_type":null,"display_name":null,"summary":null,"status":null,)"
       R"("duration_ms":null,"error_message":null,"raw_input":null,"raw_output":null,"metadata":null},)"
       R"({"id":null,"step_index":null,"step_type":null,"display_name":null,"summary":null,"status":null,)"
       R"("duration_ms":null,"error_message":null,"raw_input":null,"raw_output":null,"metadata":null},)"
       R"({"id":null,"step_index":null,"step_type":null,"display_name":null,"summary":null,"status":null,)"
       R"("duration_ms":2,"error_message":null,"raw_input":null,"raw_output":null,"metadata":null}],)"
       R"("metrics":{"total_duration_ms":42,"total_tokens_in":null,"total_tokens_out":null,"estimated_cost":null}})"},
      {"the duration sum saturates",
       R"({"run":{},"steps":[{"duration_ms":18446744073709551615},{"duration_ms":18446744073709551615}]})", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto run = load("f.json", c.fixture);
    ASSERT_TRUE(run) << run.error();
    if (c.run != nullptr) {
      EXPECT_EQ(run_json(*run), c.run);
    } else {
      // Each duration is UINT64_MAX, so the sum stays at UINT64_MAX instead of wrapping to
      // UINT64_MAX - 1.
      EXPECT_EQ(run->metrics->total_duration_ms, UINT64_MAX);
    }
  }
}

TEST(LoadFixtureRunTest, KeepsAPresentNullAsTheValue) {
  // The engine searches a step's raw values as JSON text: a null output is
  // the word null there, an absent one is nothing.
  auto run =
      load("f.json", R"({"run":{},"steps":[{"id":null,"raw_input":null,"raw_output":null,"metadata":null},{}]})");
  ASSERT_TRUE(run);
  const NativeStep& with_nulls = run->steps[0];
  // A member that is present with value null gives an engaged optional holding JSON null, while
  // the second step's absent member leaves the optional empty.
  ASSERT_TRUE(with_nulls.id && with_nulls.raw_input && with_nulls.raw_output && with_nulls.metadata);
  EXPECT_TRUE(with_nulls.raw_output->is_null());
  EXPECT_FALSE(run->steps[1].raw_output);
}

}  // namespace
}  // namespace quorvel::kelvane
