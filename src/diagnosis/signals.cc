/*
 * Computes the DiagnosisSignals record for one run. extract_signals first builds a StepFacts cache
 * holding one entry per step, in list order. Each step test then reads a step together with its
 * cached entry at the same index. Positions and the first failed step's signals come first. A
 * table of single-step tests sets most flags, and later signals combine flags that are already
 * set, so the order of calls inside extract_signals matters. Recovery signals are computed only
 * for success-like runs and otherwise stay false.
 */
#include "diagnosis/signals.h"

#include <algorithm>
#include <set>

#include "diagnosis/metadata_members.h"
#include "diagnosis/phrases.h"
#include "diagnosis/text.h"

namespace quorvel {
namespace {

namespace p = phrases;
using S = DiagnosisSignals;

// Keywords sought in type texts.
constexpr std::string_view kRetrievalTypes[] = {"retriev", "search", "lookup", "browse"};
// Narrower than kRetrievalTypes: only this keyword marks a failed first step as a retrieval
// failure and a failed step as a retrieval artifact.
constexpr std::string_view kRetrievType[] = {"retriev"};
constexpr std::string_view kToolType[] = {"tool"};
constexpr std::string_view kToolOrApiTypes[] = {"tool", "api"};
constexpr std::string_view kReasoningTypes[] = {"reason", "model", "plan"};
constexpr std::string_view kValidationType[] = {"validation"};
constexpr std::string_view kEntityTypes[] = {"entity", "resolution"};
constexpr std::string_view kEntityStepTypes[] = {"entity", "resolution", "validation"};
constexpr std::string_view kParseType[] = {"parse"};
constexpr std::string_view kEmailType[] = {"email"};
constexpr std::string_view kPlannerType[] = {"planner"};
constexpr std::string_view kFinalTypes[] = {"final", "output"};
constexpr std::string_view kLookupTypes[] = {"crm", "lookup"};
constexpr std::string_view kEvidenceTypes[] = {"retriev", "search", "merge"};

// Phrases sought in the run summary text.
constexpr std::string_view kConfidentSummary[] = {"answered confidently", "still answered confidently",
                                                  "confident unsupported answer", "answer remained specific"};
// Matched as substrings of the trimmed, lower-cased run summary, so a summary mentioning any of
// these counts even when no step shows empty retrieval.
constexpr std::string_view kNoUsefulResultsSummary[] = {
    "retrieval returned no useful results", "retrieval returned no usable evidence", "returned no useful results"};

// Members that count retrieved evidence.
constexpr std::string_view kEvidenceCounts[] = {"results_count", "evidence_count", "retrieval.documents.count"};

// An exact match on the already trimmed and lower-cased status, so "Success " counts but
// "succeeded" or "done" does not.
bool completed(const StepFacts& f) { return f.status_text == "completed" || f.status_text == "success"; }

// --- Step tests: each holds for one step. -----------------------------------

using StepTest = bool (*)(const NativeStep&, const StepFacts&);

// Any string value of artifact_type is enough; its content is not checked.
bool trace_artifact_at(const NativeStep& step, const StepFacts& f) {
  return member_string(step, "artifact_type") || f.says_any(p::kTraceArtifact);
}

// Three routes: a failed validation step naming the wrong entity, a validation step holding both
// the requested entity and its actual best match, or a mismatch phrase on any step.
bool entity_mismatch_at(const NativeStep& step, const StepFacts& f) {
  const bool validation = f.type_has_any(kValidationType);
  return (validation && f.status_text == "failed" && member_string(step, "wrong_entity_used")) ||
         (validation && member_string(step, "requested_entity") && member_string(step, "actual_best_match")) ||
         f.says_any(p::kEntityMismatch);
}

// Only entity or resolution steps can pass. A string assumption counts only when it comes with low
// confidence or a non-empty list of alternatives; otherwise the phrases must co-occur.
bool low_confidence_entity_at(const NativeStep& step, const StepFacts& f) {
  if (!f.type_has_any(kEntityTypes)) return false;
  const bool assumed = member_string(step, "assumption") &&
                       (member_equals(step, "confidence", "low") || member_nonempty_array(step, "alternative_matches"));
  return assumed || (f.says_any(p::kConfidence) && f.says_any(p::kLow) && f.says_any(p::kAssumption)) ||
         (f.says_any(p::kFoundMultiple) && f.says_any(p::kEntities)) || f.says_any(p::kLowConfidenceEntity);
}

// wrong_entity_selected also feeds recovered_state_at, so in a success-like run one member can set
// both signals.
bool wrong_entity_grounding_at(const NativeStep& step, const StepFacts& f) {
  return member_true(step, "grounded_on_wrong_entity") || member_true(step, "uses_unverified_assumption") ||
         member_true(step, "wrong_entity_selected") || f.says_any(p::kWrongEntityGrounding);
}

// Unlike low_confidence_entity_at, validation steps qualify here, and a bare assumption string is
// enough.
bool entity_ambiguity_at(const NativeStep& step, const StepFacts& f) {
  return f.type_has_any(kEntityStepTypes) && (member_nonempty_array(step, "alternative_matches") ||
                                              member_string(step, "assumption") || f.says_any(p::kEntityAmbiguity));
}

// An attempt phrase alone counts only on a step whose type contains "tool".
bool retry_at(const NativeStep&, const StepFacts& f) {
  return f.says_any(p::kRetry) || (f.type_has_any(kToolType) && f.says_any(p::kAttempt));
}

bool policy_phrase_at(const NativeStep&, const StepFacts& f) { return f.says_any(p::kPolicyViolation); }

// Any step whose type contains "parse" passes, whatever its status or text.
bool parse_failure_at(const NativeStep&, const StepFacts& f) {
  return f.type_has_any(kParseType) || f.says_any(p::kParseFailure);
}

bool conflicting_outputs_at(const NativeStep& step, const StepFacts& f) {
  return coordination_failure_is(step, "conflicting_outputs") || f.says_any(p::kConflictingSubAgentOutputs) ||
         (f.says_any(p::kConflicting) && f.says_any(p::kWorker)) ||
         (f.says_any(p::kArbiter) && f.says_any(p::kCouldNotBeReconciled));
}

bool missing_arbiter_at(const NativeStep& step, const StepFacts& f) {
  return coordination_failure_is(step, "missing_arbiter") ||
         (f.says_any(p::kArbiter) && f.says_any(p::kNeverReconciled)) ||
         (f.says_any(p::kParallelWorker) && f.says_any(p::kNeverReconciled)) || f.says_any(p::kMissingArbitration);
}

bool missing_worker_result_at(const NativeStep& step, const StepFacts& f) {
  return coordination_failure_is(step, "missing_worker_result") || f.says_any(p::kMissingDelegatedResult) ||
         (f.says_any(p::kWorkerResult) && f.says_any(p::kNotReturned)) ||
         (f.says_any(p::kDelegatedWorkerResult) && f.says_any(p::kMissing));
}

bool handoff_payload_failure_at(const NativeStep& step, const StepFacts& f) {
  return f.says_any(p::kHandoffPayload) ||
         (f.type_has_any(kEmailType) && member_nonempty_array(step, "expected_fields") &&
          member_nonempty_array(step, "received_fields")) ||
         (f.says_any(p::kDownstreamHandoff) && f.says_any(p::kRecipient));
}

// Both worker types must be present as strings; they are compared after trimming and lower-casing,
// so "Searcher" and " searcher" do not mismatch.
bool role_mismatch_at(const NativeStep& step, const StepFacts& f) {
  if (coordination_failure_is(step, "role_mismatch")) return true;
  auto expected = member_string(step, "expected_worker_type");
  auto actual = member_string(step, "actual_worker_type");
  if (expected && actual && trimmed_lower(*expected) != trimmed_lower(*actual)) return true;
  return f.says_any(p::kRoleMismatch) || (f.says_any(p::kDocumentReader) && f.says_any(p::kWebSearch));
}

bool duplicate_delegation_at(const NativeStep& step, const StepFacts& f) {
  return coordination_failure_is(step, "duplicate_delegation") || f.says_any(p::kDuplicateDelegation);
}

bool missing_state_at(const NativeStep& step, const StepFacts& f) {
  return member_equals(step, "state_failure", "missing_required_state") || f.says_any(p::kMissingState);
}

bool stale_memory_at(const NativeStep& step, const StepFacts& f) {
  return member_equals(step, "state_failure", "stale_memory") || f.says_any(p::kStaleMemory);
}

bool state_corruption_at(const NativeStep& step, const StepFacts& f) {
  return member_equals(step, "state_failure", "state_corruption") || f.says_any(p::kStateCorruption);
}

bool partial_tool_output_at(const NativeStep&, const StepFacts& f) { return f.says_any(p::kPartialToolOutput); }

bool wrong_page_at(const NativeStep&, const StepFacts& f) { return f.says_any(p::kWrongPage); }

// Counts are compared only when both are integers: 3 processed of 5 expected passes, while 5 of 5
// or 6 of 5 does not.
bool silent_failure_at(const NativeStep& step, const StepFacts& f) {
  if (member_true(step, "silent_failure") ||
      member_equals(step, "completion_failure", "silent_failure_masked_as_success")) {
    return true;
  }
  auto processed = member_integer(step, "processed_source_count");
  auto expected = member_integer(step, "expected_source_count");
  if (processed && expected && *processed < *expected) return true;
  return member_nonempty_array(step, "skipped_sources") || f.says_any(p::kSilentFailure);
}

bool partial_completion_at(const NativeStep& step, const StepFacts& f) {
  return member_equals(step, "completion_failure", "missing_components") ||
         member_equals(step, "completion_failure", "partial_completion") ||
         member_nonempty_array(step, "missing_components") || member_nonempty_array(step, "missing_sections") ||
         metadata_member(step, "missing_component") != nullptr || f.says_any(p::kPartialCompletion);
}

bool recovered_state_at(const NativeStep& step, const StepFacts& f) {
  return member_true(step, "source_of_truth") || member_true(step, "recovered_state_issue") ||
         member_true(step, "source_of_truth_correction") || member_true(step, "wrong_entity_selected") ||
         member_equals(step, "coordination_warning", "state_recovered") || member_string(step, "corrected_state_key") ||
         f.says_any(p::kRecoveredState);
}

bool recovered_coordination_at(const NativeStep& step, const StepFacts& f) {
  return coordination_failure_is(step, "conflict_recovered") || f.says_any(p::kRecoveredCoordination);
}

// Requires status "failed" exactly, so a step with status "error" never qualifies.
bool failed_retrieval_artifact_at(const NativeStep& step, const StepFacts& f) {
  return f.status_text == "failed" && f.type_has_any(kRetrievType) && trace_artifact_at(step, f);
}

bool completed_final_at(const NativeStep&, const StepFacts& f) { return completed(f) && f.type_has_any(kFinalTypes); }

bool failed_lookup_at(const NativeStep&, const StepFacts& f) {
  return f.status_text == "failed" && f.type_has_any(kLookupTypes) && f.says_any(p::kLookupNotFound);
}

// Only a completed step whose type contains "final" or "output" and that shows a fallback phrase
// passes.
bool fallback_answer_at(const NativeStep& step, const StepFacts& f) {
  return completed_final_at(step, f) && f.says_any(p::kFallbackAnswer);
}

// Counted rather than tested once: navigation_loop needs at least two such steps.
bool navigation_attempt_at(const NativeStep&, const StepFacts& f) {
  return f.type_has_any(kRetrievalTypes) && f.says_any(p::kNavigationLoop);
}

bool reasoning_repeat_at(const NativeStep&, const StepFacts& f) {
  return f.type_has_any(kReasoningTypes) && f.says_any(p::kReasoningLoop);
}

bool loop_marker_at(const NativeStep&, const StepFacts& f) { return f.says_any(p::kLoopMarkers); }

bool parse_fallout_at(const NativeStep&, const StepFacts& f) { return f.says_any(p::kParseFallout); }

// member_integer yields an optional, and an empty optional never equals 0. A missing count
// therefore moves on to the next member: results_count 0 passes, results_count 4 does not.
bool lacks_evidence_at(const NativeStep& step, const StepFacts& f) {
  if (!f.type_has_any(kEvidenceTypes)) return false;
  for (std::string_view count : kEvidenceCounts) {
    if (member_integer(step, count) == 0) return true;
  }
  // The no-evidence phrase is ignored when the step declares has_evidence true.
  if (!member_true(step, "has_evidence") && f.says_any(p::kNoEvidence)) return true;
  return f.says_any(p::kNoRetrievalResults);
}

// --- Tests over the run. -----------------------------------------------------

std::vector<StepFacts> run_facts(const NativeRun& run) {
  // Index i here matches step i of the run. count_steps, any_step and every positional lookup rely
  // on this alignment.
  std::vector<StepFacts> facts;
  facts.reserve(run.steps.size());
  for (const NativeStep& step : run.steps) facts.push_back(step_facts(step));
  return facts;
}

// Walks facts and indexes steps with the same i, so facts must have been built from this very run.
std::size_t count_steps(const S& s, StepTest test) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.facts.size(); ++i) n += test(s.run->steps[i], s.facts[i]) ? 1 : 0;
  return n;
}

