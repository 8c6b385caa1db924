// The run frame the non-native adapters share: a completed run named after
// the import's source name, or after the adapter when there is none.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "records/run.h"

namespace quorvel {

struct ImportedRunTexts {
  std::string_view default_id;     // the run's id without a source name
  std::string_view default_title;  // the run's title without a source name
  std::string_view summary;
};

// A run with status "completed", the summary of `texts`, and as id (a JSON
// string) and title the source name when there is one, the empty text
// included, else the defaults. No steps and no metrics yet.
[[nodiscard]] NativeRun new_imported_run(const std::optional<std::string>& source_name, const ImportedRunTexts& texts);

// The sum of duration_ms over the steps that have one; 0 for none.
[[nodiscard]] std::uint64_t total_step_duration(std::span<const NativeStep> steps);

// Metrics holding only that sum as total_duration_ms.
[[nodiscard]] RunMetrics step_duration_metrics(std::span<const NativeStep> steps);

}  // namespace quorvel
