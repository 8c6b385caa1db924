/*
 * Drives the analyze_compare command with two runs, run_a and run_b, and checks the reply's four
 * keys: primary_difference, diagnosis, performance_delta_ms and recommendation. Runs are written
 * as JSON text and wrapped by request. Exact-text checks fix key order and wording.
 * expect_divergence checks only the keys that name a divergence, and covers each kind of
 * divergence. The last test checks the order in which bad requests are refused.
 */
#include "commands/analyze_compare.h"

#include <gtest/gtest.h>

#include <string>

#include "commands/invoke_command.h"

namespace quorvel {
namespace {

using testing::invoke_command;

constexpr const char* kThreeSteps =
    R"({"id":"a","status":"completed","steps":[{"step_type":"plan","status":"completed","duration_ms":100},
        {"step_type":"search","status":"completed","duration_ms":200},
        {"step_type":"final_output","status":"completed","duration_ms":300}]})";
// kFiveSteps repeats kThreeSteps' three steps and appends two 10 ms steps. The runs therefore
// first differ at index 3, and Run B takes 620 ms against Run A's 600 ms.
constexpr const char* kFiveSteps =
    R"({"id":"b","status":"completed","steps":[{"step_type":"plan","status":"completed","duration_ms":100},
        {"step_type":"search","status":"completed","duration_ms":200},
        {"step_type":"final_output","status":"completed","duration_ms":300},
        {"step_type":"tool_call","status":"completed","duration_ms":10},
        {"step_type":"final_output","status":"completed","duration_ms":10}]})";

// options carries an unknown key, and the command accepts it.
std::string request(const std::string& run_a, const std::string& run_b) {
  return R"({"request":{"run_a":)" + run_a + R"(,"run_b":)" + run_b + R"(,"options":{"ignored":true}}})";
}

// The delta is Run B's total minus Run A's: 620 - 600 = 20. Both runs are healthy, so both root
// causes are the same healthy diagnosis. primary_step_label is null because Run A has no step 3.
// The phase Tool comes with the compared step's type, tool_call. secondaryIssueNotes holds the
// divergence label and then the diagnosis label.
TEST(AnalyzeCompareTest, AnswersTheComparisonInItsKeyOrder) {
  const Reply reply = invoke_command("analyze_compare", request(kThreeSteps, kFiveSteps));
  ASSERT_TRUE(reply) << reply.error();
  const std::string healthy =
      R"({"label":"Healthy run","phase":"Output","confidence":"medium","explanation":"The run completed without an )"
      R"(obvious failure signal in this Phase 2 starter engine.","failedStepIndex":null,"failedStepLabel":null,)"
      R"("signals":["Run status indicates success"]})";
  const std::string want =
      R"({"primary_difference":{"label":"Primary run ended earlier","divergence_step":3,)"
      R"("explanation":"Run A has no matching step at index 3 while Run B continues."},)"
      R"("diagnosis":{"primary_root_cause":)" +
      healthy + R"(,"compared_root_cause":)" + healthy +
      R"(,"divergence_label":"Primary run ended earlier","divergence_phase":"Tool","confidence":"high",)"
      R"("explanation":"Run A has no matching step at index 3 while Run B continues.",)"
      R"("signals":["Primary run has no matching step while compared continues."],"divergence_step_index":3,)"
      R"("primary_step_label":null,"compared_step_label":"tool_call"},"performance_delta_ms":20,)"
      R"("recommendation":{"title":"Compare-mode suggested fix","severity":"high","summary":"Run A has no matching )"
      R"(step at index 3 while Run B continues. Primary diagnosis: Healthy run. Compared diagnosis: Healthy run. )"
      R"(The first meaningful divergence appears at step 3.","recommendedActions":["Inspect terminal conditions )"
      R"(and stop reasons for the run that ended early."],"instrumentationTips":["Record explicit stop reasons and )"
      R"(whether later steps were skipped or never scheduled."],"guardrails":["Add clearer stop-reason )"
      R"(instrumentation when a run ends before expected completion."],"estimatedImpact":[],)"
      R"("suggestedTestConfig":[],"secondaryIssueNotes":["Primary run ended earlier","Healthy run"]}})";
  EXPECT_EQ(*reply, want);
}

