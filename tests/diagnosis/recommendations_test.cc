/*
 * Tests the two ways a primary RootCause becomes a Recommendation. build_recommendation looks the
 * label up in a catalogue and falls back to a default action. healthy_run_guidance answers only a
 * fixed set of labels and returns nullopt for any other. Both copy the cause's explanation into
 * the summary, and build_recommendation also lists the labels of the secondary causes passed to
 * it.
 */
#include "diagnosis/recommendations.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

// Defaults the explanation to Because. so each summary can be checked against it; passing nullopt
// gives a cause without one.
RootCause cause(std::string label, std::optional<std::string> explanation = "Because.") {
  RootCause c;
  c.label = std::move(label);
  c.explanation = std::move(explanation);
  return c;
}

// Lookup needs the whole label, with exact case and no trailing blank. Any other label, including
// Run failure during execution, gets the single default action with no tips or guardrails. Every
// result here has the same title and high severity, and leaves impact, test config and notes
// empty.
TEST(RecommendationTest, CatalogueMatchesWholeLabelsExactly) {
  struct Case {
    const char* label;
    std::vector<std::string> actions;
    std::size_t tips;
    std::size_t guardrails;
  };
  const std::vector<std::string> kDefault = {"Add better validation and error handling around critical steps."};
  const Case cases[] = {
      {"Run failure during execution", kDefault, 0, 0},
      {"grounding failure", kDefault, 0, 0},
      {"Grounding failure ", kDefault, 0, 0},
      {"Grounding failure",
       {"Require final answers and intermediate reasoning to cite or reference retrieved evidence before they are "
        "accepted.",
        "Switch to a cautious fallback when evidence is weak instead of emitting unsupported claims."},
       1,
       1},
      {"Timeout or stalled execution", {"Introduce timeout handling and retry logic."}, 1, 1},
      {"Context poisoning or incorrect upstream assumption",
       {"Validate resolved entities before downstream lookup or reasoning steps continue.",
        "Require disambiguation when entity resolution is low-confidence or returns multiple plausible matches.",
        "Block final answer generation when validation detects a mismatch between the requested and used entity."},
       2,
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Recommendation r = build_recommendation(cause(c.label), {});
    EXPECT_EQ(r.title, "Suggested fix");
    EXPECT_EQ(r.severity, "high");
    EXPECT_EQ(r.summary, "Because.");
    EXPECT_EQ(r.recommended_actions, c.actions);
    EXPECT_EQ(r.instrumentation_tips.size(), c.tips);
    EXPECT_EQ(r.guardrails.size(), c.guardrails);
    EXPECT_TRUE(r.estimated_impact.empty());
    EXPECT_TRUE(r.suggested_test_config.empty());
    EXPECT_TRUE(r.secondary_issue_notes.empty());
  }

  Recommendation poisoned = build_recommendation(cause("Context poisoning or incorrect upstream assumption"), {});
  EXPECT_EQ(
      poisoned.guardrails,
      (std::vector<std::string>{
          "Stop execution when late validation contradicts an earlier entity assumption.",
          "Do not return a user-facing answer if the final grounding entity differs from the requested entity."}));

  // Notes keep each secondary label in order, including one equal to the primary's own label, and
  // a primary without an explanation leaves the summary empty.
  const RootCause secondary[] = {cause("Slow retrieval bottleneck"), cause("Latency concentration"),
                                 cause("Stale memory usage")};
  Recommendation noted = build_recommendation(cause("Stale memory usage", std::nullopt), secondary);
  EXPECT_EQ(noted.summary, std::nullopt);
  EXPECT_EQ(noted.secondary_issue_notes,
            (std::vector<std::string>{"Slow retrieval bottleneck", "Latency concentration", "Stale memory usage"}));
  EXPECT_EQ(noted.instrumentation_tips,
            (std::vector<std::string>{"Log memory age, refresh decisions, and source-of-truth overrides."}));
}

// Guidance also matches whole labels exactly. Each answer has severity low, one guardrail and one
// instrumentation tip specific to its label. A change of case, a trailing blank, or Run failure
// during execution returns nullopt.
TEST(RecommendationTest, HealthyRunGuidanceByTitle) {
  struct Case {
    const char* label;
    std::size_t actions;  // 0: no guidance for this label
    const char* tip;
  };
  const Case cases[] = {
      {"Healthy run", 1, "Continue capturing metrics for performance comparison."},
      {"Recovered state issue", 2,
       "Log memory reads, corrected state keys, and source-of-truth overrides for state-recovery flows."},
      {"Slow retrieval bottleneck", 2,
       "Track per-step retrieval latency, retrieval count, and evidence quality for successful runs."},
      {"Recovered timeout after retry", 1,
       "Capture timeout markers, retry attempts, and recovery-success transitions for tool and API steps."},
      {"Recovered noisy trace artifact", 2,
       "Capture artifact type and whether later steps recovered from the noisy retrieval output."},
      {"Recovered coordination conflict", 2,
       "Log worker claims, arbiter decisions, and recovered-conflict markers for comparison."},
      {"Silent failure masked as success", 1,
       "Track skipped steps, silent-failure markers, and degraded outputs in successful traces."},
      {"Loop-like search without convergence", 2,
       "Capture repeated-search counts, query similarity, and progress markers in successful but degraded runs."},
      {"Partial completion with missing components", 1,
       "Log missing components and partial-completion markers for successful traces."},
      {"healthy run", 0, nullptr},
      {"Healthy run ", 0, nullptr},
      {"Run failure during execution", 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto guidance = healthy_run_guidance(cause(c.label));
    if (c.actions == 0) {
      EXPECT_EQ(guidance, std::nullopt);
      continue;
    }
    ASSERT_TRUE(guidance);
    EXPECT_EQ(guidance->title, "Healthy run guidance");
    EXPECT_EQ(guidance->severity, "low");
    EXPECT_EQ(guidance->summary, "Because.");
    EXPECT_EQ(guidance->recommended_actions.size(), c.actions);
    EXPECT_EQ(guidance->instrumentation_tips, std::vector<std::string>{c.tip});
    EXPECT_EQ(guidance->guardrails.size(), 1U);
    EXPECT_TRUE(guidance->estimated_impact.empty());
    EXPECT_TRUE(guidance->suggested_test_config.empty());
    EXPECT_TRUE(guidance->secondary_issue_notes.empty());
  }
}

}  // namespace
}  // namespace quorvel
