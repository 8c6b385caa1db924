/*
 * Builds the shared frame of an imported run and sums step durations into its metrics.
 */
#include "ingest/adapters/imported_run.h"

#include "ingest/adapters/value_rules.h"

namespace quorvel {

NativeRun new_imported_run(const std::optional<std::string>& source_name, const ImportedRunTexts& texts) {
  NativeRun run;
  // A present source name wins even when empty, because only its presence is tested.
  run.id = Json(source_name ? *source_name : std::string(texts.default_id));
  run.status = "completed";
  run.summary = std::string(texts.summary);
  run.title = source_name ? *source_name : std::string(texts.default_title);
  return run;
}

std::uint64_t total_step_duration(std::span<const NativeStep> steps) {
  std::uint64_t total = 0;
  for (const NativeStep& step : steps) {
    // Steps without a duration add nothing.
    if (step.duration_ms) total = saturating_add(total, *step.duration_ms);
  }
  return total;
}

RunMetrics step_duration_metrics(std::span<const NativeStep> steps) {
  RunMetrics metrics;
  metrics.total_duration_ms = total_step_duration(steps);
  return metrics;
}

}  // namespace quorvel
