/*
 * Adds up the steps' durations with saturating_add, an absent duration counting 0.
 */
#include "records/step_time.h"

namespace quorvel {

std::uint64_t summed_step_time(std::span<const NativeStep> steps) {
  std::uint64_t total = 0;
  for (const NativeStep& step : steps) total = saturating_add(total, step.duration_ms.value_or(0));
  return total;
}

}  // namespace quorvel
