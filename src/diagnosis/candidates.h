// Root-cause candidates and the choice of the primary root cause.
//
// Four groups of fixed rules read a run's signals and propose candidates:
// the retrieval and output rules, the failure rules (anchored on the first
// failed step), the failed-step rules (failed runs only) and the success-path
// rules (success-like runs only). Every rule has a unique key and a fixed
// priority; the candidate with the highest priority becomes the primary, a
// tie going to the byte-wise greater key. Rule labels, signal sentences and
// explanations are shown to the user verbatim.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "diagnosis/records.h"
#include "diagnosis/signals.h"

namespace quorvel {

struct RootCauseCandidate {
  RootCause cause;
  std::string_view key;   // the rule's identifier; never shown
  std::int32_t priority;  // higher wins; never shown
};

// The primary root cause of the signals' run, or nullopt when no rule fires.
// Only reads the signals and their run.
[[nodiscard]] std::optional<RootCause> classify_root_cause(const DiagnosisSignals& signals);

// The best candidate: highest priority, then greatest key, then the later
// one. nullopt for an empty list.
[[nodiscard]] std::optional<RootCause> select_primary(std::vector<RootCauseCandidate> candidates);

// The rule groups, each returning its candidates in rule order.
[[nodiscard]] std::vector<RootCauseCandidate> retrieval_candidates(const DiagnosisSignals& signals);
[[nodiscard]] std::vector<RootCauseCandidate> failure_candidates(const DiagnosisSignals& signals);
[[nodiscard]] std::vector<RootCauseCandidate> failed_step_candidates(const DiagnosisSignals& signals);
[[nodiscard]] std::vector<RootCauseCandidate> success_candidates(const DiagnosisSignals& signals);

// The texts a rule gives its root cause. Signal sentences may hold "{}"
// holes that the rule fills with numbers or names, in order.
struct RuleText {
  std::string_view label;
  std::span<const std::string_view> signals;
  std::string_view explanation;
};

// A candidate with the rule's texts, its holes filled with `values`.
[[nodiscard]] RootCauseCandidate make_candidate(std::string_view key, std::int32_t priority, const RuleText& text,
                                                std::optional<std::string> phase, std::string_view confidence,
                                                std::optional<std::int64_t> failed_step_index,
                                                std::optional<std::string> failed_step_label,
                                                std::span<const std::string> values = {});

// Rule conditions for the tables: a single signal flag, or none at all.
template <bool DiagnosisSignals::*Flag>
bool signal_set(const DiagnosisSignals& signals) {
  return signals.*Flag;
}
inline bool always_fires(const DiagnosisSignals&) { return true; }

}  // namespace quorvel
