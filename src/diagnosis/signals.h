// Signal extraction: the findings about one run that every root-cause rule
// reads. extract_signals walks the run once into a DiagnosisSignals record:
// where the first failed and the slowest step are, the run's normalised
// status, how many retrieval steps were slow, and yes-or-no signals, each a
// fixed test of keywords and metadata members over the steps.
//
// Terms used by the tests (texts as in diagnosis/text.h):
// - type text / status text of a step: its step_type / status trimmed and
//   lower-cased, "" when absent; status tests compare the whole text;
// - search text: step_search_text;
// - run summary text: the run's summary trimmed and lower-cased;
// - success-like run: run_status is exactly "passed", "success" or
//   "completed".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "diagnosis/step_facts.h"
#include "records/run.h"

namespace quorvel {

struct DiagnosisSignals {
  // Positions are 0-based indexes into the run's step list.
  std::optional<std::size_t> first_failed_step;  // first step whose status text is "error" or "failed"
  std::optional<std::size_t> slowest_step;       // largest duration_ms; the later step on ties
  std::string run_status;                        // the run's status trimmed and lower-cased
  const NativeRun* run = nullptr;                // borrowed: must outlive the record
  std::uint64_t slow_threshold_ms = 0;
  std::uint64_t slow_retrieval_count = 0;  // steps for which is_slow_retrieval_step holds

  bool has_failed_step = false;
  bool timeout = false;                // the first failed step shows timeout words
  bool tool_failure = false;           // the first failed step is tool-related
  bool retrieval_failure = false;      // the first failed step is retrieval-related or found nothing
  bool wrong_entity_evidence = false;  // entity_mismatch and (low_confidence_entity or wrong_entity_grounding)
  bool entity_mismatch = false;
  bool low_confidence_entity = false;
  bool wrong_entity_grounding = false;
  bool retry_seen = false;
  bool retry_recovered = false;  // a success-like run recovered after its first failed step
  bool policy_violation = false;
  bool conflicting_outputs = false;
  bool missing_arbiter = false;
  bool duplicate_delegation = false;
  bool missing_worker_result = false;
  bool handoff_payload_failure = false;
  bool role_mismatch = false;
  bool parse_failure = false;
  bool has_trace_artifact = false;
  bool recovered_artifact = false;
  bool recovered_state = false;
  bool recovered_coordination = false;
  bool empty_retrieval = false;  // lacks_retrieval_evidence
  bool unsupported_after_empty_retrieval = false;
  bool generic_fallback = false;
  bool failed_lookup_fallback = false;
  bool missing_state = false;
  bool stale_memory = false;
  bool state_corruption = false;
  bool reasoning_loop = false;
  bool silent_failure = false;
  bool partial_completion = false;
  bool partial_tool_output = false;
  bool wrong_page = false;
  bool navigation_loop = false;
  bool tool_failure_then_reasoning = false;
  bool policy_block_with_parse_fallout = false;
  bool entity_ambiguity = false;

  // The step cache: one entry per step of the run, in list order.
  std::vector<StepFacts> facts;

  // The first failed step, or nullptr when there is none or its position lies
  // outside the run's steps.
  [[nodiscard]] const NativeStep* first_failed() const;
  [[nodiscard]] bool success_like() const;
};

// Reads `run` into its signals with the slow threshold `slow_threshold_ms`.
// The record refers to `run`, which must outlive it. Never fails.
[[nodiscard]] DiagnosisSignals extract_signals(const NativeRun& run, std::uint64_t slow_threshold_ms);

// The step's lower-cased step_type names retrieval ("retriev", "search",
// "lookup", "browse") and its duration_ms (0 when absent) reaches the signals'
// slow threshold.
[[nodiscard]] bool is_slow_retrieval_step(const DiagnosisSignals& signals, const NativeStep& step);

// Some step's search text contains a policy or content-filter phrase.
[[nodiscard]] bool has_policy_violation_phrase(std::span<const NativeStep> steps);

// The step carries a trace artifact: a string member `artifact_type`, or an
// artifact, search-page or ledger phrase in its search text.
[[nodiscard]] bool is_trace_artifact_step(const NativeStep& step);

// The step's metadata member `coordination_failure` is a string that, trimmed
// and lower-cased, equals `word`.
[[nodiscard]] bool coordination_failure_is(const NativeStep& step, std::string_view word);

// A retrieval, search or merge step produced no usable evidence, or the run
// summary says retrieval returned nothing useful.
[[nodiscard]] bool lacks_retrieval_evidence(const NativeRun& run);

}  // namespace quorvel
