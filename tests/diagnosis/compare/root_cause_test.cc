/*
 * Checks compare_root_causes and its two helpers by parsing pairs of JSON runs through run_from
 * and matching the returned RootCauseComparison against tables of expected values. The step cases
 * cover a per-index walk over both runs that reports the first missing step, the first different
 * step type, or the first different outcome. Only when no step split is found are the final run
 * statuses and then the runs' own diagnoses compared. compare_step_phase and is_success_status are
 * tested alone because the step cases depend on the phase groups and success words they define.
 */
#include "diagnosis/compare/root_cause.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "diagnosis/run_fixture.h"

namespace quorvel {
namespace {

using testing::run_from;

// Runs whose engine diagnoses are known: a clean completed run is a
// "Healthy run"; a run without status or failure has no primary; a failed
// tool step gives "Tool failure or misuse".
constexpr const char* kHealthy3 =
    R"({"id":"a","status":"completed","steps":[
        {"step_type":"plan","display_name":"Plan","status":"completed","duration_ms":100},
        {"step_type":"search","display_name":"Search docs","status":"completed","duration_ms":200},
        {"step_type":"final_output","status":"completed","duration_ms":300}]})";
// Shares its first three steps with kHealthy3, so against it the first missing step is index 3, a
// tool_call, which makes kHealthy3 the run that ended earlier.
constexpr const char* kHealthy5 =
    R"({"id":"b","status":"completed","steps":[
        {"step_type":"plan","display_name":"Plan","status":"completed","duration_ms":100},
        {"step_type":"search","display_name":"Search docs","status":"completed","duration_ms":200},
        {"step_type":"final_output","status":"completed","duration_ms":300},
        {"step_type":"tool_call","status":"completed","duration_ms":10},
        {"step_type":"final_output","status":"completed","duration_ms":10}]})";
// Stops one step short of kHealthy3, so index 2 is the first missing step; its label falls back to
// the type final_output because that step has no display_name.
constexpr const char* kHealthy2 =
    R"({"id":"c","status":"completed","steps":[
        {"step_type":"plan","display_name":"Plan","status":"completed","duration_ms":100},
        {"step_type":"search","display_name":"Search docs","status":"completed","duration_ms":200}]})";

// One expected RootCauseComparison. step is the divergence index and stays empty when the split is
// not tied to a step. A step label is empty when that side has no step at the index, or when the
// step has neither a display name nor a type, as in the absent-type case.
struct Expected {
  std::string label;
  std::string phase;
  std::string confidence;
  std::optional<std::int64_t> step;
  std::string explanation;
  std::vector<std::string> signals;
  std::optional<std::string> primary_step_label;
  std::optional<std::string> compared_step_label;
};

// Compares field by field so a failure names the one field that differs; the two root-cause fields
// are not checked here but in KeepsBothRunsPrimaryRootCauses.
void expect_comparison(const RootCauseComparison& got, const Expected& want) {
  EXPECT_EQ(got.divergence_label, want.label);
  EXPECT_EQ(got.divergence_phase, want.phase);
  EXPECT_EQ(got.confidence, want.confidence);
  EXPECT_EQ(got.divergence_step_index, want.step);
  EXPECT_EQ(got.explanation, want.explanation);
  EXPECT_EQ(got.signals, want.signals);
  EXPECT_EQ(got.primary_step_label, want.primary_step_label);
  EXPECT_EQ(got.compared_step_label, want.compared_step_label);
}

// Matching trims blanks, ignores case and finds keywords inside longer types. rapid lands in Tool
// just as API does, and validate_answer lands in Reason while validation, which is not spelled
// with validate, falls to Other. A type holding words of two groups, like search_tool, lands in
// one group only. An empty or absent type is Other.
TEST(CompareStepPhaseTest, UsesItsOwnKeywordGroups) {
  struct Case {
    std::optional<std::string> type;
    std::string_view phase;
  };
  const Case cases[] = {
      {"  Web_Search ", "Retrieve"},
      {"search_tool", "Retrieve"},
      {"API", "Tool"},
      {"tool_output", "Tool"},
      {"rapid", "Tool"},
      {"plan_execute", "Reason"},
      {"validate_answer", "Reason"},
      {"validation", "Other"},
      {"judge", "Other"},
      {"evaluate", "Other"},
      {"final_answer", "Output"},
      {"compose", "Other"},
      {"parse", "Other"},
      {"", "Other"},
      {std::nullopt, "Other"},
  };
  for (const Case& c : cases) {
    // (absent) only names the trace for the nullopt case and is never passed to the function.
    SCOPED_TRACE(c.type.value_or("(absent)"));
    EXPECT_EQ(compare_step_phase(c.type), c.phase);
  }
}