// Two runs of one shape: step types and statuses given, durations in ms.
std::string run_of(const char* id, const char* status, const std::string& steps) {
  // steps is pasted in verbatim between the brackets, so it must be a valid comma-separated list
  // of step objects.
  return std::string(R"({"id":")") + id + R"(","status":")" + status + R"(","steps":[)" + steps + "]}";
}

// Run a totals 1200 ms and run b 1300 ms, because b's second step has no duration, so the delta is
// 100. A run compared with itself gives 0.
TEST(AnalyzeCompareTest, RunsThatDoNotDivergeAnswerThreeNullsAndTheDelta) {
  // Same step count, the same types and statuses pair by pair (compared
  // trimmed and lower-cased) and the same run status; only the time differs.
  const std::string a = run_of("a", "completed",
                               R"({"step_type":"search","status":"completed","duration_ms":300},
                                  {"step_type":"llm","status":"completed","duration_ms":900})");
  const std::string b = run_of("b", " Completed",
                               R"({"step_type":"Search ","status":"COMPLETED","duration_ms":1300},
                                  {"step_type":"llm","status":"completed"})");
  const Reply reply = invoke_command("analyze_compare", request(a, b));
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(*reply, R"({"primary_difference":null,"diagnosis":null,"performance_delta_ms":100,"recommendation":null})");

  const Reply same = invoke_command("analyze_compare", request(a, a));
  ASSERT_TRUE(same) << same.error();
  EXPECT_EQ(*same, R"({"primary_difference":null,"diagnosis":null,"performance_delta_ms":0,"recommendation":null})");
}

// A reply naming the divergence `label` with all three parts present.
void expect_divergence(const Reply& reply, const char* label) {
  // Only the divergence keys are checked: the label must appear in both primary_difference and
  // diagnosis, and the recommendation must carry the compare-mode title. An ASSERT here returns
  // from this helper only, so the calling test goes on to its next case.
  SCOPED_TRACE(label);
  ASSERT_TRUE(reply) << reply.error();
  auto json = parse_json(*reply);
  ASSERT_TRUE(json) << json.error();
  ASSERT_TRUE((*json)["primary_difference"].is_object()) << *reply;
  EXPECT_EQ((*json)["primary_difference"]["label"], label);
  ASSERT_TRUE((*json)["diagnosis"].is_object());
  EXPECT_EQ((*json)["diagnosis"]["divergence_label"], label);
  ASSERT_TRUE((*json)["recommendation"].is_object());
  EXPECT_EQ((*json)["recommendation"]["title"], "Compare-mode suggested fix");
  EXPECT_TRUE((*json)["performance_delta_ms"].is_number_integer());
}

// Each case differs from the two-step base in one way: a different step type, a step that failed
// only in the compared run, a shorter compared run, or the same steps under a different run
// status. The shorter run mirrors Run A ending early in the first test.
TEST(AnalyzeCompareTest, EveryKindOfDivergenceAnswersAllThree) {
  const std::string steps = R"({"step_type":"search","status":"completed","duration_ms":300},
                               {"step_type":"llm","status":"completed","duration_ms":900})";
  const std::string base = run_of("a", "completed", steps);
  struct Case {
    std::string compared;
    const char* label;
  };
  const Case cases[] = {
      {run_of("b", "completed", R"({"step_type":"search","status":"completed","duration_ms":300},
                                   {"step_type":"tool","status":"completed","duration_ms":900})"),
       "Execution path divergence"},
      {run_of("b", "completed", R"({"step_type":"search","status":"completed","duration_ms":300},
                                   {"step_type":"llm","status":"failed","duration_ms":900})"),
       "Outcome divergence: compared failed where primary succeeded"},
      {run_of("b", "completed", R"({"step_type":"search","status":"completed","duration_ms":300})"),
       "Compared run ended earlier"},
      {run_of("b", "failed", steps), "Different final run status"},
  };
  for (const Case& c : cases) {
    expect_divergence(invoke_command("analyze_compare", request(base, c.compared)), c.label);
  }
  // Aligned steps, statuses and run status, but the error texts give the
  // runs different diagnoses.
  const std::string timed_out = run_of("a", "failed",
                                       R"({"step_type":"tool_call","status":"failed","duration_ms":300,
                                           "error_message":"Request timed out"})");
  const std::string bad_json = run_of("b", "failed",
                                      R"({"step_type":"tool_call","status":"failed","duration_ms":300,
                                          "error_message":"Response parsing failed: invalid JSON format"})");
  expect_divergence(invoke_command("analyze_compare", request(timed_out, bad_json)),
                    "Runs ended with different outcomes");
}

// Argument errors carry the `request` prefix. A 201-character title is refused, and so is a
// 65-character status. When Run A's status and Run B's title are both too long, the status error
// is the one reported.
TEST(AnalyzeCompareTest, RefusesBadArgumentsAndOversizedRunsInOrder) {
  const std::string long_title = R"({"id":1,"title":")" + std::string(201, 't') + R"(","steps":[]})";
  const std::string long_status = R"({"id":1,"status":")" + std::string(65, 's') + R"(","steps":[]})";
  const std::string ok = R"({"id":1,"steps":[]})";
  struct Case {
    std::string payload;
    std::string error;
  };
  const Case cases[] = {
      {R"({})",
       "invalid args `request` for command `analyze_compare`: command analyze_compare missing required key request"},
      {R"({"request":{"run_a":)" + ok + "}}",
       "invalid args `request` for command `analyze_compare`: missing field `run_b`"},
      {R"({"request":5})",
       "invalid args `request` for command `analyze_compare`: invalid type: integer `5`, expected struct "
       "AnalyzeCompareRequest"},
      {request(ok, long_title), "Run title exceeds the allowed size limit"},
      {request(long_status, long_title), "Run status exceeds the allowed size limit"},
  };
  for (const Case& c : cases) {
    // Only the first 60 characters of the payload label a failure, which keeps the trace short for
    // long payloads.
    SCOPED_TRACE(c.payload.substr(0, 60));
    const Reply reply = invoke_command("analyze_compare", c.payload);
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), c.error);
  }
}

}  // namespace
}  // namespace quorvel
