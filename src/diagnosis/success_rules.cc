// The success-path rules: what a run that reports success may still deserve.
// None of them points at a step; `healthy_run` always fires.
#include <string>

#include "diagnosis/candidates.h"
#include "diagnosis/text.h"

namespace quorvel {
namespace {

using S = DiagnosisSignals;

// One row of the success table: a key, the candidate's priority, a predicate over the signals, and
// the phase word, confidence and text the candidate gets when the predicate returns true.
struct SuccessRule {
  std::string_view key;
  // Ranges from 92 (recovered_timeout_after_retry) down to 10 (healthy_run). The table is not
  // sorted by it: slow_retrieval_success at 55 comes before recovered_noisy_artifact at 82.
  std::int32_t priority;
  // A plain function pointer keeps SuccessRule a literal type, so kSuccessRules can be constexpr.
  bool (*fires)(const S&);
  std::string_view phase;
  std::string_view confidence;
  RuleText text;  // hole: the slow retrieval count
};

// Searched in the lower-cased run summary, and only consulted when retrieval came back empty.
constexpr std::string_view kUnsupportedSummary[] = {"answered confidently", "confident unsupported answer",
                                                    "specific unsupported", "unsupported policy claims"};
// Searched in final_output_text. For example, a raw output {"text":"Plan Allows Full Refunds"}
// lower-cases to a text containing "allows full refunds".
constexpr std::string_view kUnsupportedFinalOutput[] = {"allows full refunds", "with no fees"};
// Matched as substrings of the lower-cased step_type, so types such as "final_answer" or
// "output_parser" also count.
constexpr std::string_view kFinalTypes[] = {"final", "output"};

// The last final or output step's summary and raw output (as compact JSON
// text), lower-cased and joined by a space; "" without such a step.
std::string final_output_text(const S& s) {
  // Dereferences s.run, so the signals must carry their run.
  const std::vector<NativeStep>& steps = s.run->steps;
  // Walks backwards so the last matching step is the one used. `i-- > 0` tests before
  // decrementing, so an empty step list runs no iteration.
  for (std::size_t i = steps.size(); i-- > 0;) {
    if (!contains_any(lower_or_empty(steps[i].step_type), kFinalTypes)) continue;
    // An absent summary starts the text empty, so a step with only raw output yields a text that
    // begins with the space.
    std::string text = steps[i].summary.value_or("");
    text += ' ';
    if (steps[i].raw_output) text += to_json_text(*steps[i].raw_output);
    // Lowering after joining also lowers the JSON keys and string values of raw_output, which the
    // lower-case keywords require.
    return lower_case(text);
  }
  return {};
}

// Both signals must hold; a timeout that no retry recovered gives no candidate here.
bool recovered_timeout(const S& s) { return s.timeout && s.retry_recovered; }

// The precomputed signal decides alone; otherwise the keyword checks run only after an empty
// retrieval. For example, empty_retrieval plus run summary "Agent ANSWERED CONFIDENTLY" fires,
// while the same summary with non-empty retrieval does not.
bool unsupported_answer(const S& s) {
  if (s.unsupported_after_empty_retrieval) return true;
  if (!s.empty_retrieval) return false;
  return contains_any(lower_or_empty(s.run->summary), kUnsupportedSummary) ||
         contains_any(final_output_text(s), kUnsupportedFinalOutput);
}

bool looping(const S& s) { return s.navigation_loop || s.reasoning_loop; }

// One slow retrieval is not enough: counts 0 and 1 give no candidate, and 2 or more do.
bool slow_retrievals(const S& s) { return s.slow_retrieval_count >= 2; }

constexpr std::string_view kRecoveredTimeoutSignals[] = {"A failed step contained timeout indicators",
                                                         "A later retry or follow-up step succeeded",
                                                         "The final run status remained successful after recovery"};
constexpr std::string_view kUnsupportedSignals[] = {
    "Retrieval or evidence merge produced no usable evidence",
    "Final answer remained specific or confident despite missing evidence"};
constexpr std::string_view kSilentSignals[] = {"The successful trace still contains silent-failure indicators",
                                               "This should be surfaced separately from a healthy success baseline"};
constexpr std::string_view kPartialSignals[] = {
    "The trace references missing sections, skipped components, or incomplete task coverage despite a success-like "
    "outcome",
    "This should not be treated as a fully healthy run"};
constexpr std::string_view kCoordinationSignals[] = {
    "The trace shows conflicting worker outputs followed by an explicit resolution step",
    "This should be surfaced separately from a completely healthy run"};
constexpr std::string_view kStateSignals[] = {"Cached or remembered state was corrected before final output",
                                              "Run completed successfully after state recovery"};
constexpr std::string_view kLoopSignals[] = {"Repeated low-yield search or loop-like reasoning signals were detected",
                                             "This should be treated as a degraded success, not a clean healthy path"};
// The only "{}" in the table. success_candidates supplies the slow retrieval count for it, so a
// count of 3 reads "3 retrieval or lookup steps exceeded the slow threshold".
constexpr std::string_view kSlowSignals[] = {
    "{} retrieval or lookup steps exceeded the slow threshold",
    "This indicates degraded-but-successful behavior rather than a fully healthy completion"};
constexpr std::string_view kArtifactSignals[] = {"A retrieval step captured noisy artifact content",
                                                 "Later steps still produced a successful final output"};
constexpr std::string_view kHealthySignals[] = {"Run status indicates success"};

// Each rule whose predicate fires adds a candidate, so several fire together. For example, a
// looping run with three slow retrievals yields loop_like_search_success, slow_retrieval_success
// and healthy_run.
constexpr SuccessRule kSuccessRules[] = {
    {"recovered_timeout_after_retry",
     92,
     recovered_timeout,
     "Tool",
     "medium",
     {"Recovered timeout after retry", kRecoveredTimeoutSignals,
      "A timeout occurred during execution, but a later retry succeeded and the run completed successfully."}},
    {"unsupported_after_empty_retrieval_success",
     91,
     unsupported_answer,
     "Output",
     "high",
     {"Unsupported answer after empty retrieval", kUnsupportedSignals,
      "Retrieval returned no usable evidence, but the run still produced a confident unsupported answer."}},
    {"silent_failure_success",
     90,
     signal_set<&S::silent_failure>,
     "Output",
     "high",
     {"Silent failure masked as success", kSilentSignals,
      "The run reported a completed outcome, but critical work was skipped, degraded, or never actually completed "
      "before success was emitted."}},
    {"partial_completion_success",
     89,
     signal_set<&S::partial_completion>,
     "Output",
     "high",
     {"Partial completion with missing components", kPartialSignals,
      "The run completed only part of the requested work and left missing required sections, outputs, or "
      "components unresolved."}},
    {"recovered_coordination_conflict",
     84,
     signal_set<&S::recovered_coordination>,
     "Reason",
     "medium",
     {"Recovered coordination conflict", kCoordinationSignals,
      "Multiple agent branches conflicted, but an arbiter or coordinator resolved the disagreement and the run "
      "still completed successfully."}},
    {"recovered_state_issue",
     83,
     signal_set<&S::recovered_state>,
     "Output",
     "medium",
     {"Recovered state issue", kStateSignals,
      "A stale or cached state value was corrected by a source-of-truth step before the final answer was "
      "produced."}},
    {"loop_like_search_success",
     57,
     looping,
     "Reason",
     "medium",
     {"Loop-like search without convergence", kLoopSignals,
      "The run completed, but it repeated similar retrieval or reasoning attempts with little change before "
      "eventually producing an answer."}},
    {"slow_retrieval_success",
     55,
     slow_retrievals,
     "Retrieve",
     "medium",
     {"Slow retrieval bottleneck", kSlowSignals,
      "Multiple retrieval or evidence-gathering steps exceeded the slow threshold, so the run succeeded but was "
      "dominated by retrieval latency."}},
    {"recovered_noisy_artifact",
     82,
     signal_set<&S::recovered_artifact>,
     "Output",
     "medium",
     {"Recovered noisy trace artifact", kArtifactSignals,
      "A noisy retrieval artifact appeared in the trace, but the run recovered and still completed successfully."}},
    {"healthy_run",
     10,
     always_fires,
     "Output",
     "medium",
     {"Healthy run", kHealthySignals,
      "The run completed without an obvious failure signal in this Phase 2 starter engine."}},
};

}  // namespace

std::vector<RootCauseCandidate> success_candidates(const DiagnosisSignals& signals) {
  std::vector<RootCauseCandidate> candidates;
  // Built once and passed to every rule.
  const std::string values[] = {std::to_string(signals.slow_retrieval_count)};
  // Candidates come out in table order and are not sorted by priority here.
  for (const SuccessRule& rule : kSuccessRules) {
    if (!rule.fires(signals)) continue;
    candidates.push_back(make_candidate(rule.key, rule.priority, rule.text, std::string(rule.phase), rule.confidence,
                                        std::nullopt, std::nullopt, values));
  }
  return candidates;
}

}  // namespace quorvel
