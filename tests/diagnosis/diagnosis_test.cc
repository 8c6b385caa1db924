/*
 * Tests diagnose_run end to end. Each run is parsed from JSON and wrapped in an AnalyzeRunRequest
 * with optional options, and the resulting RunDiagnosis is checked for its outcome word, primary
 * root cause, secondary issues and recommendation. Secondary issues are compared as JSON text from
 * to_json_text, so field names, nulls and order all count. outcome_word is also tested alone, with
 * a primary built from a label only.
 */
#include "diagnosis/diagnosis.h"

#include <gtest/gtest.h>

#include "diagnosis/run_fixture.h"

namespace quorvel {
namespace {

using testing::root_cause_json;
using testing::run_from;

// Serialising the whole list checks order and every field at once, including null for a missing
// index or phase.
std::string causes_json(const std::vector<RootCause>& causes) { return to_json_text(causes); }

// The request is moved into diagnose_run; leaving options empty lets every option take its
// default.
RunDiagnosis diagnose(const char* run, std::optional<AnalyzeRunOptions> options = std::nullopt) {
  AnalyzeRunRequest request;
  request.run = run_from(run);
  request.options = options;
  return diagnose_run(std::move(request));
}

// Sets only slow_threshold_ms and leaves the other options at their defaults.
AnalyzeRunOptions threshold(std::uint64_t ms) {
  AnalyzeRunOptions options;
  options.slow_threshold_ms = ms;
  return options;
}

// Slow retrieval and latency concentration both anchor the later of two equal 3000 ms steps, index
// 1 named Second, with slow retrieval listed first. A lookup step with no duration counts as 0 ms
// and meets a threshold of 0 but raises no latency issue. With no step_index its index is null and
// its label falls back to the type. Latency counts a step of 2500 against 2500 but not 2499.
// Without a type its phase is null and its label is Step.
TEST(SecondaryIssuesTest, EachKindWithItsAnchorTextsAndNumbers) {
  struct Case {
    const char* kind;
    const char* run;
    std::uint64_t threshold;
    const char* secondary;
  };
  // Artifact pollution anchors the browse step whose summary holds Ledger in any case; a
  // hyphenated phrase, or the word in raw_input, raises nothing. Parser fallout anchors the later
  // failing parse step. Reasoning after tool failure anchors the first failed tool step, even the
  // API step with no index, whose FAILED matches in any case, but a status with a leading blank
  // does not count. Ambiguity is reported for an entity_resolution assumption, but not beside a
  // wrong-entity validation step.
  const Case cases[] = {
      {"slow retrieval: the later of two equal steps, and latency concentration",
       R"({"id":1,"status":"completed","steps":[{"step_type":"search","display_name":"First","duration_ms":3000,"step_index":0},)"
       R"({"step_type":"search","display_name":"Second","duration_ms":3000,"step_index":1}]})",
       2500,
       R"([{"label":"Slow retrieval bottleneck","phase":"Retrieve","confidence":"medium","explanation":)"
       R"("Retrieval or evidence-gathering work exceeded the slow threshold and likely contributed to latency or )"
       R"(degraded behavior.","failedStepIndex":1,"failedStepLabel":"Second","signals":["2 retrieval or lookup )"
       R"(steps exceeded the slow threshold of 2500 ms","The slowest retrieval-related step took 3000 ms"]},)"
       R"({"label":"Latency concentration","phase":"search","confidence":"medium","explanation":"One step )"
       R"(consumed a disproportionate amount of runtime.","failedStepIndex":1,"failedStepLabel":"Second",)"
       R"("signals":["Step duration 3000 ms exceeded threshold"]}])"},
      {"slow retrieval without a duration at threshold 0", R"({"id":1,"steps":[{"step_type":"lookup"}]})", 0,
       R"([{"label":"Slow retrieval bottleneck","phase":"Retrieve","confidence":"medium","explanation":)"
       R"("Retrieval or evidence-gathering work exceeded the slow threshold and likely contributed to latency or )"
       R"(degraded behavior.","failedStepIndex":null,"failedStepLabel":"lookup","signals":["1 retrieval or lookup )"
       R"(steps exceeded the slow threshold of 0 ms","The slowest retrieval-related step took 0 ms"]}])"},
      {"artifact pollution",
       R"({"id":1,"steps":[{"summary":"plain"},{"step_type":"browse","summary":"Updated Ledger","step_index":2}]})",
       2500,
       R"([{"label":"Artifact / ledger pollution cost blow-up","phase":"Retrieve","confidence":"medium",)"
       R"("explanation":"The trace contains ledger or search-page artifacts that polluted retrieval and )"
       R"(contributed to latency, cost, or diagnostic noise.","failedStepIndex":2,"failedStepLabel":"browse",)"
       R"("signals":["Artifact or ledger content appeared in retrieval steps instead of clean evidence",)"
       R"("This should be tracked separately from the primary diagnosis because it inflates latency and noise"]}])"},
      {"an artifact phrase with a hyphen anchors nothing", R"({"id":1,"steps":[{"summary":"search-page capture"}]})",
       2500, "[]"},
      {"an artifact phrase in the raw input anchors nothing", R"({"id":1,"steps":[{"raw_input":"ledger"}]})", 2500,
       "[]"},
      {"parser fallout after a policy block",
       R"({"id":1,"steps":[{"step_type":"llm","error_message":"Blocked by content filter"},)"
       R"({"step_type":"parser","display_name":"Parse","error_message":"Invalid JSON","step_index":3}]})",
       2500,
       R"([{"label":"Parser fallout after safety-policy block","phase":"Output","confidence":"medium",)"
       R"("explanation":"The trace shows parser or response-shape fallout after an upstream safety-policy or )"
       R"(content-filter block.","failedStepIndex":3,"failedStepLabel":"Parse","signals":["The stronger upstream )"
       R"(cause appears to be safety enforcement","A later parse or schema boundary also failed after the safety )"
       R"(block"]}])"},
      {"reasoning after a tool failure",
       R"({"id":1,"steps":[{"step_type":"tool","status":"failed","step_index":1},{"step_type":"reasoning","step_index":2}]})",
       2500,
       R"([{"label":"Reasoning continued after tool failure","phase":"Reason","confidence":"medium",)"
       R"("explanation":"The agent continued into reasoning after a failed tool step, which often produces weak or )"
       R"(partially grounded downstream behavior.","failedStepIndex":1,"failedStepLabel":"tool","signals":)"
       R"(["A tool or API step failed before later reasoning continued","This is a useful secondary signal even )"
       R"(when another issue is primary"]}])"},
      {"an earlier failed tool step without index is the anchor",
       R"({"id":1,"steps":[{"step_type":"API","status":"FAILED"},{"step_type":"tool","status":"failed","step_index":1},)"
       R"({"step_type":"plan","step_index":2}]})",
       2500,
       R"([{"label":"Reasoning continued after tool failure","phase":"Reason","confidence":"medium",)"
       R"("explanation":"The agent continued into reasoning after a failed tool step, which often produces weak or )"
       R"(partially grounded downstream behavior.","failedStepIndex":null,"failedStepLabel":"API","signals":)"
       R"(["A tool or API step failed before later reasoning continued","This is a useful secondary signal even )"
       R"(when another issue is primary"]}])"},
      {"a status with a leading blank never anchors",
       R"({"id":1,"steps":[{"step_type":"tool","status":" failed","step_index":1},{"step_type":"reasoning","step_index":2}]})",
       2500, "[]"},
      {"entity ambiguity",
       R"({"id":1,"steps":[{"step_type":"entity_resolution","display_name":"Resolve","metadata":{"assumption":"Acme Inc"}}]})",
       2500,
       R"([{"label":"Entity resolution ambiguity","phase":"Reason","confidence":"medium","explanation":"The trace )"
       R"(contains unresolved or low-confidence entity ambiguity that may have weakened later retrieval or )"
       R"(reasoning, even if it was not the primary cause.","failedStepIndex":null,"failedStepLabel":"Resolve",)"
       R"("signals":["Entity resolution or validation steps reference ambiguity or alternative matches","This is )"
       R"(useful context for debugging downstream grounding quality"]}])"},
      {"no ambiguity issue beside wrong-entity evidence",
       R"({"id":1,"steps":[{"step_type":"entity_resolution","metadata":{"assumption":"Acme","confidence":"low"}},)"
       R"({"step_type":"validation","summary":"Wrong entity"}]})",
       2500, "[]"},
      {"latency at exactly the threshold, without a step type",
       R"({"id":1,"steps":[{"duration_ms":12},{"duration_ms":2500,"step_index":0}]})", 2500,
       R"([{"label":"Latency concentration","phase":null,"confidence":"medium","explanation":"One step consumed a )"
       R"(disproportionate amount of runtime.","failedStepIndex":0,"failedStepLabel":"Step","signals":["Step )"
       R"(duration 2500 ms exceeded threshold"]}])"},
      {"latency below the threshold", R"({"id":1,"steps":[{"duration_ms":2499}]})", 2500, "[]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(causes_json(diagnose(c.run, threshold(c.threshold)).secondary), c.secondary);
  }
}