// Only passed, completed and success count after trimming and case folding; near words such as ok
// or succeeded, and a missing status, do not.
TEST(IsSuccessStatusTest, AcceptsThreeWordsAfterNormalising) {
  EXPECT_TRUE(is_success_status(" Passed "));
  EXPECT_TRUE(is_success_status("COMPLETED"));
  EXPECT_TRUE(is_success_status("success"));
  EXPECT_FALSE(is_success_status("ok"));
  EXPECT_FALSE(is_success_status("succeeded"));
  EXPECT_FALSE(is_success_status(std::nullopt));
}

// Step types match after trimming and case folding, so tool meets Tool with a trailing blank. The
// raw statuses are quoted in the text, with unknown for a missing one. Two different success words
// still make a plain outcome split, as does an absent status against failed. The directional
// labels need a success word on one side and error or skipped on the other. Of these cases, only
// the one whose compared run is diagnosed Healthy run gets the resolved sentence.
TEST(CompareRootCausesTest, StepDivergenceKinds) {
  struct Case {
    const char* name;
    const char* a;
    const char* b;
    Expected want;
  };
  // The phase comes from whichever step exists at the index. Output comes from the primary's
  // final_output when the compared run ends, and Tool from the compared tool_call when the primary
  // ends. For a type split it follows the primary step, so search gives Retrieve. An empty
  // display_name is kept as the label rather than replaced by the type, and an absent type shows
  // as unknown in the signals.
  const Case cases[] = {
      {"compared ended",
       kHealthy3,
       kHealthy2,
       {"Compared run ended earlier",
        "Output",
        "high",
        2,
        "Run B has no matching step at index 2 while Run A continues.",
        {"Compared run has no matching step while primary continues."},
        "final_output",
        std::nullopt}},
      {"primary ended",
       kHealthy3,
       kHealthy5,
       {"Primary run ended earlier",
        "Tool",
        "high",
        3,
        "Run A has no matching step at index 3 while Run B continues.",
        {"Primary run has no matching step while compared continues."},
        std::nullopt,
        "tool_call"}},
      {"execution path",
       R"({"id":1,"steps":[{"step_type":"plan","status":"ok"},{"step_type":"search","display_name":"","status":"ok"}]})",
       R"({"id":2,"steps":[{"step_type":"plan","status":"ok"},{"step_type":"tool","display_name":"Lookup","status":"ok"}]})",
       {"Execution path divergence",
        "Retrieve",
        "high",
        1,
        "The runs took different kinds of steps at index 1, which means the execution path changed. Primary "
        "diagnosis: No strong primary diagnosis. Compared diagnosis: No strong compared diagnosis.",
        {"Primary type: search", "Compared type: tool"},
        "",
        "Lookup"}},
      {"execution path with an absent type",
       R"({"id":1,"steps":[{"status":"ok"}]})",
       R"({"id":2,"steps":[{"step_type":"validation","status":"ok"}]})",
       {"Execution path divergence",
        "Other",
        "high",
        0,
        "The runs took different kinds of steps at index 0, which means the execution path changed. Primary "
        "diagnosis: No strong primary diagnosis. Compared diagnosis: No strong compared diagnosis.",
        {"Primary type: unknown", "Compared type: validation"},
        std::nullopt,
        "validation"}},
      {"two success words are still an outcome split",
       R"({"id":1,"steps":[{"step_type":"tool","status":"success"}]})",
       R"({"id":2,"steps":[{"step_type":"Tool ","status":"passed"}]})",
       {"Outcome divergence at same step",
        "Tool",
        "high",
        0,
        "The runs reached the same step type at index 0 but ended with different outcomes (success vs passed). "
        "Primary diagnosis: No strong primary diagnosis. Compared diagnosis: No strong compared diagnosis.",
        {"Primary status: success", "Compared status: passed"},
        "tool",
        "Tool "}},
      {"absent status against failed",
       R"({"id":1,"steps":[{"step_type":"validation"}]})",
       R"({"id":2,"steps":[{"step_type":"validation","status":"failed"}]})",
       {"Outcome divergence at same step",
        "Other",
        "high",
        0,
        "The runs reached the same step type at index 0 but ended with different outcomes (unknown vs failed). "
        "Primary diagnosis: No strong primary diagnosis. Compared diagnosis: LLM reflection failure.",
        {"Primary status: unknown", "Compared status: failed"},
        "validation",
        "validation"}},
      {"compared failed where primary succeeded",
       R"({"id":1,"steps":[{"step_type":"draft","status":"Completed"}]})",
       R"({"id":2,"steps":[{"step_type":"draft","status":"error"}]})",
       {"Outcome divergence: compared failed where primary succeeded",
        "Output",
        "high",
        0,
        "The runs reached the same step type at index 0 but ended with different outcomes (Completed vs error). "
        "Primary diagnosis: No strong primary diagnosis. Compared diagnosis: Run failure during execution.",
        {"Primary status: Completed", "Compared status: error"},
        "draft",
        "draft"}},
      {"primary failed where compared succeeded, resolved",
       R"({"id":1,"status":"failed","steps":[{"step_type":"tool_call","display_name":"Weather API","status":"failed","error_message":"boom"}]})",
       R"({"id":2,"status":"completed","steps":[{"step_type":"tool_call","display_name":"Weather API","status":"completed"}]})",
       {"Outcome divergence: primary failed where compared succeeded",
        "Tool",
        "high",
        0,
        "The runs reached the same step type at index 0 but ended with different outcomes (failed vs completed). "
        "The compared run resolved the primary failure and completed successfully. Primary diagnosis: Tool failure "
        "or misuse. Compared diagnosis: Healthy run.",
        {"Primary status: failed", "Compared status: completed"},
        "Weather API",
        "Weather API"}},
      {"primary failed where compared succeeded, not resolved",
       R"({"id":1,"steps":[{"step_type":"tool_call","status":"skipped"}]})",
       R"({"id":2,"steps":[{"step_type":"tool_call","status":"success"}]})",
       {"Outcome divergence: primary failed where compared succeeded",
        "Tool",
        "high",
        0,
        "The runs reached the same step type at index 0 but ended with different outcomes (skipped vs success). "
        "Primary diagnosis: No strong primary diagnosis. Compared diagnosis: No strong compared diagnosis.",
        {"Primary status: skipped", "Compared status: success"},
        "tool_call",
        "tool_call"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_comparison(compare_root_causes(run_from(c.a), run_from(c.b)), c.want);
  }
}

// Runs whose second step differs in type; `status` and the metrics total
// decide the diagnoses and the duration gap.
std::string path_run(const char* status, const char* second_type, std::uint64_t total_ms) {
  // Both steps take 1 ms, so only metrics.total_duration_ms makes the two runs' durations differ.
  return std::string(R"({"id":"r","status":")") + status + R"(","metrics":{"total_duration_ms":)" +
         std::to_string(total_ms) +
         R"(},"steps":[{"step_type":"plan","status":"completed","duration_ms":1},{"step_type":")" + second_type +
         R"(","status":"completed","duration_ms":1}]})";
}

