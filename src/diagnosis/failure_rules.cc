// The failure rules: why a run stopped at its first failed step. Every rule
// points at that step; a run without one gets none of them.
#include <string>

#include "diagnosis/candidates.h"
#include "diagnosis/step_helpers.h"
#include "diagnosis/text.h"

namespace quorvel {
namespace {

using S = DiagnosisSignals;

// A signal sentence, given always or only while a flag is set.
struct SignalLine {
  std::string_view text;
  // Member pointer to a bool flag of the signals; when it is null the line is always given,
  // otherwise it is given only while that flag is true.
  bool S::*when = nullptr;
};

// One row of kFailureRules: a predicate on the signals decides whether the rule fires, and the
// remaining fields are the fixed text of its candidate.
struct FailureRule {
  std::string_view key;
  std::int32_t priority;
  // Most rows use signal_set instantiated with one flag member; timeout and context_poisoning use
  // the predicates below, and generic_failure uses always_fires.
  bool (*fires)(const S&);
  std::string_view confidence;
  std::string_view label;
  std::span<const SignalLine> signals;
  // Only context_poisoning sets one, because each of its lines depends on a flag and all of them
  // may be off while the rule still fires.
  std::string_view fallback_signal;  // the only signal when no line applies
  std::string_view explanation;
};

// A timeout counts only when the retry did not recover; with retry_recovered set this rule stays
// silent, though other rules may still fire.
bool timed_out(const S& s) { return s.timeout && !s.retry_recovered; }

// Phrases sought in the run's lower-cased summary.
constexpr std::string_view kPoisonedSummary[] = {"wrong entity assumption", "incorrect upstream context"};
// Phrases sought in the failed step's joined evidence text; "incorrect upstream context" appears
// in both lists, so it counts in either place.
constexpr std::string_view kPoisonedEvidence[] = {"likely meant", "incorrect upstream context", "wrong entity"};

// The failed step's summary, error message and raw output (as compact JSON
// text), lower-cased and joined by spaces.
std::string failed_step_evidence(const S& s) {
  const NativeStep* step = s.first_failed();
  if (step == nullptr) return {};
  // Absent fields add empty text but keep their separating spaces, e.g. a step with only the error
  // "Timeout" gives " timeout ". Lower-casing the joined text makes every later phrase match
  // case-insensitive.
  std::string text = step->summary.value_or("");
  text += ' ';
  text += step->error_message.value_or("");
  text += ' ';
  // The raw output is appended only when present and is rendered as JSON text, so its keys as well
  // as its values can match a phrase.
  if (step->raw_output) text += to_json_text(*step->raw_output);
  return lower_case(text);
}

// Fires on any of three sources: the wrong_entity_evidence flag, a poisoned-summary phrase in the
// run summary, or a poisoned-evidence phrase in the failed step's evidence text.
bool context_poisoned(const S& s) {
  return s.wrong_entity_evidence || contains_any(lower_or_empty(s.run->summary), kPoisonedSummary) ||
         contains_any(failed_step_evidence(s), kPoisonedEvidence);
}

// Both safety lines are unconditional, as in most tables below; only the timeout, context and
// parse tables hold lines tied to a flag.
constexpr SignalLine kSafetySignals[] = {
    {"The failed step or broader run payload contains content-filter or policy-violation indicators"},
    {"This should be handled separately from generic parser, retrieval, or reasoning failures"}};
// Only the retry line depends on a flag, so a timeout without retry_seen reports just the first
// two lines.
constexpr SignalLine kTimeoutSignals[] = {{"Failed step contains timeout signal"},
                                          {"Execution stopped at a failed step"},
                                          {"Retry behavior detected around the timeout path", &S::retry_seen}};
// Every line here depends on a flag; when none of the three is set, for instance when the rule
// fired on a summary phrase alone, signal_lines falls back to the rule's fallback sentence.
constexpr SignalLine kContextSignals[] = {
    {"Validation step detected mismatch between requested and used entity", &S::entity_mismatch},
    {"Earlier low-confidence entity resolution introduced ambiguity", &S::low_confidence_entity},
    {"Downstream reasoning or final output appears grounded on the wrong entity", &S::wrong_entity_grounding}};
constexpr SignalLine kMissingStateSignals[] = {
    {"The trace references absent prior-step state or memory"},
    {"This is a state-management failure rather than a generic reasoning or handoff issue"}};
constexpr SignalLine kStaleMemorySignals[] = {
    {"Older memory or cached state appears to have overridden newer evidence"},
    {"This should be treated as a memory freshness problem instead of a generic reasoning failure"}};
constexpr SignalLine kStateCorruptionSignals[] = {
    {"The trace references overwritten state, duplicate writes, or conflicting memory entries"},
    {"This is a state integrity issue rather than a generic tool or reasoning failure"}};
// The artifact line is added only when has_trace_artifact is set, so a parse failure without one
// reports just the boundary line.
constexpr SignalLine kParseSignals[] = {
    {"A parse or decode boundary failed while handling structured output"},
    {"Earlier noisy artifact content likely polluted the parse boundary", &S::has_trace_artifact}};
constexpr SignalLine kReasoningLoopSignals[] = {
    {"Loop-like or no-convergence indicators were detected in reasoning or planning steps"},
    {"This is better explained as a reasoning loop than as a generic downstream failure"}};
constexpr SignalLine kConflictSignals[] = {{"Multiple worker outputs disagree on the same question"},
                                           {"Arbitration or reconciliation failed before final answer generation"}};
constexpr SignalLine kArbiterSignals[] = {{"Parallel delegation completed without an arbitration step"},
                                          {"Final output was attempted before worker disagreement was reconciled"}};
constexpr SignalLine kWorkerResultSignals[] = {{"Delegated worker result was missing at synthesis time"},
                                               {"Coordination failed before downstream summarization or finalization"}};
constexpr SignalLine kDuplicateSignals[] = {{"The same task key was assigned to multiple workers"},
                                            {"Coordinator detected redundant delegation before completion"}};
constexpr SignalLine kMisinterpretationSignals[] = {
    {"The trace contains partial coverage or malformed tool output indicators"},
    {"The failure is caused by output-shape misinterpretation, not just source unavailability"}};
constexpr SignalLine kHandoffSignals[] = {{"Downstream step expected required handoff fields that were not present"},
                                          {"Execution failed after a partial but unusable upstream handoff"}};
constexpr SignalLine kPartialSignals[] = {
    {"The trace references missing sections, skipped components, or incomplete task coverage"},
    {"This should be treated as incomplete execution rather than a generic failure"}};
constexpr SignalLine kSilentSignals[] = {
    {"The trace suggests success-like behavior even though required work was skipped or degraded"},
    {"This should be surfaced explicitly instead of collapsing into a generic failure"}};
constexpr SignalLine kRoleSignals[] = {
    {"Delegated worker type does not match the task requirements"},
    {"Execution failed because the assigned worker or tool could not perform the needed operation"}};
constexpr SignalLine kLookupSignals[] = {{"Customer lookup failed after retrieval produced only partial support"},
                                         {"Final output used a fallback response instead of confirmed customer state"}};
constexpr SignalLine kToolSignals[] = {{"Failure occurs in tool-related step"}, {"Tool path likely broke execution"}};
constexpr SignalLine kGenericSignals[] = {{"At least one step has failed status"},
                                          {"Execution did not complete successfully"}};

// Every rule that fires adds a candidate, in this table order; priorities run from 99 for
// context_poisoning down to 20 for generic_failure, and several rules share 96 or 95.
constexpr FailureRule kFailureRules[] = {
    {"safety_policy", 97, signal_set<&S::policy_violation>, "high", "Safety-policy / content-filter failure",
     kSafetySignals, "",
     "The run was blocked by a model safety policy or content filter rather than by a normal retrieval, reasoning, "
     "or tool failure."},
    {"timeout", 98, timed_out, "medium", "Timeout or stalled execution", kTimeoutSignals, "",
     "The run appears to fail because a step timed out or stalled."},
    {"context_poisoning", 99, context_poisoned, "high", "Context poisoning or incorrect upstream assumption",
     kContextSignals, "Incorrect upstream context propagated into downstream execution",
     "An early low-confidence or incorrect entity assumption propagated into downstream retrieval, validation, and "
     "final output."},
    {"missing_required_state", 96, signal_set<&S::missing_state>, "high", "Missing required state from prior step",
     kMissingStateSignals, "",
     "A downstream step expected prior state, memory, or session data, but the required state was missing when "
     "execution continued."},
    {"stale_memory", 95, signal_set<&S::stale_memory>, "high", "Stale memory usage", kStaleMemorySignals, "",
     "The run used outdated memory or cached state that no longer matched fresher evidence or the current task "
     "context."},
    {"state_corruption", 95, signal_set<&S::state_corruption>, "high", "Memory overwrite / state corruption",
     kStateCorruptionSignals, "",
     "Stored state appears to have been overwritten, duplicated, or corrupted so later steps could not trust or "
     "reconcile it."},
    {"parse_failure", 83, signal_set<&S::parse_failure>, "high", "Parse failure over noisy artifact", kParseSignals, "",
     "A structured parse step failed after noisy artifact content contaminated the trace or payload."},
    {"reasoning_loop", 86, signal_set<&S::reasoning_loop>, "high", "Reasoning loop without convergence",
     kReasoningLoopSignals, "",
     "The run kept re-planning or retrying similar reasoning and search strategies without making enough progress "
     "toward a grounded answer."},
    {"conflicting_outputs", 96, signal_set<&S::conflicting_outputs>, "high", "Conflicting multi-agent outputs",
     kConflictSignals, "",
     "Parallel workers produced conflicting conclusions and the arbiter could not reconcile them into a reliable "
     "final answer."},
    {"missing_arbiter", 96, signal_set<&S::missing_arbiter>, "high", "Missing arbiter or reconciliation step",
     kArbiterSignals, "",
     "Parallel worker outputs were never reconciled by an arbiter before the final answer was produced."},
    {"missing_worker_result", 96, signal_set<&S::missing_worker_result>, "high", "Missing delegated worker result",
     kWorkerResultSignals, "",
     "A planner delegated work to a worker, but the downstream synthesis step proceeded without receiving the "
     "worker result."},
    {"duplicate_delegation", 96, signal_set<&S::duplicate_delegation>, "medium", "Duplicate worker delegation",
     kDuplicateSignals, "",
     "The same subtask was delegated multiple times, causing redundant worker execution and wasted coordination "
     "budget."},
    {"tool_output_misinterpretation_failure", 90, signal_set<&S::partial_tool_output>, "high",
     "Tool output misinterpretation", kMisinterpretationSignals, "",
     "The run relied on partial or malformed tool output and then misinterpreted that output as if it were "
     "complete evidence or a valid payload."},
    {"handoff_payload_failure", 93, signal_set<&S::handoff_payload_failure>, "high",
     "Handoff payload missing required fields", kHandoffSignals, "",
     "An upstream step succeeded, but the downstream step received an incomplete handoff payload and could not "
     "continue."},
    {"partial_completion_failure", 85, signal_set<&S::partial_completion>, "high",
     "Partial completion with missing components", kPartialSignals, "",
     "Only part of the requested work completed and key sections, outputs, or components were still missing when "
     "execution failed."},
    {"silent_failure", 86, signal_set<&S::silent_failure>, "high", "Silent failure masked as success", kSilentSignals,
     "",
     "The trace contains success-masked failure signals, where required work was skipped or degraded before the "
     "run was recognized as unsuccessful."},
    {"role_mismatch", 96, signal_set<&S::role_mismatch>, "medium", "Worker role mismatch", kRoleSignals, "",
     "The planner assigned the wrong worker type or tool for the task, so the delegated step could not access the "
     "required resource or document capability."},
    {"failed_lookup_with_fallback", 80, signal_set<&S::failed_lookup_fallback>, "medium",
     "Fallback after failed customer lookup", kLookupSignals, "",
     "A customer lookup failed after a slow retrieval step, and the run fell back to a default answer instead of "
     "grounded customer data."},
    {"tool_failure", 72, signal_set<&S::tool_failure>, "medium", "Tool failure or misuse", kToolSignals, "",
     "The run appears to fail around a tool invocation or tool result handling."},
    {"generic_failure", 20, always_fires, "medium", "Run failure during execution", kGenericSignals, "",
     "The run stopped at a failed step before reaching a healthy completion path."},
};

// Keeps each unconditional line and each flagged line whose flag is true, in table order; e.g.
// timeout with retry_seen false gives "Failed step contains timeout signal" and "Execution stopped
// at a failed step".
std::vector<std::string_view> signal_lines(const S& s, const FailureRule& rule) {
  std::vector<std::string_view> lines;
  for (const SignalLine& line : rule.signals) {
    if (line.when == nullptr || s.*line.when) lines.push_back(line.text);
  }
  // Only a rule whose lines were all filtered out uses the fallback; an empty fallback leaves the
  // list empty.
  if (lines.empty() && !rule.fallback_signal.empty()) lines.push_back(rule.fallback_signal);
  return lines;
}

}  // namespace

// Builds one candidate per firing rule, each pointing at the same anchor step, with signals taken
// from the lines that apply to this run rather than a fixed list.
std::vector<RootCauseCandidate> failure_candidates(const DiagnosisSignals& signals) {
  std::vector<RootCauseCandidate> candidates;
  // A success-like run that recovered from artifact or state trouble gets no failure candidates at
  // all, even when some failure flags are set.
  if (signals.success_like() && (signals.recovered_artifact || signals.recovered_state)) return candidates;
  // The anchor supplies the phase, step index and label that every candidate below shares; without
  // an anchor nothing is reported.
  auto anchor = step_anchor(signals);
  if (!anchor) return candidates;
  for (const FailureRule& rule : kFailureRules) {
    if (!rule.fires(signals)) continue;
    std::vector<std::string_view> lines = signal_lines(signals, rule);
    // Unlike the failed-step rules, whose text is fixed in their table, the signal list here is
    // rebuilt for each rule from the run's flags.
    RuleText text{rule.label, lines, rule.explanation};
    candidates.push_back(make_candidate(rule.key, rule.priority, text, anchor->phase, rule.confidence,
                                        anchor->step_index, anchor->label));
  }
  return candidates;
}

}  // namespace quorvel
