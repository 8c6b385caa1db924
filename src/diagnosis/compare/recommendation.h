// The compare-mode suggested fix: fixed texts chosen by the kind of
// divergence, by the compared run's root cause, by the step statistics and
// the runtime difference, and by whether the compared run resolved the
// primary run's failure (judged from the two root-cause labels).
#pragma once

#include <cstdint>

#include "diagnosis/compare/compare_runs.h"
#include "diagnosis/records.h"

namespace quorvel {

// The recommendation titled "Compare-mode suggested fix" for `comparison`,
// its step statistics and the performance delta (compared minus primary, in
// ms). Its severity is the comparison's confidence when that is "high" or
// "medium", else "low". Cannot fail.
[[nodiscard]] Recommendation build_compare_recommendation(const RootCauseComparison& comparison,
                                                          const CompareStepStats& stats,
                                                          std::int64_t performance_delta_ms);

}  // namespace quorvel