// The explanation depends on the pair of diagnoses and on the gap in total duration. 5000 against
// 3500 gives faster by 1500 ms, and 4000 against 5000 gives slower by 1000 ms. 4999 against 4000
// is a 999 ms gap and keeps the plain execution-path wording. The expected 9223372036854775808 is
// 2 to the 63rd, one more than the largest signed 64-bit value.
TEST(CompareRootCausesTest, ExecutionPathExplanationFollowsDiagnosesAndDurations) {
  // Shared ending for the case whose duration gap is too small for the both-completed wording.
  const std::string plain_tail =
      ", which means the execution path changed. Primary diagnosis: Healthy run. Compared "
      "diagnosis: Healthy run.";
  struct Case {
    std::string a;
    std::string b;
    std::string explanation;
  };
  const Case cases[] = {
      {path_run("completed", "search", 5000), path_run("completed", "tool", 3500),
       "The runs took different kinds of steps at index 1, but both completed successfully. The compared run "
       "followed a different path and was faster by 1500 ms. Primary diagnosis: Healthy run. Compared diagnosis: "
       "Healthy run."},
      {path_run("completed", "search", 4000), path_run("completed", "tool", 5000),
       "The runs took different kinds of steps at index 1, but both completed successfully. The compared run "
       "followed a different path and was slower by 1000 ms. Primary diagnosis: Healthy run. Compared diagnosis: "
       "Healthy run."},
      {path_run("completed", "search", 4999), path_run("completed", "tool", 4000),
       "The runs took different kinds of steps at index 1" + plain_tail},
      // A difference beyond the signed range is held at its bound, not wrapped.
      {path_run("completed", "search", 0), path_run("completed", "tool", UINT64_MAX),
       "The runs took different kinds of steps at index 1, but both completed successfully. The compared run "
       "followed a different path and was slower by 9223372036854775808 ms. Primary diagnosis: Healthy run. "
       "Compared diagnosis: Healthy run."},
      // A primary without a diagnosis counts as failing: against a healthy
      // compared run the split is resolved, whatever the durations.
      {R"({"id":1,"status":"failed","steps":[{"step_type":"plan","status":"completed"},{"step_type":"tool_call","status":"completed","error_message":"boom"}]})",
       path_run("completed", "search", 1),
       "The runs took different kinds of steps at index 1, which suggests the compared run resolved the primary "
       "failure and completed successfully through a different path. Primary diagnosis: No strong primary "
       "diagnosis. Compared diagnosis: Healthy run."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a + " / " + c.b);
    const RootCauseComparison got = compare_root_causes(run_from(c.a), run_from(c.b));
    // Every case splits on type at index 1, so only the explanation varies.
    EXPECT_EQ(got.divergence_label, "Execution path divergence");
    EXPECT_EQ(got.explanation, c.explanation);
  }
}

