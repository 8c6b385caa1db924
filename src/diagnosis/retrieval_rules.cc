// The retrieval and output rules.
#include "diagnosis/candidates.h"
#include "diagnosis/step_helpers.h"
#include "diagnosis/text.h"

namespace quorvel {
namespace {

using S = DiagnosisSignals;

// How a rule finds the step its root cause points at.
enum class AnchorSearch {
  kLastOfType,            // the last step whose type text contains an anchor word
  kFailedElseType,        // the first failed step, else the first step whose type text contains one
  kFailedElseNavigation,  // the first failed step, else the first step whose navigation text contains one
  kFailedOnly,            // the first failed step; without one the rule does not fire
};

// One row per retrieval rule. The flag is a pointer to a bool in the signals, and the rule fires
// only when that bool is set. The anchor words feed the search chosen by anchor.
struct RetrievalRule {
  std::string_view key;
  std::int32_t priority;
  bool S::*flag;
  std::string_view phase;  // empty: the failed step's step_type as stored
  std::string_view confidence;
  AnchorSearch anchor;
  std::span<const std::string_view> anchor_words;
  RuleText text;
};

// The words are matched as substrings, so "retriev" covers both "retrieve" and "retrieval".
constexpr std::string_view kFinalTypes[] = {"final", "output"};
constexpr std::string_view kEvidenceTypes[] = {"retriev", "search", "output"};
// Unlike the other word lists, these are matched against navigation_text, which covers the summary
// and error message as well as the step type.
constexpr std::string_view kWrongPageWords[] = {"wrong page", "archive"};
constexpr std::string_view kSearchTypes[] = {"retriev", "search"};
constexpr std::string_view kLookupTypes[] = {"retriev", "search", "lookup"};

constexpr std::string_view kUnsupportedSignals[] = {
    "Retrieval or evidence merge produced no usable evidence",
    "Final answer remained specific or confident despite missing evidence"};
constexpr std::string_view kMisinterpretationSignals[] = {
    "The trace references partial coverage, incomplete extraction, or malformed tool output",
    "Downstream logic interpreted the tool output as complete evidence"};
constexpr std::string_view kWrongPageSignals[] = {
    "Retrieval/navigation text contains wrong-page or archive-drift indicators",
    "The failure is caused by navigation drift rather than a pure retrieval outage"};
constexpr std::string_view kNavigationLoopSignals[] = {
    "Repeated low-yield retrieval/search attempts were detected",
    "The retrieval path showed low progress instead of converging on useful evidence"};
constexpr std::string_view kGenericFallbackSignals[] = {
    "Retrieval failed or returned weak evidence",
    "Final answer used generic fallback language rather than grounded details"};
constexpr std::string_view kRetrievalFailureSignals[] = {"Failure occurs in retrieval-related step",
                                                         "Evidence quality appears low or empty"};

// Every rule is checked independently, so one run can yield several candidates; the priority is
// only copied into each one. Only generic_retrieval_failure takes its phase from the step. A rule
// whose search finds no step still emits a candidate without index or label, except
// generic_retrieval_failure.
constexpr RetrievalRule kRetrievalRules[] = {
    {"unsupported_after_empty_retrieval",
     91,
     &S::unsupported_after_empty_retrieval,
     "final_output",
     "high",
     AnchorSearch::kLastOfType,
     kFinalTypes,
     {"Unsupported answer after empty retrieval", kUnsupportedSignals,
      "Retrieval returned no usable evidence, but the run still produced a confident unsupported answer."}},
    {"tool_output_misinterpretation",
     90,
     &S::partial_tool_output,
     "retrieve",
     "high",
     AnchorSearch::kFailedElseType,
     kEvidenceTypes,
     {"Tool output misinterpretation", kMisinterpretationSignals,
      "The run relied on partial or incomplete tool output and treated it as if it were complete evidence "
      "coverage."}},
    {"wrong_page_navigation",
     89,
     &S::wrong_page,
     "retrieve",
     "high",
     AnchorSearch::kFailedElseNavigation,
     kWrongPageWords,
     {"Retrieval drift / wrong-page navigation", kWrongPageSignals,
      "The run drifted onto the wrong page or archive target during navigation, so retrieval kept grounding on "
      "the wrong destination."}},
    {"navigation_loop_without_progress",
     87,
     &S::navigation_loop,
     "retrieve",
     "high",
     AnchorSearch::kFailedElseType,
     kSearchTypes,
     {"Navigation / retrieval loop without progress", kNavigationLoopSignals,
      "The run repeatedly searched or navigated through similar retrieval targets without making meaningful "
      "progress toward evidence."}},
    {"generic_fallback",
     70,
     &S::generic_fallback,
     "retrieve",
     "medium",
     AnchorSearch::kFailedElseType,
     kLookupTypes,
     {"Retrieval fallback or generic answer", kGenericFallbackSignals,
      "Retrieval failed or returned weak evidence, so the run fell back to a cautious generic answer instead of "
      "grounded specifics."}},
    {"generic_retrieval_failure",
     45,
     &S::retrieval_failure,
     "",
     "medium",
     AnchorSearch::kFailedOnly,
     {},
     {"Retrieval failure or empty evidence", kRetrievalFailureSignals,
      "The run appears to fail after retrieval returned weak or empty evidence."}},
};

// The summary, error message and step type, lower-cased and joined by spaces.
std::string navigation_text(const NativeStep& step) {
  // Missing fields add empty text. The single spaces let a phrase match across fields: summary
  // "went to the wrong" and error "page" give "went to the wrong page", which contains "wrong
  // page".
  std::string text = step.summary.value_or("");
  text += ' ';
  text += step.error_message.value_or("");
  text += ' ';
  text += step.step_type.value_or("");
  return lower_case(text);
}

const NativeStep* find_anchor(const S& s, const RetrievalRule& rule) {
  // facts is indexed in step with steps, so it must hold one entry per step.
  const std::vector<NativeStep>& steps = s.run->steps;
  switch (rule.anchor) {
    case AnchorSearch::kLastOfType:
      // Counting down with i-- > 0 returns the last matching step and ends at once on an empty run
      // without wrapping the unsigned index.
      for (std::size_t i = steps.size(); i-- > 0;) {
        if (s.facts[i].type_has_any(rule.anchor_words)) return &steps[i];
      }
      return nullptr;
    case AnchorSearch::kFailedElseType:
      // A failed step wins even when its type holds none of the anchor words.
      if (const NativeStep* failed = s.first_failed()) return failed;
      for (std::size_t i = 0; i < steps.size(); ++i) {
        if (s.facts[i].type_has_any(rule.anchor_words)) return &steps[i];
      }
      return nullptr;
    case AnchorSearch::kFailedElseNavigation:
      if (const NativeStep* failed = s.first_failed()) return failed;
      for (const NativeStep& step : steps) {
        if (contains_any(navigation_text(step), rule.anchor_words)) return &step;
      }
      return nullptr;
    case AnchorSearch::kFailedOnly: return s.first_failed();
  }
  // Reached only if anchor holds a value outside the four enumerators.
  return nullptr;
}

}  // namespace

std::vector<RootCauseCandidate> retrieval_candidates(const DiagnosisSignals& signals) {
  std::vector<RootCauseCandidate> candidates;
  for (const RetrievalRule& rule : kRetrievalRules) {
    if (!(signals.*rule.flag)) continue;
    const NativeStep* anchor = find_anchor(signals, rule);
    // Only kFailedOnly rules are dropped when no step is found; the other searches may give a null
    // anchor and still produce a candidate.
    if (anchor == nullptr && rule.anchor == AnchorSearch::kFailedOnly) continue;
    std::optional<std::string> phase;
    // A fixed rule phase wins. The empty phase belongs to the kFailedOnly rule, whose anchor is
    // always non-null here, so its phase is the failed step's step_type. That step_type may itself
    // be absent.
    if (!rule.phase.empty()) {
      phase = std::string(rule.phase);
    } else if (anchor != nullptr) {
      phase = anchor->step_type;
    }
    std::optional<std::int64_t> index;
    std::optional<std::string> label;
    if (anchor != nullptr) {
      index = anchor->step_index;
      label = step_label(*anchor);
    }
    candidates.push_back(
        make_candidate(rule.key, rule.priority, rule.text, std::move(phase), rule.confidence, index, std::move(label)));
  }
  return candidates;
}

}  // namespace quorvel
