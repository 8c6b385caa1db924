/*
 * Exercises the scenario evaluation pieces. json_value_text renders a JSON value as searchable
 * text, and text_at_path reads such text by dotted path. evaluate_checks rates keyword checks
 * against an actual-result document, which compare_actual_result builds from a run comparison.
 * evaluate_scenario loads the named fixtures and yields one checklist row. Every path resolves to
 * a string, empty when nothing is there, and evaluate_scenario reports failures as the path of the
 * file at fault plus a message. The order of its failures shows which step runs first.
 */
#include "kelvane/scenario.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json.h"
#include "support/json_text.h"
#include "support/scoped_env.h"

namespace quorvel::kelvane {
namespace {

using quorvel::testing::json;
using quorvel::testing::TempDir;
using quorvel::testing::write_whole_file;

TEST(JsonValueTextTest, WritesEachKind) {
  struct Case {
    const char* value;
    const char* text;
  };
  // Null renders as empty text and strings are unquoted. Arrays are flattened and joined with " |
  // ", nested arrays included, and a null element leaves an empty part. Objects are written as
  // compact JSON with keys in byte order, "A" before "b".
  const Case cases[] = {
      {"null", ""},
      {"true", "true"},
      {"-12", "-12"},
      {"18446744073709551615", "18446744073709551615"},
      {"2.5", "2.5"},
      {R"("a|b")", "a|b"},
      {R"([1,"x",null,[2,3]])", "1 | x |  | 2 | 3"},
      {"[]", ""},
      {R"({"b":1,"A":[true]})", R"({"A":[true],"b":1})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(json_value_text(json(c.value)), c.text);
  }
}

TEST(TextAtPathTest, FollowsObjectMembersOnly) {
  const Json document = json(R"({"a":{"b":{"c":"deep","list":["x","y"],"n":3}},"s":"top"})");
  struct Case {
    const char* path;
    const char* text;
  };
  // Only object members are followed: a numeric segment into an array, or a step through a string,
  // gives empty text. A path ending at an object returns that object's compact JSON.
  const Case cases[] = {
      {"a.b.c", "deep"},   {"a.b.list", "x | y"}, {"a.b.n", "3"},     {"s", "top"},
      {"a.b.missing", ""}, {"s.deeper", ""},      {"a.b.list.0", ""}, {"a.b", R"({"c":"deep","list":["x","y"],"n":3})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(text_at_path(document, c.path), c.text);
  }
}

TEST(EvaluateChecksTest, StatusAndNotesFollowTheChecks) {
  // The actual document holds only primary data, so every compare.* and comparison.* path reads as
  // empty.
  const Json actual = json(R"({"primary":{"root_cause":{"label":"Recovered timeout after retry",
      "explanation":"ΣΊΣΥΦΟΣ waited"},"recommendations":{"recommendedActions":["Add retry","Log it"]}}})");
  struct Case {
    const char* name;
    const char* checks;
    const char* status;
    std::vector<std::string> notes;
  };
  // Traced rules: keywords and text are both lower-cased, non-ASCII included, and a keyword
  // matches as a substring of the joined text. Paths outside the known set and non-list keyword
  // values are ignored, and with no usable check the status is needs_tuning. Non-string keywords
  // never match and never hit, while the empty keyword matches every text. A failed check on a
  // root_cause.label path gives mismatch, and a failure elsewhere gives needs_tuning. Notes follow
  // a fixed path order, not the order of the checks, with the contains note before the exclusion
  // note on one path.
  const Case cases[] = {
      {"no checks", "{}", "needs_tuning", {}},
      {"checks not an object", "[]", "needs_tuning", {}},
      {"only unknown paths and non-lists",
       R"({"contains_any":{"primary.label":["x"],"primary.root_cause.label":"timeout"}})",
       "needs_tuning",
       {}},
      {"keywords are lower-cased", R"({"contains_any":{"primary.root_cause.label":["TIMEOUT"]}})", "match", {}},
      {"full Unicode lower-casing", R"({"contains_any":{"primary.root_cause.explanation":["σίσυφος"]}})", "match", {}},
      {"a keyword may span two joined actions",
       R"({"contains_any":{"primary.recommendations.recommendedActions":["retry | log"]}})",
       "match",
       {}},
      {"only exclusions, none hit", R"({"not_contains_any":{"primary.root_cause.label":["healthy"]}})", "match", {}},
      {"numbers only: contains fails, exclusion passes",
       R"({"contains_any":{"primary.root_cause.explanation":[1]},"not_contains_any":{"primary.root_cause.explanation":[2]}})",
       "needs_tuning",
       {"Missed expected keywords at `primary.root_cause.explanation`"}},
      {"empty keyword",
       R"({"contains_any":{"comparison.summary":[""]},"not_contains_any":{"comparison.summary":[""]}})",
       "needs_tuning",
       {"Hit forbidden keywords at `comparison.summary`"}},
      {"a label miss is a mismatch, notes in path order",
       R"({"contains_any":{"primary.root_cause.explanation":["nope"],"primary.root_cause.label":["nope"]}})",
       "mismatch",
       {"Missed expected keywords at `primary.root_cause.label`",
        "Missed expected keywords at `primary.root_cause.explanation`"}},
      {"contains note before exclusion note on one path",
       R"({"contains_any":{"primary.root_cause.label":["nope"]},"not_contains_any":{"primary.root_cause.label":["retry"]}})",
       "mismatch",
       {"Missed expected keywords at `primary.root_cause.label`",
        "Hit forbidden keywords at `primary.root_cause.label`"}},
      {"a missing compare label fails",
       R"({"contains_any":{"compare.root_cause.label":["healthy"]}})",
       "mismatch",
       {"Missed expected keywords at `compare.root_cause.label`"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CheckOutcome got = evaluate_checks(json(c.checks), actual);
    EXPECT_EQ(got.status, c.status);
    EXPECT_EQ(got.notes, c.notes);
  }
}

TEST(ActualResultTest, CompareModeWithoutRecommendationSummaryFallsBackToTheExplanation) {
  RunComparison comparison;
  comparison.diagnosis.divergence_label = "Different final run status";
  comparison.diagnosis.explanation = "Because.";
  // Only the compared side's root cause is set, with its label and every other field left empty,
  // so the primary label reads as empty below.
  comparison.diagnosis.compared_root_cause = RootCause{"Healthy run", {}, {}, {}, {}, {}, {}};
  comparison.recommendation.secondary_issue_notes = {"n1"};
  comparison.recommendation.estimated_impact = {"i1", "i2"};
  const Json actual = compare_actual_result(comparison);
  // Without a recommendation summary, comparison.summary falls back to the diagnosis explanation.
  // Improvements join secondary_issue_notes and then estimated_impact, giving "n1 | i1 | i2".
  EXPECT_EQ(text_at_path(actual, "comparison.summary"), "Because.");
  EXPECT_EQ(text_at_path(actual, "comparison.improvements"), "n1 | i1 | i2");
  EXPECT_EQ(text_at_path(actual, "comparison.primary_only_issues"), "");
  EXPECT_EQ(text_at_path(actual, "primary.root_cause.label"), "");
  EXPECT_EQ(text_at_path(actual, "compare.root_cause.label"), "Healthy run");
  EXPECT_EQ(text_at_path(actual, "primary.recommendations.recommendedActions"), "");
}

// A fixtures folder with a failed and a healthy run.
class EvaluateScenarioTest : public ::testing::Test {
 protected:
  // Lays out a valid failed run, a healthy run in a nested folder, truncated JSON, a
  // byte-order-mark-prefixed file, a document without a run, and one valid file outside the
  // fixtures folder for the escape cases.
  void SetUp() override {
    write_whole_file(fixtures() / "failed.json",
                     R"({"run":{"status":"failed"},"steps":[{"step_type":"tool_call","display_name":"Weather API",
                         "status":"failed","error_message":"Request timed out"}]})");
    write_whole_file(fixtures() / "nested" / "healthy.json",
                     R"({"run":{"status":"completed"},"steps":[{"step_type":"tool_call","status":"completed"}]})");
    write_whole_file(fixtures() / "broken.json", R"({"run":)");
    write_whole_file(fixtures() / "bom.json", "\xEF\xBB\xBF{}");
    write_whole_file(fixtures() / "empty_run.json", R"({"steps":[]})");
    write_whole_file(dir_.path() / "outside.json", R"({"run":{},"steps":[]})");
  }
  std::filesystem::path fixtures() const { return dir_.path() / "fixtures"; }
  std::filesystem::path scenario_file() const { return dir_.path() / "s.expected.json"; }
  // Errors about the scenario itself carry scenario_file as their prefix, although no file is
  // written at that path.
  std::expected<ChecklistRow, std::string> evaluate(std::string_view scenario) {
    return evaluate_scenario(scenario_file(), json(scenario), fixtures());
  }

