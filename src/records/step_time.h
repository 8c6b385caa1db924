// Summed step time of a run: the steps' duration_ms added up, an absent
// duration counting 0, and differences of such sums. Sums stop at the largest
// unsigned 64-bit value and differences at the signed 64-bit bounds instead
// of wrapping, so runs built without size limits never report a tiny total
// for an enormous one.
#pragma once

#include <cstdint>
#include <span>

#include "records/run.h"

namespace quorvel {

// a + b, or the largest value when the sum does not fit.
[[nodiscard]] constexpr std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t sum = a + b;
  return sum < a ? UINT64_MAX : sum;
}

// minuend - subtrahend as a signed value, held at the signed 64-bit bounds
// when the difference lies beyond them.
[[nodiscard]] constexpr std::int64_t saturating_difference(std::uint64_t minuend, std::uint64_t subtrahend) {
  if (minuend >= subtrahend) {
    const std::uint64_t d = minuend - subtrahend;
    return d > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(d);
  }
  const std::uint64_t d = subtrahend - minuend;
  if (d > static_cast<std::uint64_t>(INT64_MAX)) return INT64_MIN;
  return -static_cast<std::int64_t>(d);
}

// The magnitude of `value`, exact for INT64_MIN too.
[[nodiscard]] constexpr std::uint64_t magnitude(std::int64_t value) {
  return value < 0 ? static_cast<std::uint64_t>(-(value + 1)) + 1 : static_cast<std::uint64_t>(value);
}

// The saturating sum of the steps' duration_ms.
[[nodiscard]] std::uint64_t summed_step_time(std::span<const NativeStep> steps);

}  // namespace quorvel
