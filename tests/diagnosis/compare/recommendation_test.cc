/*
 * Tests for build_compare_recommendation, which turns a root-cause comparison, per-step statistics
 * and a latency delta into one Recommendation. Rows are chosen from the divergence label, the
 * compared root cause and the primary's failure state, while confidence sets severity and the
 * statistics and delta add impact lines, a latency tip and config. The helpers build comparisons
 * with a fixed "Other" phase and "E." explanation, so every summary starts with "E.".
 */
#include "diagnosis/compare/recommendation.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quorvel {
namespace {

using Texts = std::vector<std::string>;

// Only the label is set; the six other RootCause fields stay empty.
RootCause cause(std::string label) { return RootCause{std::move(label), {}, {}, {}, {}, {}, {}}; }

// Step index and confidence default to none and "high", so most tests get "high" severity and no
// step sentence.
RootCauseComparison comparison(std::string label, std::optional<RootCause> primary, std::optional<RootCause> compared,
                               std::optional<std::int64_t> step = std::nullopt, std::string confidence = "high") {
  RootCauseComparison c;
  c.primary_root_cause = std::move(primary);
  c.compared_root_cause = std::move(compared);
  c.divergence_label = std::move(label);
  c.divergence_phase = "Other";
  c.confidence = std::move(confidence);
  c.explanation = "E.";
  c.divergence_step_index = step;
  return c;
}

// With no step index the summary ends without a step sentence, and only the divergence label and
// compared label go into the notes.
TEST(CompareRecommendationTest, NoDivergenceTakesTheFallbackRow) {
  const Recommendation got =
      build_compare_recommendation(comparison("No major divergence detected", cause("Healthy run"),
                                              cause("Timeout or stalled execution"), std::nullopt, "low"),
                                   {}, 0);
  // Fields in order: title, severity, summary, actions, instrumentation tips, guardrails,
  // estimated impact, test config, secondary issue notes.
  const Recommendation want{
      "Compare-mode suggested fix",
      "low",
      "E. Primary diagnosis: Healthy run. Compared diagnosis: Timeout or stalled execution. A meaningful divergence "
      "was detected between the two runs.",
      {"Inspect the divergence point and compare upstream inputs."},
      {"Capture richer step summaries and step-local diagnostics."},
      {},
      {},
      {},
      {"No major divergence detected", "Timeout or stalled execution"}};
  EXPECT_EQ(got, want);
}

// The outcome label counts as a resolution even with no primary cause, which the summary reports
// as "No strong primary root cause"; a negative step index is printed as given.
TEST(CompareRecommendationTest, ResolvedByTheOutcomeLabelAlone) {
  const Recommendation got = build_compare_recommendation(
      comparison("Outcome divergence: primary failed where compared succeeded", std::nullopt, cause("Healthy run"), -2),
      {1, 0, 0, 0}, 0);
  // Resolution adds the third action, the baseline config and three more notes, and the {1, 0, 0,
  // 0} stats add the single status-mismatch impact line.
  const Recommendation want{
      "Compare-mode suggested fix",
      "high",
      "E. The compared run completed successfully and appears to have resolved failure present in the primary run. "
      "Primary diagnosis: No strong primary root cause. Compared diagnosis: Healthy run. The first meaningful "
      "divergence appears at step -2.",
      {"Inspect input payloads, tool outputs, and state transitions at the first divergent step.",
       "Replay both runs with extra capture at the first status divergence before analyzing downstream symptoms.",
       "Use the successful compared run as the control path to show how the failure was resolved and removed."},
      {"Log status changes, failure categories, and pre/post-step state for both runs."},
      {"Fail fast when the same step produces inconsistent outcomes across similar runs."},
      {"1 aligned steps have different statuses between the two runs.",
       "Compared run resolved failure and completed successfully.",
       "Removed issue from primary path: No strong primary root cause"},
      {"compare_against_successful_baseline=true"},
      {"Outcome divergence: primary failed where compared succeeded", "Healthy run", "resolved failure",
       "completed successfully", "removed issue: No strong primary root cause"}};
  EXPECT_EQ(got, want);
}

// Outside the outcome label, resolution needs a failing primary and a compared cause that reads as
// healthy or recovered: an absent or healthy primary, or a compared "Grounding failure", leaves it
// off.
TEST(CompareRecommendationTest, ResolutionNeedsAFailedPrimary) {
  struct Case {
    const char* name;
    RootCauseComparison c;
    bool resolved;
  };
  const Case cases[] = {
      {"absent primary on a path split", comparison("Execution path divergence", std::nullopt, cause("Healthy run")),
       false},
      {"failing primary, recovered compared",
       comparison("Execution path divergence", cause("Tool failure or misuse"), cause("Recovered timeout after retry")),
       true},
      {"healthy primary", comparison("Execution path divergence", cause("Healthy run"), cause("Healthy run")), false},
      {"compared not healthy-looking",
       comparison("Execution path divergence", cause("Tool failure or misuse"), cause("Grounding failure")), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Recommendation got = build_compare_recommendation(c.c, {}, 0);
    // Resolution is seen as 5 notes instead of 2 and the baseline flag as the last config entry.
    EXPECT_EQ(got.secondary_issue_notes.size(), c.resolved ? 5u : 2u);
    EXPECT_EQ(!got.suggested_test_config.empty() &&
                  got.suggested_test_config.back() == "compare_against_successful_baseline=true",
              c.resolved);
  }
}

// The rule compares the magnitude against 1000 ms, so -1000 fires as well and INT64_MIN is printed
// in full.
TEST(CompareRecommendationTest, LatencyRuleFiresFromOneSecond) {
  struct Case {
    std::int64_t delta;
    Texts impact;
    Texts config;
  };
  // The "Different final run status" label with no causes adds no impact or config, so only
  // latency output shows here.
  const Case cases[] = {
      {0, {}, {}},
      {999, {}, {}},
      {-999, {}, {}},
      {1000, {"Total runtime differs by 1000 ms between the compared runs."}, {"compare_latency_threshold_ms=1000"}},
      {-1000, {"Total runtime differs by -1000 ms between the compared runs."}, {"compare_latency_threshold_ms=1000"}},
      {INT64_MIN,
       {"Total runtime differs by -9223372036854775808 ms between the compared runs."},
       {"compare_latency_threshold_ms=1000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delta);
    const Recommendation got =
        build_compare_recommendation(comparison("Different final run status", std::nullopt, std::nullopt), {}, c.delta);
    EXPECT_EQ(got.estimated_impact, c.impact);
    EXPECT_EQ(got.suggested_test_config, c.config);
  }
}

// Status and type counts each add an impact line, and a latency tip for the compared run is added
// only when its fourth count is greater than its third (1 against 2 here).
TEST(CompareRecommendationTest, StepStatisticsAddImpactAndLatencyTip) {
  const Recommendation got = build_compare_recommendation(
      comparison("Compared run ended earlier", std::nullopt, std::nullopt, 3), {2, 3, 1, 2}, 0);
  EXPECT_EQ(got.estimated_impact, (Texts{"2 aligned steps have different statuses between the two runs.",
                                         "3 aligned steps have different step types between the two runs."}));
  EXPECT_EQ(got.instrumentation_tips,
            (Texts{"Record explicit stop reasons and whether later steps were skipped or never scheduled.",
                   "Capture per-step latency breakdown for the compared run because it is slower on more aligned "
                   "steps."}));
  // Equal timing counts give no latency tip, leaving only the stop-reason tip from the "ended
  // earlier" label.
  const Recommendation even = build_compare_recommendation(
      comparison("Compared run ended earlier", std::nullopt, std::nullopt, 3), {0, 0, 2, 2}, 0);
  EXPECT_EQ(even.instrumentation_tips.size(), 1u);
}

// Two root-cause actions and one diagnosis tip come from the labels differing; label rows then add
// more only on an exact, case-sensitive match, so "grounding failure" adds nothing.
TEST(CompareRecommendationTest, ComparedRootCauseRowsMatchExactly) {
  struct Case {
    const char* compared;
    Texts actions;
    Texts tips;
    Texts config;
  };
  const Case cases[] = {
      {"Grounding failure",
       {"Start with the first root-cause difference between the two runs before reviewing later noise.",
        "Use the stronger run as the baseline and compare only the state or evidence needed to explain the "
        "diagnosis split.",
        "Compare evidence counts, retrieved passages, and verification checks at the first divergence point."},
       {"Capture per-run diagnosis labels, failed-step anchors, and the evidence used to assign them.",
        "Record whether each claim in the compared run had explicit supporting evidence."},
       {"enforce_grounding_checks=true"}},
      {"grounding failure",
       {"Start with the first root-cause difference between the two runs before reviewing later noise.",
        "Use the stronger run as the baseline and compare only the state or evidence needed to explain the "
        "diagnosis split."},
       {"Capture per-run diagnosis labels, failed-step anchors, and the evidence used to assign them."},
       {}},
      {"Navigation / retrieval loop without progress",
       {"Start with the first root-cause difference between the two runs before reviewing later noise.",
        "Use the stronger run as the baseline and compare only the state or evidence needed to explain the "
        "diagnosis split.",
        "Cap low-yield retrieval attempts and diversify the query before allowing repeated search iterations."},
       {"Capture per-run diagnosis labels, failed-step anchors, and the evidence used to assign them."},
       {"max_retrieval_attempts=2", "query_diversification=enabled"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.compared);
    const Recommendation got = build_compare_recommendation(
        comparison("Runs ended with different outcomes", cause("Healthy run"), cause(c.compared), 1, "medium"), {}, 0);
    EXPECT_EQ(got.recommended_actions, c.actions);
    EXPECT_EQ(got.instrumentation_tips, c.tips);
    // These compared-cause rows never add guardrails.
    EXPECT_TRUE(got.guardrails.empty());
    EXPECT_EQ(got.suggested_test_config, c.config);
  }
}

// Severity copies the confidence only when it is exactly "high", "medium" or "low"; any other
// text, including "High" and the empty string, gives "low".
TEST(CompareRecommendationTest, SeverityFollowsConfidence) {
  struct Case {
    const char* confidence;
    const char* severity;
  };
  const Case cases[] = {{"high", "high"}, {"medium", "medium"}, {"low", "low"}, {"High", "low"}, {"", "low"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.confidence);
    const Recommendation got = build_compare_recommendation(
        comparison("Execution path divergence", std::nullopt, std::nullopt, 0, c.confidence), {}, 0);
    EXPECT_EQ(got.severity, c.severity);
  }
}

}  // namespace
}  // namespace quorvel
