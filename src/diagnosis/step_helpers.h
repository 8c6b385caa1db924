// How the engine's rules look at one step: the label it is shown by, its
// phase word, the one lower-cased text in which keyword rules search it, the
// anchor that failure rules attach to, and the constructor of secondary
// issues. Free functions over the run records; none of them fails.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "diagnosis/records.h"
#include "records/run.h"

namespace quorvel {

struct DiagnosisSignals;

// The phase words.
inline constexpr std::string_view kPhaseRetrieve = "Retrieve";
inline constexpr std::string_view kPhaseTool = "Tool";
inline constexpr std::string_view kPhaseReason = "Reason";
inline constexpr std::string_view kPhaseOutput = "Output";
inline constexpr std::string_view kPhaseOther = "Other";

// The step's display_name as stored (even empty), else its step_type as
// stored, else "Step".
[[nodiscard]] std::string step_label(const NativeStep& step);

// The phase word of a step type: the first keyword group the trimmed,
// lower-cased type contains, "Other" when none does (or the type is absent).
[[nodiscard]] std::string_view step_phase(const std::optional<std::string>& step_type);

// The value's compact JSON text, trimmed and lower-cased; "" when absent.
[[nodiscard]] std::string value_lower_text(const std::optional<Json>& value);

// The text keyword rules search: the trimmed, lower-cased summary and
// error_message and the value_lower_text of raw_input, raw_output and
// metadata, joined by single spaces (empty parts keep their place) and
// trimmed.
[[nodiscard]] std::string step_search_text(const NativeStep& step);

// The run's first failed step, as failure rules point at it.
struct StepAnchor {
  std::string phase;                       // the step's step_type as stored, "Unknown" when absent
  std::string label;                       // step_label
  std::optional<std::int64_t> step_index;  // the step's own step_index

  friend bool operator==(const StepAnchor&, const StepAnchor&) = default;
};

// The anchor of the first failed step of the signals' run; nullopt when there
// is none or its position lies outside the run's steps.
[[nodiscard]] std::optional<StepAnchor> step_anchor(const DiagnosisSignals& signals);

// A secondary issue, field by field as given; no check, no de-duplication.
[[nodiscard]] RootCause new_secondary_issue(std::string label, std::optional<std::string> phase,
                                            std::optional<std::string> confidence, std::string explanation,
                                            std::optional<std::int64_t> failed_step_index,
                                            std::optional<std::string> failed_step_label,
                                            std::vector<std::string> signals);

}  // namespace quorvel
