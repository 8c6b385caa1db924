/*
 * Drives the analyze_run command end to end through invoke_command and compares the exact reply
 * text, so key order, null placement and every message string are all checked. The request holds a
 * run with its steps and optional options. The reply carries outcome, primary, secondary and
 * recommendation.
 */
#include "commands/analysis.h"

#include <gtest/gtest.h>

#include "commands/invoke_command.h"

namespace quorvel {
namespace {

using testing::invoke_command;
using testing::invoke_command_with;

// The run id may be a string or a number. A failed tool step whose error text mentions a timeout
// yields the timeout diagnosis pointing at step 0. A completed run gives the healthy diagnosis
// with a null step index and label. A running run with no failure signal gives outcome unknown and
// nulls both primary and recommendation. include_recommendations false nulls only the
// recommendation.
TEST(AnalyzeRunCommandTest, AnswersTheDiagnosisWithEveryKey) {
  struct Case {
    const char* what;
    const char* payload;
    const char* reply;
  };
  const Case cases[] = {
      {"a timed-out tool step",
       R"({"request":{"run":{"id":"run-1","status":"failed","steps":[{"step_index":0,"step_type":"tool",)"
       R"("status":"failed","error_message":"Request timed out"}]},"options":{"slow_threshold_ms":1200,)"
       R"("include_secondary":true,"include_recommendations":true}}})",
       R"({"outcome":"failed","primary":{"label":"Timeout or stalled execution","phase":"tool",)"
       R"("confidence":"medium","explanation":"The run appears to fail because a step timed out or stalled.",)"
       R"("failedStepIndex":0,"failedStepLabel":"tool","signals":["Failed step contains timeout signal",)"
       R"("Execution stopped at a failed step"]},"secondary":[],"recommendation":{"title":"Suggested fix",)"
       R"("severity":"high","summary":"The run appears to fail because a step timed out or stalled.",)"
       R"("recommendedActions":["Introduce timeout handling and retry logic."],"instrumentationTips":)"
       R"(["Track per-step latency and retry attempts."],"guardrails":["Abort execution after repeated )"
       R"(timeout failures."],"estimatedImpact":[],"suggestedTestConfig":[],"secondaryIssueNotes":[]}})"},
      {"a healthy completed run",
       R"({"request":{"run":{"id":2,"status":"completed","title":"Pricing","steps":[{"step_index":0,)"
       R"("step_type":"retrieve","status":"completed","duration_ms":300,"summary":"Found 3 documents"},)"
       R"({"step_index":1,"step_type":"final_output","status":"completed","duration_ms":200,)"
       R"("raw_output":"The plan costs 10 dollars."}]}}})",
       R"({"outcome":"success","primary":{"label":"Healthy run","phase":"Output","confidence":"medium",)"
       R"("explanation":"The run completed without an obvious failure signal in this Phase 2 starter engine.",)"
       R"("failedStepIndex":null,"failedStepLabel":null,"signals":["Run status indicates success"]},)"
       R"("secondary":[],"recommendation":{"title":"Healthy run guidance","severity":"low","summary":"The run )"
       R"(completed without an obvious failure signal in this Phase 2 starter engine.","recommendedActions":)"
       R"(["Use this run as a baseline for regression comparison."],"instrumentationTips":["Continue capturing )"
       R"(metrics for performance comparison."],"guardrails":["Alert when future runs diverge from this )"
       R"(pattern."],"estimatedImpact":[],"suggestedTestConfig":[],"secondaryIssueNotes":[]}})"},
      {"no primary root cause: null primary and recommendation",
       R"({"request":{"run":{"id":3,"status":"running","steps":[{"step_type":"llm"}]},"options":null}})",
       R"({"outcome":"unknown","primary":null,"secondary":[],"recommendation":null})"},
      {"recommendations off",
       R"({"request":{"run":{"id":4,"status":"completed","steps":[]},"options":{"include_recommendations":false}}})",
       R"({"outcome":"success","primary":{"label":"Healthy run","phase":"Output","confidence":"medium",)"
       R"("explanation":"The run completed without an obvious failure signal in this Phase 2 starter engine.",)"
       R"("failedStepIndex":null,"failedStepLabel":null,"signals":["Run status indicates success"]},)"
       R"("secondary":[],"recommendation":null})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reply reply = invoke_command("analyze_run", c.payload);
    // A failed ASSERT returns from the whole test, so after an error reply the later cases go
    // unchecked.
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ(*reply, c.reply);
  }
}

// Every parse failure inside request is reported against the `request` argument with the parser's
// own wording, even one in a nested field like options.slow_threshold_ms. The step-duration
// refusal comes bare, without that prefix.
TEST(AnalyzeRunCommandTest, RefusesBadArgumentsAndOversizedRuns) {
  struct Case {
    const char* payload;
    const char* error;
  };
  const Case cases[] = {
      {R"({"request":{"run":{"id":1,"steps":[]},"options":{"slow_threshold_ms":-1}}})",
       "invalid args `request` for command `analyze_run`: invalid value: integer `-1`, expected u64"},
      {R"({"request":{"run":{"id":1,"steps":[]},"options":{"slow_threshold_ms":2.5}}})",
       "invalid args `request` for command `analyze_run`: invalid type: floating point `2.5`, expected u64"},
      {R"({"request":{"options":{}}})", "invalid args `request` for command `analyze_run`: missing field `run`"},
      {R"({"request":"run"})",
       "invalid args `request` for command `analyze_run`: invalid type: string \"run\", expected struct "
       "AnalyzeRunRequest"},
      {R"({"run":{"id":1,"steps":[]}})",
       "invalid args `request` for command `analyze_run`: command analyze_run missing required key request"},
      {R"({"request":{"run":{"id":1,"status":"completed","steps":[{"duration_ms":86400001}]}}})",
       "Step duration exceeds the allowed limit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payload);
    Reply reply = invoke_command("analyze_run", c.payload);
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), c.error);
  }

  // The bytes refusal applies even when the bytes would parse as JSON.
  Reply bytes = invoke_command_with("analyze_run", RawPayload{"{}"});
  ASSERT_FALSE(bytes);
  EXPECT_EQ(bytes.error(),
            "invalid args `request` for command `analyze_run`: command analyze_run expected a value for key "
            "request but the IPC call used a bytes payload");
}

// 5000 steps are accepted and 5001 refused, so the limit is inclusive at 5000. Each step carries
// only step_type and the run has no status, and that is enough to pass parsing.
TEST(AnalyzeRunCommandTest, StepCountLimitIsInclusive) {
  for (std::size_t count : {5000U, 5001U}) {
    SCOPED_TRACE(count);
    Json steps = Json::array();
    for (std::size_t i = 0; i < count; ++i) steps.push_back(Json::object({{"step_type", "llm"}}));
    Json payload = Json::object({{"request", Json::object({{"run", Json::object({{"id", 1}, {"steps", steps}})}})}});
    Reply reply = invoke_command_with("analyze_run", CommandPayload(payload));
    if (count == 5000) {
      EXPECT_TRUE(reply);
    } else {
      ASSERT_FALSE(reply);
      EXPECT_EQ(reply.error(), "Run contains too many steps");
    }
  }
}

}  // namespace
}  // namespace quorvel