  TempDir dir_;
};

TEST_F(EvaluateScenarioTest, SingleAndCompareRows) {
  auto single = evaluate(R"({"name":"n","intent":{"primary_should_be":"Timeout"},"fixture":"failed.json",
      "checks":{"contains_any":{"primary.root_cause.label":["timeout"],"compare.root_cause.label":["x"]}}})");
  ASSERT_TRUE(single) << single.error();
  // compare.root_cause.label is read in single mode too, where it is empty. Its miss on a label
  // path turns the row into a mismatch despite the primary label matching "timeout".
  EXPECT_EQ(*single, (ChecklistRow{"n",
                                   "single",
                                   "Timeout",
                                   "Timeout or stalled execution",
                                   "",
                                   "mismatch",
                                   {"Missed expected keywords at `compare.root_cause.label`"}}));

  auto compare = evaluate(R"({"mode":"compare","primary_fixture":"failed.json","compare_fixture":"nested/healthy.json",
      "checks":{"contains_any":{"comparison.summary":["resolved"],"comparison.improvements":["removed issue"],
                                "comparison.primary_only_issues":["timeout"]}}})");
  ASSERT_TRUE(compare) << compare.error();
  // With no name or intent both fall back to "unknown". All three comparison checks pass, so the
  // row is a match.
  EXPECT_EQ(
      *compare,
      (ChecklistRow{"unknown", "compare", "unknown", "Timeout or stalled execution", "Healthy run", "match", {}}));

  // "Compare" is not compare mode: the row keeps the text and needs `fixture`.
  auto capital = evaluate(R"({"mode":"Compare","fixture":"nested/healthy.json"})");
  ASSERT_TRUE(capital) << capital.error();
  // Mode is compared exactly, so "Compare" runs as a single row, keeps its text, and has no usable
  // checks, giving needs_tuning.
  EXPECT_EQ(*capital, (ChecklistRow{"unknown", "Compare", "unknown", "Healthy run", "", "needs_tuning", {}}));
}