bool any_step(const S& s, StepTest test) {
  for (std::size_t i = 0; i < s.facts.size(); ++i) {
    if (test(s.run->steps[i], s.facts[i])) return true;
  }
  return false;
}

// The signals that hold when some step passes one test.
struct AnyStepSignal {
  // A pointer to member lets one loop assign every table flag on the record.
  bool S::*flag;
  StepTest test;
};

// After the table loop, each flag is true exactly when at least one step passes its test.
constexpr AnyStepSignal kAnyStepSignals[] = {
    {&S::retry_seen, retry_at},
    {&S::entity_mismatch, entity_mismatch_at},
    {&S::low_confidence_entity, low_confidence_entity_at},
    {&S::wrong_entity_grounding, wrong_entity_grounding_at},
    {&S::entity_ambiguity, entity_ambiguity_at},
    {&S::policy_violation, policy_phrase_at},
    {&S::parse_failure, parse_failure_at},
    {&S::has_trace_artifact, trace_artifact_at},
    {&S::conflicting_outputs, conflicting_outputs_at},
    {&S::missing_arbiter, missing_arbiter_at},
    {&S::missing_worker_result, missing_worker_result_at},
    {&S::handoff_payload_failure, handoff_payload_failure_at},
    {&S::role_mismatch, role_mismatch_at},
    {&S::missing_state, missing_state_at},
    {&S::stale_memory, stale_memory_at},
    {&S::state_corruption, state_corruption_at},
    {&S::partial_tool_output, partial_tool_output_at},
    {&S::wrong_page, wrong_page_at},
    {&S::silent_failure, silent_failure_at},
    {&S::partial_completion, partial_completion_at},
};

