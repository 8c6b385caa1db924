// The engine's entry point for two runs: the root-cause comparison, counts
// over the position-aligned steps, the difference in summed step time, and
// the compare-mode suggested fix. Pure and infallible.
#pragma once

#include <cstdint>

#include "diagnosis/records.h"
#include "records/run.h"

namespace quorvel {

// Counts over the aligned positions 0 .. min(len a, len b) - 1; steps beyond
// the shorter run are not counted. Statuses and types are compared
// normalised (trimmed, lower-cased, absent = ""), durations with absent = 0.
struct CompareStepStats {
  std::uint64_t status_mismatches = 0;
  std::uint64_t type_mismatches = 0;
  std::uint64_t compared_faster_steps = 0;  // compared step shorter than the primary step
  std::uint64_t compared_slower_steps = 0;  // primary step shorter than the compared step

  friend bool operator==(const CompareStepStats&, const CompareStepStats&) = default;
};

[[nodiscard]] CompareStepStats compare_step_stats(const NativeRun& primary, const NativeRun& compared);

// The comparison of the primary run (the baseline) with the compared run.
// performance_delta_ms is the compared run's summed step time minus the
// primary run's (metrics are not consulted), held at the signed 64-bit
// bounds rather than wrapping.
[[nodiscard]] RunComparison compare_runs(const NativeRun& primary, const NativeRun& compared);

}  // namespace quorvel