TEST_F(EvaluateScenarioTest, FailuresInTheirOrder) {
  struct Case {
    const char* scenario;
    std::string error;
  };
  // Order traced from the rows. First the fixture names are validated, before any file is read: a
  // non-string fixture counts as missing, and compare mode needs primary_fixture and then
  // compare_fixture. Next the primary file is read and parsed, so broken.json's parse error wins
  // over a missing compare file. A name that leaves the fixtures folder once ".." is resolved, or
  // an absolute name, is refused even when the file exists. A name naming a folder inside is
  // accepted and then fails to read.
  const Case cases[] = {
      {R"([])", scenario_file().string() + R"(: "missing fixture")"},
      {R"({"fixture":5})", scenario_file().string() + R"(: "missing fixture")"},
      {R"({"mode":"compare","fixture":"failed.json"})", scenario_file().string() + R"(: "missing primary_fixture")"},
      {R"({"mode":"compare","primary_fixture":"nope.json"})",
       scenario_file().string() + R"(: "missing compare_fixture")"},
      {R"({"fixture":"nope.json"})", (fixtures() / "nope.json").string() + ": No such file or directory"},
      {R"({"mode":"compare","primary_fixture":"broken.json","compare_fixture":"nope.json"})",
       (fixtures() / "broken.json").string() + ": EOF while parsing a value at line 1 column 7"},
      {R"({"mode":"compare","primary_fixture":"failed.json","compare_fixture":"broken.json"})",
       (fixtures() / "broken.json").string() + ": EOF while parsing a value at line 1 column 7"},
      // Both fixture files are read and parsed before either is loaded as a
      // run: the second file's read or parse failure comes before the first
      // file's malformed content.
      {R"({"mode":"compare","primary_fixture":"empty_run.json","compare_fixture":"nope.json"})",
       (fixtures() / "nope.json").string() + ": No such file or directory"},
      {R"({"mode":"compare","primary_fixture":"empty_run.json","compare_fixture":"broken.json"})",
       (fixtures() / "broken.json").string() + ": EOF while parsing a value at line 1 column 7"},
      {R"({"mode":"compare","primary_fixture":"empty_run.json","compare_fixture":"empty_run.json"})",
       (fixtures() / "empty_run.json").string() + R"(: "fixture.run missing")"},
      {R"({"mode":"compare","primary_fixture":"failed.json","compare_fixture":"empty_run.json"})",
       (fixtures() / "empty_run.json").string() + R"(: "fixture.run missing")"},
      {R"({"fixture":"bom.json"})", (fixtures() / "bom.json").string() + ": expected value at line 1 column 1"},
      {R"({"fixture":"nested/../../outside.json"})",
       scenario_file().string() +
           R"(: "fixture name must be a path inside the fixtures folder: nested/../../outside.json")"},
      {R"({"mode":"compare","primary_fixture":"nested/healthy.json","compare_fixture":"../outside.json"})",
       scenario_file().string() + R"(: "fixture name must be a path inside the fixtures folder: ../outside.json")"},
      {R"({"fixture":"/etc/hostname"})",
       scenario_file().string() + R"(: "fixture name must be a path inside the fixtures folder: /etc/hostname")"},
      {R"({"fixture":"nested"})", (fixtures() / "nested").string() + ": Is a directory"},
      {R"({"fixture":"empty_run.json"})", (fixtures() / "empty_run.json").string() + R"(: "fixture.run missing")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario);
    auto row = evaluate(c.scenario);
    ASSERT_FALSE(row);
    EXPECT_EQ(row.error(), c.error);
  }
}

}  // namespace
}  // namespace quorvel::kelvane
