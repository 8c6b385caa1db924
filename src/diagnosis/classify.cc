/*
 * Turns rule texts into candidates, chooses the winning candidate, and runs the rule groups for a
 * run. classify_root_cause skips any group whose precondition the signals fail, collects the
 * remaining candidates in group order, and hands them all to select_primary. The order of
 * collection matters only for full ties of priority and key, where the later candidate wins.
 */
#include "diagnosis/candidates.h"

#include <utility>

#include "diagnosis/text.h"

namespace quorvel {
namespace {

using S = DiagnosisSignals;

// Any of these flags keeps the retrieval and output rules out.
constexpr bool S::*kRetrievalGate[] = {
    &S::conflicting_outputs,   &S::missing_arbiter,         &S::duplicate_delegation,
    &S::missing_worker_result, &S::handoff_payload_failure, &S::role_mismatch,
    &S::parse_failure,         &S::recovered_artifact,      &S::recovered_state,
};

// Moves every element of `more` onto the end of `to` in order, because select_primary's final
// tie-break depends on position.
void append(std::vector<RootCauseCandidate>& to, std::vector<RootCauseCandidate> more) {
  for (RootCauseCandidate& c : more) to.push_back(std::move(c));
}

}  // namespace

RootCauseCandidate make_candidate(std::string_view key, std::int32_t priority, const RuleText& text,
                                  std::optional<std::string> phase, std::string_view confidence,
                                  std::optional<std::int64_t> failed_step_index,
                                  std::optional<std::string> failed_step_label, std::span<const std::string> values) {
  RootCause cause;
  cause.label = std::string(text.label);
  cause.phase = std::move(phase);
  cause.confidence = std::string(confidence);
  cause.explanation = std::string(text.explanation);
  cause.failed_step_index = failed_step_index;
  cause.failed_step_label = std::move(failed_step_label);
  // Only the signal sentences get holes filled from `values`; the label and explanation are copied
  // as written.
  cause.signals = fill_texts(text.signals, values);
  return RootCauseCandidate{std::move(cause), key, priority};
}

std::optional<RootCause> select_primary(std::vector<RootCauseCandidate> candidates) {
  RootCauseCandidate* best = nullptr;
  for (RootCauseCandidate& c : candidates) {
    // `>=` on the key means an equal-priority, equal-or-greater key replaces the current best. For
    // example, (5,"b"), (7,"a"), (7,"c") picks "b", then "a" (higher priority), then "c" ("c" >=
    // "a").
    if (best == nullptr || c.priority > best->priority || (c.priority == best->priority && c.key >= best->key)) {
      best = &c;
    }
  }
  if (best == nullptr) return std::nullopt;
  // The vector is a by-value copy that is discarded on return, so the winning cause can be moved
  // out.
  return std::move(best->cause);
}

std::optional<RootCause> classify_root_cause(const DiagnosisSignals& signals) {
  std::vector<RootCauseCandidate> candidates;
  bool gated = false;
  // A single set gate flag is enough to drop the whole retrieval and output group.
  for (bool S::*flag : kRetrievalGate) gated = gated || signals.*flag;
  if (!gated) append(candidates, retrieval_candidates(signals));
  append(candidates, failure_candidates(signals));
  // Failed-step rules need a run that is not success-like and has a first failed step. Success
  // rules need a success-like run, so no run gets both groups. The failure group always runs.
  if (!signals.success_like() && signals.first_failed() != nullptr) {
    append(candidates, failed_step_candidates(signals));
  }
  if (signals.success_like()) append(candidates, success_candidates(signals));
  return select_primary(std::move(candidates));
}

}  // namespace quorvel
