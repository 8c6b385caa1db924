/*
 * Table tests for compare_step_stats, which counts differences only at positions both runs share,
 * and for compare_runs, whose performance delta sums every step's duration and whose primary
 * difference also fills its diagnosis and recommendation. Runs are built from JSON by run_from,
 * and each row names itself in a SCOPED_TRACE.
 */
#include "diagnosis/compare/compare_runs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "diagnosis/run_fixture.h"

namespace quorvel {
namespace {

using testing::run_from;

// Step type and status match after trimming and case folding, so " TOOL" equals "tool" and
// "completed " equals "Completed"; steps 3 and 4 of the five-step run are ignored because the
// other run stops at 3.
TEST(CompareStepStatsTest, CountsOnlyAlignedPositions) {
  struct Case {
    const char* name;
    const char* a;
    const char* b;
    // Read {2, 1, 1, 1} as two status mismatches (positions 1 and 2), one type mismatch (position
    // 2), then one position where each run took longer.
    CompareStepStats want;
  };
  const Case cases[] = {
      {"no steps", R"({"id":1,"steps":[]})", R"({"id":2,"steps":[]})", {0, 0, 0, 0}},
      {"3 against 5: positions 0 to 2",
       R"({"id":1,"steps":[{"step_type":"tool","status":"Completed","duration_ms":100},
                           {"step_type":"plan","status":"ok"},
                           {"step_type":"search","status":"ok","duration_ms":50}]})",
       R"({"id":2,"steps":[{"step_type":" TOOL","status":"completed ","duration_ms":100},
                           {"step_type":"plan","status":"failed","duration_ms":5},
                           {"step_type":"tool","status":"failed","duration_ms":10},
                           {"step_type":"x","status":"y","duration_ms":1},
                           {"step_type":"z","status":"w","duration_ms":1}]})",
       // position 0 equal; 1: status, slower (absent = 0 < 5); 2: status, type, faster
       {2, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(compare_step_stats(run_from(c.a), run_from(c.b)), c.want);
  }
}

// Second row worked: the primary sums 1+2+4 = 7 and the compared run sums 10+0+20+40+80 = 150,
// with the empty step counting as 0, giving 150 - 7 = 143.
TEST(CompareRunsTest, PerformanceDeltaIsComparedMinusPrimarySummedStepTime) {
  struct Case {
    const char* name;
    std::string a;
    std::string b;
    std::int64_t delta;
  };
  // Durations at UINT64_MAX overflow the unsigned sums, so the last two rows expect the totals and
  // the difference to clamp at INT64_MAX and INT64_MIN instead of wrapping.
  const std::string max = std::to_string(UINT64_MAX);
  const Case cases[] = {
      {"no steps", R"({"id":1,"steps":[]})", R"({"id":2,"steps":[]})", 0},
      {"every step counts, also beyond the shorter run",
       R"({"id":1,"steps":[{"duration_ms":1},{"duration_ms":2},{"duration_ms":4}]})",
       R"({"id":2,"steps":[{"duration_ms":10},{},{"duration_ms":20},{"duration_ms":40},{"duration_ms":80}]})", 143},
      {"negative when the compared run spent less", R"({"id":1,"steps":[{"duration_ms":1000},{"duration_ms":500}]})",
       R"({"id":2,"steps":[{"duration_ms":900},{}]})", -600},
      {"metrics are not consulted", R"({"id":1,"metrics":{"total_duration_ms":10000},"steps":[{}]})",
       R"({"id":2,"steps":[{"duration_ms":7}]})", 7},
      {"sums saturate instead of wrapping", R"({"id":1,"steps":[{"duration_ms":1}]})",
       R"({"id":2,"steps":[{"duration_ms":)" + max + R"(},{"duration_ms":)" + max + R"(}]})", INT64_MAX},
      {"the difference is held at the lower bound", R"({"id":1,"steps":[{"duration_ms":)" + max + R"(}]})",
       R"({"id":2,"steps":[]})", INT64_MIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(compare_runs(run_from(c.a), run_from(c.b)).performance_delta_ms, c.delta);
  }
}

// Three matching steps against five leave the primary without a step at index 3, and the diagnosis
// must carry the same label and index.
TEST(CompareRunsTest, PrimaryDifferenceRepeatsTheComparison) {
  const RunComparison got =
      compare_runs(run_from(R"({"id":1,"steps":[{"step_type":"plan"},{"step_type":"search"},{"step_type":"draft"}]})"),
                   run_from(R"({"id":2,"steps":[{"step_type":"plan"},{"step_type":"search"},{"step_type":"draft"},
                                   {"step_type":"tool"},{"step_type":"draft"}]})"));
  EXPECT_EQ(got.primary_difference.label, "Primary run ended earlier");
  EXPECT_EQ(got.primary_difference.divergence_step, 3);
  EXPECT_EQ(got.primary_difference.explanation, "Run A has no matching step at index 3 while Run B continues.");
  EXPECT_EQ(got.diagnosis.divergence_label, got.primary_difference.label);
  EXPECT_EQ(got.diagnosis.divergence_step_index, got.primary_difference.divergence_step);
  EXPECT_EQ(got.recommendation.title, "Compare-mode suggested fix");
  EXPECT_EQ(got.recommendation.severity, "high");
}

}  // namespace
}  // namespace quorvel
