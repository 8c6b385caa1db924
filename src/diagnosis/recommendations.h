// Turning a primary root cause into advice. Both tables are keyed by the
// primary's label, compared byte for byte (case, spaces and punctuation
// count; nothing is trimmed):
// - the healthy-run guidance answers nine titles of healthy, recovered or
//   degraded-success runs;
// - the recommendation catalogue answers every other title, with a default
//   entry for titles it does not list.
#pragma once

#include <optional>
#include <span>

#include "diagnosis/records.h"

namespace quorvel {

// "Healthy run guidance" with severity "low", the primary's explanation as
// summary and the title's three lists; nullopt when the primary's label is not
// one of the nine guidance titles. The other three lists stay empty.
[[nodiscard]] std::optional<Recommendation> healthy_run_guidance(const RootCause& primary);

// "Suggested fix" with severity "high", the primary's explanation as summary,
// the catalogue entry's (or the default entry's) three lists, and one note
// per secondary issue: its label, in order.
[[nodiscard]] Recommendation build_recommendation(const RootCause& primary, std::span<const RootCause> secondary);

}  // namespace quorvel
