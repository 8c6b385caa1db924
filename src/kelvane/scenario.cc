/*
 * Evaluates one scenario. evaluate_scenario reads the scenario's keys, then reads and loads one
 * fixture run (single mode) or two (compare mode). It hands them to diagnose_run or compare_runs,
 * and turns the engine's answer into a small actual-result document through single_actual_result
 * or compare_actual_result. evaluate_checks then takes the text at each check path of that
 * document, lowercases it, and tests the keyword lists of both check kinds against it, noting each
 * failure. The row receives the status, the notes, and the root-cause labels read back from the
 * same document.
 */
#include "kelvane/scenario.h"

#include <filesystem>
#include <optional>
#include <utility>

#include "diagnosis/compare/compare_runs.h"
#include "diagnosis/diagnosis.h"
#include "diagnosis/text.h"
#include "kelvane/files.h"
#include "kelvane/fixture_run.h"
#include "kelvane/json_members.h"
#include "kelvane/messages.h"

namespace quorvel::kelvane {
namespace {

// The two check kinds, evaluated in this order at each path.
struct CheckKind {
  // The member of `checks` that holds this kind's object from check path to keyword list.
  std::string_view key;
  bool passes_on_hit;  // contains_any passes on a hit, not_contains_any fails
  // Prefix of the failure note; evaluate_checks appends the path and a closing backquote.
  std::string_view note;
};
// At one path a contains_any failure is noted before a not_contains_any failure, since the kinds
// are tried in this order.
constexpr CheckKind kCheckKinds[] = {
    {"contains_any", true, "Missed expected keywords at `"},
    {"not_contains_any", false, "Hit forbidden keywords at `"},
};

// Failures at these paths make the row a mismatch rather than a tuning case.
constexpr std::string_view kLabelPaths[] = {"primary.root_cause.label", "compare.root_cause.label"};

// An absent text becomes JSON null, which json_value_text renders as the empty text, so checks at
// that path see "".
Json optional_text(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

Json text_list(const std::vector<std::string>& texts) {
  Json list = Json::array();
  for (const std::string& text : texts) list.push_back(text);
  return list;
}

// One fixture file, read and parsed but not yet loaded as a run.
struct FixtureFile {
  std::string_view name;
  std::filesystem::path path;
  Json value;
};

// Fixture `name`'s file, read and parsed. A refused name is the scenario
// file's fault; any other failure names the fixture file.
std::expected<FixtureFile, std::string> read_fixture(const std::filesystem::path& scenario_file,
                                                     const std::filesystem::path& folder, std::string_view name) {
  auto path = fixture_path(folder, name);
  if (!path) return std::unexpected(file_message(scenario_file, path.error()));
  auto value = read_json_file(*path);
  // read_json_file's error already begins with the fixture file's path, so it is passed on as it
  // is.
  if (!value) return std::unexpected(value.error());
  // `name` stays a view of the caller's text, so the FixtureFile must not outlive it; load_fixture
  // uses it as the run id.
  return FixtureFile{name, std::move(*path), std::move(*value)};
}

// The run a read fixture file holds; a malformed one names its file.
std::expected<NativeRun, std::string> load_fixture(const FixtureFile& file) {
  auto run = load_fixture_run(file.name, file.value);
  // load_fixture_run's error is a bare quoted message, so the fixture file's path is put in front
  // here.
  if (!run) return std::unexpected(file_message(file.path, run.error()));
  return run;
}

// Each keyword is lowered before the search; the caller must pass text that is already lowered.
// Non-text keywords are skipped, and the first hit ends the search.
bool any_keyword_in(const Json& keywords, std::string_view lowered_text) {
  for (const Json& keyword : keywords) {
    if (keyword.is_string() && contains(lowered_text, lower_case(keyword.get_ref<const std::string&>()))) return true;
  }
  return false;
}

bool is_label_path(std::string_view path) {
  for (std::string_view label : kLabelPaths) {
    if (path == label) return true;
  }
  return false;
}

}  // namespace

// Arrays recurse, so nested arrays are flattened with the same separator: ["a", ["b", "c"]] gives
// "a | b | c". Null and any other type fall to the default, which is the empty text.
std::string json_value_text(const Json& value) {
  switch (value.type()) {
    case Json::value_t::string: return value.get<std::string>();
    case Json::value_t::boolean: return value.get<bool>() ? "true" : "false";
    case Json::value_t::number_unsigned: return std::to_string(value.get<std::uint64_t>());
    case Json::value_t::number_integer: return std::to_string(value.get<std::int64_t>());
    case Json::value_t::number_float: {
      std::string out;
      write_json_double(value.get<double>(), out);
      return out;
    }
    case Json::value_t::array: {
      std::string out;
      bool first = true;
      for (const Json& item : value) {
        if (!first) out += " | ";
        first = false;
        out += json_value_text(item);
      }
      return out;
    }
    case Json::value_t::object: return to_json_text(value);
    default: return "";
  }
}

// One member is looked up per dot-separated segment; for "primary.root_cause.label" these are
// primary, root_cause and label. A missing member at any step gives the empty text.
std::string text_at_path(const Json& document, std::string_view path) {
  const Json* current = &document;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = path.find('.', start);
    // For the last segment dot is npos, and substr with that count takes the rest of the path.
    const std::string_view segment = path.substr(start, dot == std::string_view::npos ? dot : dot - start);
    current = find_member(*current, segment);
    if (current == nullptr) return "";
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return json_value_text(*current);
}

Json single_actual_result(const RunDiagnosis& diagnosis) {
  const std::optional<RootCause>& primary = diagnosis.primary;
  // The label is null when the engine found no primary root cause, so label checks then see the
  // empty text.
  Json root_cause = {{"label", primary ? Json(primary->label) : Json(nullptr)},
                     {"explanation", primary ? optional_text(primary->explanation) : Json(nullptr)}};
  Json actions = diagnosis.recommendation ? text_list(diagnosis.recommendation->recommended_actions) : Json::array();
  return Json{
      {"primary",
       {{"root_cause", std::move(root_cause)}, {"recommendations", {{"recommendedActions", std::move(actions)}}}}}};
}

// comparison.summary is the recommendation's summary when there is one, otherwise the diagnosis'
// explanation. improvements holds the secondary-issue notes followed by the estimated impacts, so
// a check sees them joined in that order.
Json compare_actual_result(const RunComparison& comparison) {
  const RootCauseComparison& x = comparison.diagnosis;
  const Recommendation& m = comparison.recommendation;
  const std::optional<RootCause>& p = x.primary_root_cause;
  const std::optional<RootCause>& q = x.compared_root_cause;

  Json primary_only = Json::array();
  // primary_only_issues holds at most one entry, the primary root cause's label.
  if (p) primary_only.push_back(p->label);
  Json improvements = text_list(m.secondary_issue_notes);
  for (const std::string& impact : m.estimated_impact) improvements.push_back(impact);

  return Json{
      {"primary",
       {{"root_cause",
         {{"label", p ? Json(p->label) : Json(nullptr)},
          {"explanation", p ? optional_text(p->explanation) : Json(nullptr)}}}}},
      {"compare", {{"root_cause", {{"label", q ? Json(q->label) : Json(nullptr)}}}}},
      {"comparison",
       {{"summary", m.summary ? Json(*m.summary) : Json(x.explanation)},
        {"primary_only_issues", std::move(primary_only)},
        {"improvements", std::move(improvements)}}},
  };
}

// Only checks whose keyword value is an array are recorded, and a label-path failure outranks
// every other failure. For example, a failed contains_any on comparison.summary alone gives
// needs_tuning; adding a failed not_contains_any on primary.root_cause.label gives mismatch.
CheckOutcome evaluate_checks(const Json& checks, const Json& actual) {
  CheckOutcome outcome;
  bool any_recorded = false;
  bool label_failed = false;
  bool other_failed = false;
  if (checks.is_object()) {
    for (std::string_view path : kCheckPaths) {
      for (const CheckKind& kind : kCheckKinds) {
        const Json* lists = find_member(checks, kind.key);
        const Json* keywords = lists == nullptr ? nullptr : find_member(*lists, path);
        if (keywords == nullptr || !keywords->is_array()) continue;
        // The actual text is lowered once per check and each keyword is lowered inside
        // any_keyword_in, so letter case never matters.
        const bool hit = any_keyword_in(*keywords, lower_case(text_at_path(actual, path)));
        any_recorded = true;
        // A check passes when the hit agrees with its kind: a hit for contains_any, no hit for
        // not_contains_any.
        if (hit == kind.passes_on_hit) continue;
        (is_label_path(path) ? label_failed : other_failed) = true;
        outcome.notes.push_back(std::string(kind.note) + std::string(path) + "`");
      }
    }
  }
  // With no recorded check the row is needs_tuning, even though nothing failed.
  if (!any_recorded || (other_failed && !label_failed)) {
    outcome.status = kStatusNeedsTuning;
  } else if (label_failed) {
    outcome.status = kStatusMismatch;
  } else {
    outcome.status = kStatusMatch;
  }
  return outcome;
}

std::expected<ChecklistRow, std::string> evaluate_scenario(const std::filesystem::path& scenario_file,
                                                           const Json& scenario,
                                                           const std::filesystem::path& fixtures_folder) {
  // Builds the failure for a missing fixture key: the scenario file's path, then the quoted
  // "missing <key>".
  auto missing = [&](std::string_view key) {
    return std::unexpected(file_message(scenario_file, own_message("missing " + std::string(key))));
  };
  ChecklistRow row;
  row.name = text_member(scenario, "name").value_or("unknown");
  row.mode = text_member(scenario, "mode").value_or("single");
  const Json* intent = find_member(scenario, "intent");
  row.expected = (intent ? text_member(*intent, "primary_should_be") : std::nullopt).value_or("unknown");
  const bool compare_mode = row.mode == "compare";

  Json actual;
  if (compare_mode) {
    auto primary_name = text_member(scenario, "primary_fixture");
    if (!primary_name) return missing("primary_fixture");
    auto compared_name = text_member(scenario, "compare_fixture");
    if (!compared_name) return missing("compare_fixture");
    // Both files are read and parsed before either is loaded as a run.
    auto file_a = read_fixture(scenario_file, fixtures_folder, *primary_name);
    // A failure of the compare fixture is reported only when the primary fixture read and parsed
    // without error.
    if (!file_a) return std::unexpected(file_a.error());
    auto file_b = read_fixture(scenario_file, fixtures_folder, *compared_name);
    if (!file_b) return std::unexpected(file_b.error());
    auto run_a = load_fixture(*file_a);
    if (!run_a) return std::unexpected(run_a.error());
    auto run_b = load_fixture(*file_b);
    if (!run_b) return std::unexpected(run_b.error());
    // compare_actual_result writes the comparison's primary root cause under `primary` and the
    // compared one under `compare`.
    actual = compare_actual_result(compare_runs(*run_a, *run_b));
  } else {
    auto name = text_member(scenario, "fixture");
    if (!name) return missing("fixture");
    auto file = read_fixture(scenario_file, fixtures_folder, *name);
    if (!file) return std::unexpected(file.error());
    auto run = load_fixture(*file);
    if (!run) return std::unexpected(run.error());
    // The run is moved into the request, so `run` must not be used after this line.
    AnalyzeRunRequest request{std::move(*run), AnalyzeRunOptions{kDefaultSlowThresholdMs, true, true}};
    actual = single_actual_result(diagnose_run(std::move(request)));
  }

  const Json* checks = find_member(scenario, "checks");
  // A scenario without checks is evaluated against an empty object, which records nothing and so
  // gives needs_tuning.
  CheckOutcome outcome = evaluate_checks(checks ? *checks : Json::object(), actual);
  row.status = std::move(outcome.status);
  row.notes = std::move(outcome.notes);
  // The labels are read back from the actual document, so a missing root cause shows as the empty
  // text.
  row.actual_primary = text_at_path(actual, "primary.root_cause.label");
  // actual_compare is set only in compare mode; in single mode it keeps ChecklistRow's default.
  if (compare_mode) row.actual_compare = text_at_path(actual, "compare.root_cause.label");
  return row;
}

}  // namespace quorvel::kelvane
