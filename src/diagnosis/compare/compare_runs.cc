/*
 * Produces the full comparison of two runs. The root-cause comparison comes first, and its
 * divergence label, step index and explanation are copied into the primary difference. Then the
 * summed-step-time difference is taken. The recommendation is built last from the comparison, the
 * aligned-step counts and that difference.
 */
#include "diagnosis/compare/compare_runs.h"

#include <algorithm>
#include <utility>

#include "diagnosis/compare/recommendation.h"
#include "diagnosis/compare/root_cause.h"
#include "diagnosis/text.h"
#include "records/step_time.h"

namespace quorvel {

CompareStepStats compare_step_stats(const NativeRun& primary, const NativeRun& compared) {
  CompareStepStats stats;
  // Only positions present in both runs are compared. Runs of 5 and 3 steps count positions 0 to
  // 2.
  const std::size_t aligned = std::min(primary.steps.size(), compared.steps.size());
  for (std::size_t i = 0; i < aligned; ++i) {
    const NativeStep& a = primary.steps[i];
    const NativeStep& b = compared.steps[i];
    if (trimmed_lower(a.status) != trimmed_lower(b.status)) ++stats.status_mismatches;
    if (trimmed_lower(a.step_type) != trimmed_lower(b.step_type)) ++stats.type_mismatches;
    // An absent duration counts as 0. A primary step of 1200 ms against a compared step with no
    // duration counts as compared faster. Equal durations count in neither tally.
    const std::uint64_t da = a.duration_ms.value_or(0);
    const std::uint64_t db = b.duration_ms.value_or(0);
    if (db < da) ++stats.compared_faster_steps;
    if (da < db) ++stats.compared_slower_steps;
  }
  return stats;
}

RunComparison compare_runs(const NativeRun& primary, const NativeRun& compared) {
  RunComparison result;
  result.diagnosis = compare_root_causes(primary, compared);
  result.primary_difference = PrimaryDifference{result.diagnosis.divergence_label,
                                                result.diagnosis.divergence_step_index, result.diagnosis.explanation};
  // The argument order gives compared minus primary: 3000 ms against 4500 ms yields -1500.
  result.performance_delta_ms =
      saturating_difference(summed_step_time(compared.steps), summed_step_time(primary.steps));
  result.recommendation = build_compare_recommendation(result.diagnosis, compare_step_stats(primary, compared),
                                                       result.performance_delta_ms);
  return result;
}

}  // namespace quorvel