// Recovery signals: false unless the run is success-like.
constexpr AnyStepSignal kRecoverySignals[] = {
    {&S::recovered_state, recovered_state_at},
    {&S::recovered_coordination, recovered_coordination_at},
};

// True for a step-level lack of evidence, or when the run summary alone reports that nothing
// useful came back.
bool lacks_evidence(const S& s) {
  if (any_step(s, lacks_evidence_at)) return true;
  return contains_any(trimmed_lower(s.run->summary), kNoUsefulResultsSummary);
}

// The last step whose type text contains "final" or "output".
std::optional<std::size_t> final_step(const S& s) {
  // Counting down with i-- > 0 stops at index 0 without unsigned wrap-around, and an empty run
  // runs no iterations.
  for (std::size_t i = s.facts.size(); i-- > 0;) {
    if (s.facts[i].type_has_any(kFinalTypes)) return i;
  }
  return std::nullopt;
}

// The run summary is checked here too, so a confident summary marks the claims as specific even if
// the final step's text does not.
bool shows_specific_claims(const S& s, std::size_t final) {
  const NativeStep& step = s.run->steps[final];
  return member_false(step, "has_evidence") || member_equals(step, "confidence_style", "high") ||
         s.facts[final].says_any(phrases::kSpecificClaims) ||
         contains_any(trimmed_lower(s.run->summary), kConfidentSummary);
}

