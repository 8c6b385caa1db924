// Where two runs of the same task first part, and how: the primary run (the
// baseline) and the compared run are diagnosed afresh, their steps are paired
// by position, and the first pair that differs in normalised step type or
// status names the divergence; when none does, a shorter run, a different
// final status or different diagnoses do. Pure: reads the runs, keeps
// nothing.
//
// Normalised text: trimmed and lower-cased (diagnosis/text.h), an absent text
// counting as empty.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "diagnosis/records.h"
#include "records/run.h"

namespace quorvel {

// The comparison of `primary` and `compared` (both already validated by the
// caller). Always yields one; every text of the result is set.
[[nodiscard]] RootCauseComparison compare_root_causes(const NativeRun& primary, const NativeRun& compared);

// The primary root cause diagnose_run finds for a copy of `run` with the
// default options (2,500 ms, secondary issues and recommendations on);
// nullopt when it names none.
[[nodiscard]] std::optional<RootCause> diagnose_for_compare(const NativeRun& run);

// The phase word of a divergence step: the first of these groups whose
// substrings the normalised type contains, "Other" when none does.
// Retrieve: retriev, search, lookup, browse. Tool: tool, api, function,
// plugin. Reason: reason, model, reflect, plan, validate. Output: output,
// final, response, draft.
[[nodiscard]] std::string_view compare_step_phase(const std::optional<std::string>& step_type);

// Whether the normalised status is exactly "passed", "completed" or "success".
[[nodiscard]] bool is_success_status(const std::optional<std::string>& status);

}  // namespace quorvel
