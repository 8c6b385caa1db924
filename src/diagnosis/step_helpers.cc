/*
 * Shared step helpers used by the diagnosis rules. They sort steps into phases by type keywords
 * and choose a display label for a step. They also assemble the lower-cased search text that the
 * phrase scanner reads, anchor a result on the first failed step, and build secondary RootCause
 * records.
 */
#include "diagnosis/step_helpers.h"

#include <array>
#include <span>

#include "diagnosis/signals.h"
#include "diagnosis/text.h"

namespace quorvel {
namespace {

struct PhaseGroup {
  std::span<const std::string_view> keywords;
  std::string_view phase;
};

// These lists are broader than the keyword lists in signals.cc and serve only phase assignment.
constexpr std::string_view kRetrieveTypes[] = {"retriev", "search", "lookup", "browse"};
constexpr std::string_view kToolTypes[] = {"tool", "api", "function", "plugin"};
constexpr std::string_view kReasonTypes[] = {"reason",     "model", "reflect",  "validator",
                                             "validation", "judge", "evaluate", "plan"};
constexpr std::string_view kOutputTypes[] = {"output", "final", "response", "draft", "compose"};

// Groups are tried in this order and the first match wins: a type "tool_search" contains "search"
// and so falls in the retrieve phase, not the tool phase.
constexpr PhaseGroup kPhaseGroups[] = {
    {kRetrieveTypes, kPhaseRetrieve},
    {kToolTypes, kPhaseTool},
    {kReasonTypes, kPhaseReason},
    {kOutputTypes, kPhaseOutput},
};

}  // namespace

// Prefers display_name, then step_type, and returns both untrimmed; "Step" is used when both are
// absent.
std::string step_label(const NativeStep& step) {
  if (step.display_name) return *step.display_name;
  if (step.step_type) return *step.step_type;
  return "Step";
}

std::string_view step_phase(const std::optional<std::string>& step_type) {
  const std::string type = trimmed_lower(step_type);
  for (const PhaseGroup& group : kPhaseGroups) {
    if (contains_any(type, group.keywords)) return group.phase;
  }
  return kPhaseOther;
}

namespace {

// Appends the text trimmed and lower-cased.
void append_trimmed_lower(const std::optional<std::string>& text, std::string& out) {
  if (!text) return;
  // Only the appended tail is lower-cased, so text already in out is left untouched.
  const std::size_t from = out.size();
  out += trim_white_space(*text);
  lower_case_tail(out, from);
}

// Appends value_lower_text of the value, written straight into `out`.
void append_value_lower_text(const std::optional<Json>& value, std::string& out) {
  if (!value) return;
  const std::size_t from = out.size();
  write_json(*value, out);
  // Compact JSON text has no outer white space, so trimming keeps it whole.
  lower_case_tail(out, from);
}

}  // namespace

std::string value_lower_text(const std::optional<Json>& value) {
  std::string text;
  append_value_lower_text(value, text);
  return text;
}

// Fields are joined by single spaces so words from adjacent fields do not run together. Absent
// fields leave extra spaces, and the final trim removes any at the ends: only an error message
// "Timeout" yields " timeout   " and then "timeout".
std::string step_search_text(const NativeStep& step) {
  std::string text;
  append_trimmed_lower(step.summary, text);
  text += ' ';
  append_trimmed_lower(step.error_message, text);
  text += ' ';
  append_value_lower_text(step.raw_input, text);
  text += ' ';
  append_value_lower_text(step.raw_output, text);
  text += ' ';
  append_value_lower_text(step.metadata, text);
  const std::string_view trimmed = trim_white_space(text);
  // Copies only when trimming actually removed characters.
  if (trimmed.size() != text.size()) text = std::string(trimmed);
  return text;
}

std::optional<StepAnchor> step_anchor(const DiagnosisSignals& signals) {
  const NativeStep* step = signals.first_failed();
  if (step == nullptr) return std::nullopt;
  // The anchor falls back to type "Unknown" when step_type is absent. step_index is passed through
  // unchanged and may be empty.
  return StepAnchor{step->step_type.value_or("Unknown"), step_label(*step), step->step_index};
}

RootCause new_secondary_issue(std::string label, std::optional<std::string> phase,
                              std::optional<std::string> confidence, std::string explanation,
                              std::optional<std::int64_t> failed_step_index,
                              std::optional<std::string> failed_step_label, std::vector<std::string> signals) {
  // Each argument is moved in unchanged; nothing is checked or defaulted.
  RootCause cause;
  cause.label = std::move(label);
  cause.phase = std::move(phase);
  cause.confidence = std::move(confidence);
  cause.explanation = std::move(explanation);
  cause.failed_step_index = failed_step_index;
  cause.failed_step_label = std::move(failed_step_label);
  cause.signals = std::move(signals);
  return cause;
}

}  // namespace quorvel