// Only planner steps with a string task_key take part. Keys are trimmed and lower-cased, so
// "Fetch" and " fetch" count as a duplicate, and the first repeat ends the scan.
bool duplicate_task_key(const S& s) {
  std::set<std::string> keys;
  for (std::size_t i = 0; i < s.facts.size(); ++i) {
    if (!s.facts[i].type_has_any(kPlannerType)) continue;
    auto key = member_string(s.run->steps[i], "task_key");
    if (!key) continue;
    if (!keys.insert(trimmed_lower(*key)).second) return true;
  }
  return false;
}

// Compares step_index values, not list positions. A failed tool step with index 4 followed in the
// list by a reasoning step with index 6 gives true.
bool tool_failure_then_reasoning(const S& s) {
  const std::vector<NativeStep>& steps = s.run->steps;
  std::optional<std::int64_t> failed_index;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    // Only the first failed tool or API step that has a step_index is used; failed steps without
    // one are skipped.
    if (s.facts[i].status_text == "failed" && s.facts[i].type_has_any(kToolOrApiTypes) && steps[i].step_index) {
      failed_index = steps[i].step_index;
      break;
    }
  }
  if (!failed_index) return false;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    // Steps lacking step_index compare as -1 and can never follow the failure.
    if (steps[i].step_index.value_or(-1) > *failed_index && s.facts[i].type_has_any(kReasoningTypes)) return true;
  }
  return false;
}

