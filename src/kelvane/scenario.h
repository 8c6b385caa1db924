// One scenario, evaluated: the scenario file names one fixture run (single
// mode) or two (compare mode) and keyword checks on the engine's result. The
// engine's result is written into a small JSON document, the actual result,
// and each check looks at the text found at one of seven fixed dotted paths
// of it.
//
// Scenario keys (a value of the wrong type counts as absent): `name`
// (default "unknown"), `mode` (exactly "compare" selects compare mode; the
// text is shown unchanged, default "single"), `intent.primary_should_be`
// (default "unknown", shown only), `fixture` (single mode), `primary_fixture`
// and `compare_fixture` (compare mode), and `checks` with `contains_any` and
// `not_contains_any`, each an object from check path to a list of keywords.
#pragma once

#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "base/json.h"
#include "diagnosis/records.h"
#include "kelvane/checklist_row.h"

namespace quorvel::kelvane {

// The seven check paths, in their order of evaluation.
inline constexpr std::string_view kCheckPaths[] = {
    "primary.root_cause.label",
    "primary.root_cause.explanation",
    "primary.recommendations.recommendedActions",
    "compare.root_cause.label",
    "comparison.summary",
    "comparison.primary_only_issues",
    "comparison.improvements",
};

// The row of the parsed scenario file `scenario_file`. Fixture files are
// looked up in `fixtures_folder` (names may not leave it), read, parsed and
// loaded, then handed to the engine: diagnose_run with 2,500 ms and both
// switches on, or compare_runs. Fails with "{scenario_file}: " and then
// "\"missing fixture\"", "\"missing primary_fixture\"", "\"missing
// compare_fixture\"" or a refused fixture name, or with a fixture file's
// read, parse or load failure after that file's path; the checks never fail.
[[nodiscard]] std::expected<ChecklistRow, std::string> evaluate_scenario(const std::filesystem::path& scenario_file,
                                                                         const Json& scenario,
                                                                         const std::filesystem::path& fixtures_folder);

// The actual-result documents the checks read.
[[nodiscard]] Json single_actual_result(const RunDiagnosis& diagnosis);
[[nodiscard]] Json compare_actual_result(const RunComparison& comparison);

// The checks of `checks` over `actual`: the notes in the order the checks
// produced them and the status word. No check recorded gives
// "needs_tuning"; a failed check on either label path "mismatch"; any
// other failed check "needs_tuning"; otherwise "match".
struct CheckOutcome {
  std::string status;
  std::vector<std::string> notes;
};
[[nodiscard]] CheckOutcome evaluate_checks(const Json& checks, const Json& actual);

// The text at a dotted `path` of `document`: a text as it is, an array as
// its elements' json_value_text joined with " | ", any other value as its
// json_value_text, and the empty text when the path leads nowhere.
[[nodiscard]] std::string text_at_path(const Json& document, std::string_view path);

// The text of a JSON value: "" for null, "true"/"false", integers in
// decimal, other numbers as the JSON writer writes them, a text itself, an
// array's elements joined with " | ", an object's compact JSON text.
[[nodiscard]] std::string json_value_text(const Json& value);

}  // namespace quorvel::kelvane
