// The secondary issues: findings worth reporting beside the primary root
// cause, of six fixed kinds tried in order.
#include <string>

#include "diagnosis/diagnosis.h"
#include "diagnosis/step_helpers.h"
#include "diagnosis/text.h"

namespace quorvel {
namespace {

using S = DiagnosisSignals;

// How a kind finds the step its issue points at.
enum class AnchorSearch {
  // The comments on these values state each search's matching rule.
  kSlowestRetrieval,  // the slow retrieval step with the greatest duration, the later on ties
  kIssueText,         // the first step whose issue text contains a needle
  kFailedToolStep,    // the first step with status "failed" (lower-cased, untrimmed) and a tool or api type
  kSlowestStep,       // the signals' slowest step
};

// The numbers that fill the holes of a kind's signal sentences.
enum class Number { kSlowRetrievalCount, kSlowThreshold, kAnchorDuration };

// One row per secondary kind. applies decides whether the kind is tried. The step search is chosen
// by anchor, and the numbers list fills the holes of the signal sentences in order.
struct SecondaryKind {
  std::string_view label;
  bool (*applies)(const S&);
  AnchorSearch anchor;
  std::span<const std::string_view> needles;
  std::string_view phase;  // empty: the anchor's step_type as stored
  std::string_view explanation;
  std::span<const std::string_view> signals;
  std::span<const Number> numbers;
};

bool slow_retrievals(const S& s) { return s.slow_retrieval_count > 0; }
bool trace_artifact(const S& s) { return s.has_trace_artifact; }
bool parse_fallout(const S& s) { return s.policy_block_with_parse_fallout; }
bool reasoning_after_tool_failure(const S& s) { return s.tool_failure_then_reasoning; }
// Ambiguity is reported only when wrong-entity evidence is not also flagged, so the two findings
// are not both raised.
bool entity_ambiguity(const S& s) { return s.entity_ambiguity && !s.wrong_entity_evidence; }
bool slow_step(const S& s) {
  // A missing duration counts as 0, and the comparison includes equality: with a 2500 ms
  // threshold, a slowest step of exactly 2500 ms applies.
  return s.slowest_step && s.run->steps[*s.slowest_step].duration_ms.value_or(0) >= s.slow_threshold_ms;
}

// The needles are lower case because they are matched against issue_text, which is fully
// lower-cased.
constexpr std::string_view kArtifactNeedles[] = {"artifact", "ledger", "search page", "ocr"};
constexpr std::string_view kFalloutNeedles[] = {"invalid json", "json parse", "schema validation", "validation error",
                                                "unexpected token"};
constexpr std::string_view kAmbiguityNeedles[] = {"likely meant", "ambiguous", "alternative match", "assumption"};
constexpr std::string_view kToolOrApiTypes[] = {"tool", "api"};

// The two sentences hold three holes in total, matched by the three numbers below. A count of 2, a
// threshold of 2500 and an anchor duration of 3100 fill them as 2, 2500 and 3100.
constexpr std::string_view kSlowRetrievalSignals[] = {
    "{} retrieval or lookup steps exceeded the slow threshold of {} ms",
    "The slowest retrieval-related step took {} ms"};
constexpr Number kSlowRetrievalNumbers[] = {Number::kSlowRetrievalCount, Number::kSlowThreshold,
                                            Number::kAnchorDuration};
constexpr std::string_view kArtifactSignals[] = {
    "Artifact or ledger content appeared in retrieval steps instead of clean evidence",
    "This should be tracked separately from the primary diagnosis because it inflates latency and noise"};
constexpr std::string_view kFalloutSignals[] = {"The stronger upstream cause appears to be safety enforcement",
                                                "A later parse or schema boundary also failed after the safety block"};
constexpr std::string_view kToolFailureSignals[] = {
    "A tool or API step failed before later reasoning continued",
    "This is a useful secondary signal even when another issue is primary"};
constexpr std::string_view kAmbiguitySignals[] = {
    "Entity resolution or validation steps reference ambiguity or alternative matches",
    "This is useful context for debugging downstream grounding quality"};
constexpr std::string_view kLatencySignals[] = {"Step duration {} ms exceeded threshold"};
constexpr Number kLatencyNumbers[] = {Number::kAnchorDuration};

// The kinds are tried in this order, and each adds at most one issue, so the result follows table
// order. These phases are capitalised ("Retrieve", "Reason"), unlike the lower-case phases of the
// retrieval rules. Latency concentration alone takes its phase from the anchor step.
constexpr SecondaryKind kSecondaryKinds[] = {
    {"Slow retrieval bottleneck",
     slow_retrievals,
     AnchorSearch::kSlowestRetrieval,
     {},
     "Retrieve",
     "Retrieval or evidence-gathering work exceeded the slow threshold and likely contributed to latency or "
     "degraded behavior.",
     kSlowRetrievalSignals,
     kSlowRetrievalNumbers},
    {"Artifact / ledger pollution cost blow-up",
     trace_artifact,
     AnchorSearch::kIssueText,
     kArtifactNeedles,
     "Retrieve",
     "The trace contains ledger or search-page artifacts that polluted retrieval and contributed to latency, cost, "
     "or diagnostic noise.",
     kArtifactSignals,
     {}},
    {"Parser fallout after safety-policy block",
     parse_fallout,
     AnchorSearch::kIssueText,
     kFalloutNeedles,
     "Output",
     "The trace shows parser or response-shape fallout after an upstream safety-policy or content-filter block.",
     kFalloutSignals,
     {}},
    {"Reasoning continued after tool failure",
     reasoning_after_tool_failure,
     AnchorSearch::kFailedToolStep,
     {},
     "Reason",
     "The agent continued into reasoning after a failed tool step, which often produces weak or partially grounded "
     "downstream behavior.",
     kToolFailureSignals,
     {}},
    {"Entity resolution ambiguity",
     entity_ambiguity,
     AnchorSearch::kIssueText,
     kAmbiguityNeedles,
     "Reason",
     "The trace contains unresolved or low-confidence entity ambiguity that may have weakened later retrieval or "
     "reasoning, even if it was not the primary cause.",
     kAmbiguitySignals,
     {}},
    {"Latency concentration",
     slow_step,
     AnchorSearch::kSlowestStep,
     {},
     "",
     "One step consumed a disproportionate amount of runtime.",
     kLatencySignals,
     kLatencyNumbers},
};

// The step's summary, error message and the value_lower_text of its raw
// output and metadata, joined by spaces and lower-cased; not trimmed.
std::string issue_text(const NativeStep& step) {
  // Unlike navigation_text, this leaves out the step type and adds the raw output and metadata, so
  // needles found only in tool output can still anchor an issue.
  std::string text = step.summary.value_or("");
  text += ' ';
  text += step.error_message.value_or("");
  text += ' ';
  text += value_lower_text(step.raw_output);
  text += ' ';
  text += value_lower_text(step.metadata);
  // The summary and error message are not lowered beforehand, so this final pass is what makes the
  // needle match case-insensitive.
  return lower_case(text);
}

const NativeStep* find_anchor(const S& s, const SecondaryKind& kind) {
  const std::vector<NativeStep>& steps = s.run->steps;
  switch (kind.anchor) {
    case AnchorSearch::kSlowestRetrieval: {
      const NativeStep* slowest = nullptr;
      for (const NativeStep& step : steps) {
        if (!is_slow_retrieval_step(s, step)) continue;
        // The >= comparison lets a later step replace an earlier one of equal duration; a missing
        // duration counts as 0 on both sides.
        if (slowest == nullptr || step.duration_ms.value_or(0) >= slowest->duration_ms.value_or(0)) slowest = &step;
      }
      return slowest;
    }
    case AnchorSearch::kIssueText:
      for (const NativeStep& step : steps) {
        if (contains_any(issue_text(step), kind.needles)) return &step;
      }
      return nullptr;
    case AnchorSearch::kFailedToolStep:
      for (const NativeStep& step : steps) {
        // The status is lower-cased but not trimmed, so "FAILED" matches while " failed" does not.
        // Any type containing "tool" or "api" qualifies.
        if (lower_or_empty(step.status) == "failed" && contains_any(lower_or_empty(step.step_type), kToolOrApiTypes)) {
          return &step;
        }
      }
      return nullptr;
    // When slowest_step is set, it indexes into steps, matching its use in slow_step.
    case AnchorSearch::kSlowestStep: return s.slowest_step ? &steps[*s.slowest_step] : nullptr;
  }
  return nullptr;
}

// The numbers are written in plain decimal with no separators, for example 2500.
std::string number_text(const S& s, const NativeStep& anchor, Number number) {
  switch (number) {
    case Number::kSlowRetrievalCount: return std::to_string(s.slow_retrieval_count);
    case Number::kSlowThreshold: return std::to_string(s.slow_threshold_ms);
    case Number::kAnchorDuration: return std::to_string(anchor.duration_ms.value_or(0));
  }
  return {};
}

}  // namespace

std::vector<RootCause> secondary_issues(const DiagnosisSignals& signals) {
  std::vector<RootCause> issues;
  for (const SecondaryKind& kind : kSecondaryKinds) {
    if (!kind.applies(signals)) continue;
    const NativeStep* anchor = find_anchor(signals, kind);
    // An issue needs an anchor step, so a kind that applies but finds no matching step is dropped.
    // For latency concentration the anchor always exists once slow_step holds.
    if (anchor == nullptr) continue;
    std::vector<std::string> values;
    // The values are built in the kind's number order, and that order must match the order of the
    // holes across its signal sentences.
    for (Number number : kind.numbers) values.push_back(number_text(signals, *anchor, number));
    std::optional<std::string> phase =
        kind.phase.empty() ? anchor->step_type : std::optional<std::string>(std::string(kind.phase));
    // Every secondary issue gets confidence "medium" and the anchor step's own step_index and
    // label.
    issues.push_back(new_secondary_issue(std::string(kind.label), std::move(phase), "medium",
                                         std::string(kind.explanation), anchor->step_index, step_label(*anchor),
                                         fill_texts(kind.signals, values)));
  }
  return issues;
}

}  // namespace quorvel