// These runs match step by step on index, type and normalised status, so " PLAN" against plan and
// "OK " against ok raise no step split. Completed against an absent final status then gives a
// medium-confidence split with no step. Equal statuses, such as Failed against "failed ", fall
// through to the diagnoses.
TEST(CompareRootCausesTest, WithoutStepDivergenceTheRunsThemselvesAreCompared) {
  // Both runs fail at step 4, and their final statuses match once the trailing blank is trimmed,
  // so only the error text, boom against timed out, separates their diagnoses.
  constexpr const char* kToolFailure =
      R"({"id":1,"status":"failed","steps":[{"step_index":4,"display_name":"Weather API","step_type":"tool_call","status":"failed","error_message":"boom"}]})";
  constexpr const char* kToolTimeout =
      R"({"id":2,"status":"failed ","steps":[{"step_index":4,"display_name":"Weather API","step_type":"tool_call","status":"FAILED","error_message":"request timed out"}]})";
  struct Case {
    const char* name;
    const char* a;
    const char* b;
    Expected want;
  };
  // The diagnosis split reports the raw step type tool_call as its phase and takes its index 4
  // from the step_index field, not the step's position. Two runs with no steps and statuses that
  // are equal after normalising count as aligned, with low confidence.
  const Case cases[] = {
      {"final status",
       R"({"id":1,"status":"completed","steps":[{"step_type":"plan","status":"ok"}]})",
       R"({"id":2,"steps":[{"step_type":" PLAN","status":"OK "}]})",
       {"Different final run status",
        "Output",
        "medium",
        std::nullopt,
        "The runs complete with different final statuses (completed vs unknown).",
        {"Primary final status: completed", "Compared final status: unknown"},
        std::nullopt,
        std::nullopt}},
      {"different diagnoses",
       kToolFailure,
       kToolTimeout,
       {"Runs ended with different outcomes",
        "tool_call",
        "medium",
        4,
        "No earlier structural split was found, but the runs ended with different diagnosis patterns.",
        {"Primary diagnosis: Tool failure or misuse", "Compared diagnosis: Timeout or stalled execution"},
        "Weather API",
        "Weather API"}},
      {"equal runs",
       kHealthy3,
       kHealthy3,
       {"No major divergence detected",
        "Other",
        "low",
        std::nullopt,
        "The runs remained broadly aligned and no early structural or status split stood out.",
        {"No missing-step, type, or status split was detected before the runs converged."},
        std::nullopt,
        std::nullopt}},
      {"no steps, equal statuses",
       R"({"id":1,"status":"Failed","steps":[]})",
       R"({"id":2,"status":"failed ","steps":[]})",
       {"No major divergence detected",
        "Other",
        "low",
        std::nullopt,
        "The runs remained broadly aligned and no early structural or status split stood out.",
        {"No missing-step, type, or status split was detected before the runs converged."},
        std::nullopt,
        std::nullopt}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_comparison(compare_root_causes(run_from(c.a), run_from(c.b)), c.want);
  }
}

// Each run's own diagnosis is kept. The healthy run yields Healthy run, and the run with no status
// and no failed step yields none. The kept value equals what diagnose_for_compare returns for the
// same run.
TEST(CompareRootCausesTest, KeepsBothRunsPrimaryRootCauses) {
  const NativeRun healthy = run_from(kHealthy3);
  const NativeRun unknown = run_from(R"({"id":1,"steps":[{"step_type":"plan"}]})");
  const RootCauseComparison got = compare_root_causes(healthy, unknown);
  ASSERT_TRUE(got.primary_root_cause);
  EXPECT_EQ(got.primary_root_cause->label, "Healthy run");
  EXPECT_FALSE(got.compared_root_cause);
  EXPECT_EQ(got.primary_root_cause, diagnose_for_compare(healthy));
}

}  // namespace
}  // namespace quorvel