// A single pass finds the first failed step, the slowest step and the count of slow retrieval
// steps.
void find_positions(S& s) {
  const std::vector<NativeStep>& steps = s.run->steps;
  std::optional<std::uint64_t> longest;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const std::string& status = s.facts[i].status_text;
    // Unlike the single-step tests, "error" counts as failed here as well as "failed".
    if (!s.first_failed_step && (status == "error" || status == "failed")) s.first_failed_step = i;
    // Using >= moves the pick to the later step on ties: durations 5, 9, 9 give slowest_step 2.
    // Steps without a duration are never picked.
    if (steps[i].duration_ms && (!longest || *steps[i].duration_ms >= *longest)) {
      longest = steps[i].duration_ms;
      s.slowest_step = i;
    }
    // is_slow_retrieval_step reads s.slow_threshold_ms, so the threshold must be set before this
    // runs.
    if (is_slow_retrieval_step(s, steps[i])) ++s.slow_retrieval_count;
  }
  s.has_failed_step = s.first_failed_step.has_value();
}

// Reads only the first failed step; with no failed step all three flags stay false.
void find_failed_step_signals(S& s) {
  if (!s.first_failed_step) return;
  const StepFacts& f = s.facts[*s.first_failed_step];
  s.timeout = f.says_any(p::kTimeout);
  s.tool_failure = f.type_has_any(kToolType) || f.says_any(p::kToolFailure);
  s.retrieval_failure = f.type_has_any(kRetrievType) || f.says_any(p::kRetrievalFailure);
}

// The run must be success-like, have a first failed step, and show a retry or timeout. A completed
// step must also come later in list order: failed at 1, completed at 3 gives true.
bool recovered_after_failure(const S& s) {
  if (!s.first_failed_step || !s.success_like() || !(s.retry_seen || s.timeout)) return false;
  for (std::size_t i = *s.first_failed_step + 1; i < s.facts.size(); ++i) {
    if (completed(s.facts[i])) return true;
  }
  return false;
}

}  // namespace

const NativeStep* DiagnosisSignals::first_failed() const {
  // Also returns nullptr when run was never set, or when the stored position is beyond its steps.
  if (run == nullptr || !first_failed_step || *first_failed_step >= run->steps.size()) return nullptr;
  return &run->steps[*first_failed_step];
}

