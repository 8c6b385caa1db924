/*
 * Checks that JSON requests for analyzing one run or comparing two runs are read into typed
 * requests, and that diagnosis records are written back as JSON text with fixed key order. Each
 * table test parses its JSON with parse_json, passes the value to the matching reader, and then
 * checks either the fields that were read or the reader's error string word for word. The writer
 * test builds RootCause, Recommendation, RunDiagnosis and RunComparison values by hand and
 * compares the output of to_json_text with exact strings. This fixes key order, escaping, null
 * handling and the cases where whole sections collapse to null.
 */
#include "diagnosis/records.h"

#include <gtest/gtest.h>

#include "diagnosis/run_fixture.h"

namespace quorvel {
namespace {

// Parses and reads in one step. A parse failure is reported as a non-fatal test failure. Every
// table that calls this holds well-formed JSON, so the result callers inspect is the reader's own
// outcome.
std::expected<AnalyzeRunRequest, std::string> read_request(const char* json) {
  auto value = parse_json(json);
  EXPECT_TRUE(value) << value.error();
  return read_analyze_run_request(*value);
}

// An absent or null options member leaves options empty, while any object, even {}, makes it
// present. Inside it, a field that is absent or null stays empty, and only a given value fills it.
TEST(AnalyzeRunRequestTest, KeepsGivenOptionsApartFromAbsentOnes) {
  // has_options says whether options should hold a value. The three optionals are compared only in
  // that case, and they stay empty for fields the JSON omits or sets to null.
  struct Case {
    const char* json;
    bool has_options;
    std::optional<std::uint64_t> threshold;
    std::optional<bool> secondary;
    std::optional<bool> recommendations;
  };
  // The array form reads the run first and then options by position. The options array gives
  // threshold, include_secondary and include_recommendations in that order, so [1200,true,false]
  // sets all three. Unknown keys such as other and x are ignored, key order does not matter, a run
  // id may be a string, and the threshold accepts both 0 and the largest uint64 value.
  const Case cases[] = {
      {R"({"run":{"id":1,"steps":[]}})", false, {}, {}, {}},
      {R"({"run":{"id":1,"steps":[]},"options":null})", false, {}, {}, {}},
      {R"({"run":{"id":1,"steps":[]},"options":{}})", true, {}, {}, {}},
      {R"({"run":{"id":1,"steps":[]},"options":{"include_secondary":false,"other":1}})", true, {}, false, {}},
      {R"({"run":{"id":1,"steps":[]},"options":{"slow_threshold_ms":0,"include_recommendations":null}})",
       true,
       0,
       {},
       {}},
      {R"([{"id":1,"steps":[]},[1200,true,false]])", true, 1200, true, false},
      {R"({"options":{"slow_threshold_ms":18446744073709551615},"run":{"id":"r","steps":[]},"x":[]})",
       true,
       18446744073709551615ULL,
       {},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    auto request = read_request(c.json);
    ASSERT_TRUE(request) << request.error();
    // A fatal assert here keeps options from being dereferenced below when its presence differs
    // from the expectation.
    ASSERT_EQ(request->options.has_value(), c.has_options);
    if (!c.has_options) continue;
    EXPECT_EQ(request->options->slow_threshold_ms, c.threshold);
    EXPECT_EQ(request->options->include_secondary, c.secondary);
    EXPECT_EQ(request->options->include_recommendations, c.recommendations);
  }
}

// Errors come back as the reader's own message text, compared exactly. A negative threshold is an
// invalid value. A float is an invalid type, even 1e3, which is printed as 1000.0. A request that
// is neither an object nor an array names the struct that was expected.
TEST(AnalyzeRunRequestTest, ReportsTheReadersMessage) {
  struct Case {
    const char* json;
    const char* error;
  };
  // The array form needs exactly two elements: one element reports the expected length, and three
  // report that there are too many. A null options member does not make run optional, and a run
  // without id fails inside the nested struct.
  const Case cases[] = {
      {R"({"run":{"id":1,"steps":[]},"options":{"slow_threshold_ms":-1}})",
       "invalid value: integer `-1`, expected u64"},
      {R"({"run":{"id":1,"steps":[]},"options":{"slow_threshold_ms":2.5}})",
       "invalid type: floating point `2.5`, expected u64"},
      {R"({"run":{"id":1,"steps":[]},"options":{"slow_threshold_ms":1e3}})",
       "invalid type: floating point `1000.0`, expected u64"},
      {R"({"run":{"id":1,"steps":[]},"options":{"include_secondary":"yes"}})",
       "invalid type: string \"yes\", expected a boolean"},
      {R"({"run":{"id":1,"steps":[]},"options":"fast"})",
       "invalid type: string \"fast\", expected struct AnalyzeRunOptions"},
      {R"({"options":null})", "missing field `run`"},
      {R"({"run":{"steps":[]}})", "missing field `id`"},
      {R"("run")", "invalid type: string \"run\", expected struct AnalyzeRunRequest"},
      {R"([{"id":1,"steps":[]}])", "invalid length 1, expected struct AnalyzeRunRequest with 2 elements"},
      {R"([{"id":1,"steps":[]},null,3])", "invalid length 3, expected fewer elements in array"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    auto request = read_request(c.json);
    ASSERT_FALSE(request);
    EXPECT_EQ(request.error(), c.error);
  }
}

// A compare request needs both run_a and run_b. Its options member is not checked, so a negative
// threshold that fails an analyze request is accepted here.
TEST(AnalyzeCompareRequestTest, NeedsBothRunsAndIgnoresOptions) {
  struct Case {
    const char* json;
    const char* error;  // nullptr: accepted
  };
  const Case cases[] = {
      {R"({"run_a":{"id":1,"steps":[]},"run_b":{"id":2,"steps":[]},"options":{"slow_threshold_ms":-1}})", nullptr},
      {R"({"run_a":{"id":1,"steps":[]}})", "missing field `run_b`"},
      {R"({"run_b":{"id":1,"steps":[]}})", "missing field `run_a`"},
      {R"(7)", "invalid type: integer `7`, expected struct AnalyzeCompareRequest"},
      {R"([{"id":1,"steps":[]}])", "invalid length 1, expected struct AnalyzeCompareRequest with 2 elements"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    // The parse result is dereferenced directly because every JSON text in this table is
    // well-formed.
    auto request = read_analyze_compare_request(*parse_json(c.json));
    if (c.error == nullptr) {
      ASSERT_TRUE(request) << request.error();
      // Checking run_b's id against Json(2) shows that the second run went into run_b and not into
      // run_a.
      EXPECT_EQ(request->run_b.id, Json(2));
    } else {
      ASSERT_FALSE(request);
      EXPECT_EQ(request.error(), c.error);
    }
  }
}

// Fixes the key order and naming of every writer. Absent optionals become null, empty lists become
// [], quotes inside strings are escaped, and negative step indexes are written as given. RootCause
// and Recommendation use camelCase keys, while RunComparison and its diagnosis use snake_case.
TEST(EngineWritersTest, WriteEveryKeyInOrderWithNullsForAbsentValues) {
  // bare sets only the label, so its output shows the null or empty form of every other RootCause
  // field.
  RootCause bare;
  bare.label = "Bare";
  RootCause full;
  full.label = "Full \"one\"";
  full.phase = "Tool";
  full.confidence = "high";
  full.explanation = "Why.";
  full.failed_step_index = -4;
  full.failed_step_label = "fetch";
  full.signals = {"a", "b"};
  Recommendation advice;
  advice.title = "Suggested fix";
  advice.severity = "high";
  advice.recommended_actions = {"Act."};
  advice.suggested_test_config = {"compare_latency_threshold_ms=1000"};
  advice.secondary_issue_notes = {"Latency concentration"};

  // With only outcome set, primary and recommendation are written as null and secondary as an
  // empty array.
  RunDiagnosis empty;
  empty.outcome = "unknown";
  EXPECT_EQ(to_json_text(empty), R"({"outcome":"unknown","primary":null,"secondary":[],"recommendation":null})");

  // The aggregate order is outcome, primary, secondary, recommendation. The two identical bare
  // entries both appear in the output, so the writer keeps duplicates.
  EXPECT_EQ(to_json_text(RunDiagnosis{"failed", full, {bare, bare}, advice}),
            R"({"outcome":"failed","primary":{"label":"Full \"one\"","phase":"Tool","confidence":"high",)"
            R"("explanation":"Why.","failedStepIndex":-4,"failedStepLabel":"fetch","signals":["a","b"]},)"
            R"("secondary":[{"label":"Bare","phase":null,"confidence":null,"explanation":null,)"
            R"("failedStepIndex":null,"failedStepLabel":null,"signals":[]},{"label":"Bare","phase":null,)"
            R"("confidence":null,"explanation":null,"failedStepIndex":null,"failedStepLabel":null,"signals":[]}],)"
            R"("recommendation":{"title":"Suggested fix","severity":"high","summary":null,)"
            R"("recommendedActions":["Act."],"instrumentationTips":[],"guardrails":[],"estimatedImpact":[],)"
            R"("suggestedTestConfig":["compare_latency_threshold_ms=1000"],)"
            R"("secondaryIssueNotes":["Latency concentration"]}})");

  // The divergence label is not kNoDivergenceLabel, so all four top-level keys are written. The
  // recommendation has no title, yet it is still written as an object with null title and
  // severity.
  RunComparison comparison;
  comparison.primary_difference = {"Execution path divergence", -1, "Split."};
  comparison.diagnosis.primary_root_cause = bare;
  comparison.diagnosis.divergence_label = "Execution path divergence";
  comparison.diagnosis.divergence_phase = "Tool";
  comparison.diagnosis.confidence = "high";
  comparison.diagnosis.explanation = "Split.";
  comparison.diagnosis.signals = {"Primary type: tool"};
  comparison.diagnosis.divergence_step_index = -1;
  comparison.diagnosis.compared_step_label = "search";
  // A negative delta is written as a plain negative integer.
  comparison.performance_delta_ms = -600;
  EXPECT_EQ(to_json_text(comparison),
            R"({"primary_difference":{"label":"Execution path divergence","divergence_step":-1,)"
            R"("explanation":"Split."},"diagnosis":{"primary_root_cause":{"label":"Bare","phase":null,)"
            R"("confidence":null,"explanation":null,"failedStepIndex":null,"failedStepLabel":null,"signals":[]},)"
            R"("compared_root_cause":null,"divergence_label":"Execution path divergence","divergence_phase":"Tool",)"
            R"("confidence":"high","explanation":"Split.","signals":["Primary type: tool"],)"
            R"("divergence_step_index":-1,"primary_step_label":null,"compared_step_label":"search"},)"
            R"("performance_delta_ms":-600,"recommendation":{"title":null,"severity":null,"summary":null,)"
            R"("recommendedActions":[],"instrumentationTips":[],"guardrails":[],"estimatedImpact":[],)"
            R"("suggestedTestConfig":[],"secondaryIssueNotes":[]}})");

  // A comparison that finds no divergence keeps only its delta.
  comparison.primary_difference = {std::string(kNoDivergenceLabel), std::nullopt, "Aligned."};
  // Both the difference label and the diagnosis label now carry kNoDivergenceLabel. The
  // recommendation title set next is still dropped, so this rule overrides content that was given.
  comparison.diagnosis.divergence_label = kNoDivergenceLabel;
  comparison.recommendation.title = "Compare-mode suggested fix";
  comparison.performance_delta_ms = 250;
  EXPECT_EQ(to_json_text(comparison),
            R"({"primary_difference":null,"diagnosis":null,"performance_delta_ms":250,"recommendation":null})");
}

}  // namespace
}  // namespace quorvel