// Without a primary only the trimmed, case-folded status counts: failed gives failed, completed or
// success gives success, and passed, unlike in is_success_status, gives unknown. A primary label
// takes over. Healthy run and Took the successful path give success whatever the status. Labels
// with Recovered, Context poisoning, Retrieval fallback or Unsupported answer give degraded.
// Silent failure masked as success gives failed. Run failure during execution decides nothing
// itself, so success stays success and error becomes unknown.
TEST(OutcomeWordTest, LabelWordsComeBeforeTheRunStatus) {
  struct Case {
    std::optional<std::string> status;
    std::optional<std::string> label;  // nullopt: no primary
    const char* outcome;
  };
  const Case cases[] = {
      {"failed", std::nullopt, "failed"},
      {"Completed ", std::nullopt, "success"},
      {" SUCCESS", std::nullopt, "success"},
      {"passed", std::nullopt, "unknown"},
      {std::nullopt, std::nullopt, "unknown"},
      {"failed", "Healthy run", "success"},
      {"failed", "Recovered timeout after retry", "degraded"},
      {"failed", "Context poisoning or incorrect upstream assumption", "degraded"},
      {"completed", "Retrieval fallback or generic answer", "degraded"},
      {"completed", "Unsupported answer after empty retrieval", "degraded"},
      {"completed", "Recovered but healthy", "degraded"},
      {"running", "Took the successful path", "success"},
      {"failed", "Silent failure masked as success", "failed"},
      {"success", "Run failure during execution", "success"},
      {"error", "Run failure during execution", "unknown"},
      {"failed", " \xc2\xa0", "failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label.value_or("(no primary)") + " / " + c.status.value_or("(no status)"));
    std::optional<RootCause> primary;
    // The primary carries only a label, with its other fields left at their defaults.
    if (c.label) {
      primary.emplace();
      primary->label = *c.label;
    }
    EXPECT_EQ(outcome_word(c.status, primary), c.outcome);
  }
}

// A failed tool step whose error mentions a timeout and which takes 4000 ms, so it is diagnosed as
// a timeout and also raises latency concentration at the default threshold.
constexpr const char* kTimedOutRun =
    R"({"id":1,"status":"failed","steps":[{"step_type":"tool","status":"failed","error_message":"Request timed out","duration_ms":4000}]})";

// Each option falls back to its default on its own. Empty options act like none. Turning secondary
// issues off also empties the recommendation's notes. Turning recommendations off keeps the
// secondary list. A threshold of 4001 ms drops the 4000 ms step from latency. The primary, outcome
// and recommendation text stay the same in every case.
TEST(DiagnoseRunTest, OptionsEachTakeTheirDefaultAlone) {
  struct Case {
    const char* what;
    std::optional<AnalyzeRunOptions> options;
    std::vector<std::string> secondary;
    bool recommendation;
    std::vector<std::string> notes;
  };
  AnalyzeRunOptions no_secondary;
  no_secondary.include_secondary = false;
  AnalyzeRunOptions no_recommendation;
  no_recommendation.include_recommendations = false;
  const Case cases[] = {
      {"no options", std::nullopt, {"Latency concentration"}, true, {"Latency concentration"}},
      {"empty options", AnalyzeRunOptions{}, {"Latency concentration"}, true, {"Latency concentration"}},
      {"secondary off", no_secondary, {}, true, {}},
      {"recommendation off", no_recommendation, {"Latency concentration"}, false, {}},
      {"threshold above the step", threshold(4001), {}, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunDiagnosis d = diagnose(kTimedOutRun, c.options);
    EXPECT_EQ(d.outcome, "failed");
    ASSERT_TRUE(d.primary);
    EXPECT_EQ(d.primary->label, "Timeout or stalled execution");
    std::vector<std::string> labels;
    for (const RootCause& issue : d.secondary) labels.push_back(issue.label);
    EXPECT_EQ(labels, c.secondary);
    ASSERT_EQ(d.recommendation.has_value(), c.recommendation);
    if (!c.recommendation) continue;
    EXPECT_EQ(d.recommendation->title, "Suggested fix");
    EXPECT_EQ(d.recommendation->summary, "The run appears to fail because a step timed out or stalled.");
    EXPECT_EQ(d.recommendation->recommended_actions,
              std::vector<std::string>{"Introduce timeout handling and retry logic."});
    // Notes list the labels of the secondary issues that fed the recommendation.
    EXPECT_EQ(d.recommendation->secondary_issue_notes, c.notes);
  }
}

// The kind of recommendation follows the primary label, not the outcome. The silent-failure run
// ends failed and the recovered-timeout run degraded, yet both get Healthy run guidance, while
// generic run failure and context poisoning get the catalogue entry. A run with no primary gets no
// recommendation, whether its status is failed or absent.
TEST(DiagnoseRunTest, RecommendationFollowsThePrimaryTitle) {
  struct Case {
    const char* what;
    const char* run;
    const char* outcome;
    const char* primary;         // nullptr: none
    const char* recommendation;  // nullptr: none
  };
  // Context poisoning gives degraded even on a failed run, because the label outranks the status.
  const Case cases[] = {
      {"healthy run", R"({"id":1,"status":" Completed ","steps":[{"step_type":"llm"}]})", "success", "Healthy run",
       "Healthy run guidance"},
      {"recovered timeout is degraded and gets guidance",
       R"({"id":1,"status":"completed","steps":[{"step_type":"tool","status":"failed","error_message":"timed out"},)"
       R"({"step_type":"tool","status":"success"}]})",
       "degraded", "Recovered timeout after retry", "Healthy run guidance"},
      {"a failure-path title that guidance answers",
       R"({"id":1,"status":"failed","steps":[{"status":"failed","summary":"masked as success"}]})", "failed",
       "Silent failure masked as success", "Healthy run guidance"},
      {"generic failure takes the default entry", R"({"id":1,"status":"failed","steps":[{"status":"failed"}]})",
       "failed", "Run failure during execution", "Suggested fix"},
      {"context poisoning is degraded even on a failed run",
       R"({"id":1,"status":"failed","steps":[{"status":"failed","error_message":"wrong entity"}]})", "degraded",
       "Context poisoning or incorrect upstream assumption", "Suggested fix"},
      {"no primary on a failed run", R"({"id":1,"status":"failed","steps":[{"status":"ok"}]})", "failed", nullptr,
       nullptr},
      {"no primary and no status", R"({"id":1,"steps":[]})", "unknown", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunDiagnosis d = diagnose(c.run);
    EXPECT_EQ(d.outcome, c.outcome);
    EXPECT_EQ(d.primary.has_value(), c.primary != nullptr);
    if (c.primary && d.primary) {
      EXPECT_EQ(d.primary->label, c.primary);
    }
    EXPECT_EQ(d.recommendation.has_value(), c.recommendation != nullptr);
    if (c.recommendation && d.recommendation) {
      EXPECT_EQ(d.recommendation->title, c.recommendation);
    }
  }
}

}  // namespace
}  // namespace quorvel