bool DiagnosisSignals::success_like() const {
  // Exact matches on run_status, which only extract_signals fills in; a default record has "" and
  // so is never success-like.
  return run_status == "passed" || run_status == "success" || run_status == "completed";
}

DiagnosisSignals extract_signals(const NativeRun& run, std::uint64_t slow_threshold_ms) {
  S s;
  s.run = &run;
  s.slow_threshold_ms = slow_threshold_ms;
  // Set before any success_like() call below, since recovered_after_failure and the recovery block
  // both read it.
  s.run_status = trimmed_lower(run.status);
  s.facts = run_facts(run);

  find_positions(s);
  // Must follow find_positions, because it reads first_failed_step.
  find_failed_step_signals(s);
  for (const AnyStepSignal& signal : kAnyStepSignals) s.*signal.flag = any_step(s, signal.test);

  // Depends on flags set by the table loop above, as do the next four lines; moving them earlier
  // would read false flags.
  s.wrong_entity_evidence = s.entity_mismatch && (s.low_confidence_entity || s.wrong_entity_grounding);
  // Needs both retry_seen from the table and timeout from find_failed_step_signals.
  s.retry_recovered = recovered_after_failure(s);
  s.policy_block_with_parse_fallout = s.policy_violation && any_step(s, parse_fallout_at);
  s.tool_failure_then_reasoning = tool_failure_then_reasoning(s);
  s.duplicate_delegation = any_step(s, duplicate_delegation_at) || duplicate_task_key(s);

  if (s.success_like()) {
    for (const AnyStepSignal& signal : kRecoverySignals) s.*signal.flag = any_step(s, signal.test);
    // Needs a failed retrieval step carrying an artifact and a completed final step anywhere in
    // the run, in either order.
    s.recovered_artifact = any_step(s, failed_retrieval_artifact_at) && any_step(s, completed_final_at);
  }

  s.empty_retrieval = lacks_evidence(s);
  // With no final or output step, unsupported_after_empty_retrieval and generic_fallback stay
  // false.
  if (auto final = final_step(s)) {
    s.unsupported_after_empty_retrieval = s.empty_retrieval && shows_specific_claims(s, *final);
    s.generic_fallback = s.facts[*final].says_any(p::kGenericFallback);
  }
  s.failed_lookup_fallback = any_step(s, failed_lookup_at) && any_step(s, fallback_answer_at);
  // A single navigation step is not a loop; at least two qualifying steps are required.
  s.navigation_loop = count_steps(s, navigation_attempt_at) >= 2;
  s.reasoning_loop = count_steps(s, reasoning_repeat_at) >= 2 || count_steps(s, loop_marker_at) >= 2;
  return s;
}

bool is_slow_retrieval_step(const DiagnosisSignals& signals, const NativeStep& step) {
  // A missing duration counts as 0, so with a threshold of 0 every retrieval-type step is slow.
  return contains_any(lower_or_empty(step.step_type), kRetrievalTypes) &&
         step.duration_ms.value_or(0) >= signals.slow_threshold_ms;
}

bool has_policy_violation_phrase(std::span<const NativeStep> steps) {
  // Builds a fresh StepFacts for each step on every call, scanning its full search text, since no
  // cache is available here.
  return std::any_of(steps.begin(), steps.end(),
                     [](const NativeStep& step) { return policy_phrase_at(step, step_facts(step)); });
}

bool is_trace_artifact_step(const NativeStep& step) { return trace_artifact_at(step, step_facts(step)); }

bool coordination_failure_is(const NativeStep& step, std::string_view word) {
  return member_equals(step, "coordination_failure", word);
}

bool lacks_retrieval_evidence(const NativeRun& run) {
  // Only run and facts are filled in, which is all lacks_evidence reads; the other fields keep
  // their defaults.
  S s;
  s.run = &run;
  s.facts = run_facts(run);
  return lacks_evidence(s);
}

}  // namespace quorvel
