// The engine's entry point for one run: diagnose_run extracts the run's
// signals once, lets the rules choose the primary root cause, adds the
// secondary issues, picks the healthy-run guidance or the catalogue
// recommendation, and derives the outcome word. Pure computation: no input or
// output, no shared state; any number of calls may run at once.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "diagnosis/records.h"
#include "diagnosis/signals.h"

namespace quorvel {

// Diagnoses the request's run with its options (each absent option takes its
// default: 2,500 ms, secondary issues on, recommendation on). Never fails.
[[nodiscard]] RunDiagnosis diagnose_run(AnalyzeRunRequest request);

// The secondary issues of the signals' run, in their fixed order: slow
// retrieval, artifact pollution, parser fallout after a policy block,
// reasoning after a tool failure, entity ambiguity, latency concentration.
// Each kind adds at most one issue, with confidence "medium".
[[nodiscard]] std::vector<RootCause> secondary_issues(const DiagnosisSignals& signals);

// "degraded" or "success" from words in the primary's label, else "failed",
// "success" or "unknown" from the run status.
[[nodiscard]] std::string outcome_word(const std::optional<std::string>& run_status,
                                       const std::optional<RootCause>& primary);

}  // namespace quorvel
