/*
 * Checks the small step helpers that diagnosis builds on: step labels, phase classification,
 * lower-cased JSON text, the joined search text, the anchor of the first failed step, and the
 * builder for secondary issues. Each table passes JSON steps or runs through step_from or run_from
 * and compares the helper's result exactly.
 */
#include "diagnosis/step_helpers.h"

#include <gtest/gtest.h>

#include "diagnosis/run_fixture.h"
#include "diagnosis/signals.h"

namespace quorvel {
namespace {

using testing::run_from;
using testing::step_from;

// An empty display name still wins over step_type, and neither value is trimmed. Only when both
// are absent or null does the label become Step.
TEST(StepHelpersTest, LabelPrefersDisplayNameThenTypeThenStep) {
  struct Case {
    const char* step;
    const char* label;
  };
  const Case cases[] = {
      {R"({"display_name":"","step_type":"tool"})", ""},
      {R"({"display_name":"  Fetch  ","step_type":"tool"})", "  Fetch  "},
      {R"({"step_type":" Search "})", " Search "},
      {R"({"step_type":null,"summary":"x"})", "Step"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    EXPECT_EQ(step_label(step_from(c.step)), c.label);
  }
}

// Keyword groups are tried in a fixed order, so a type that matches two groups takes the earlier
// one: search_tool is Retrieve and tool_output is Tool. Matching ignores case and surrounding
// whitespace, including a trailing UTF-8 no-break space. rapid, which contains api, maps to Tool.
// Absent and empty types are Other.
TEST(StepHelpersTest, PhaseComesFromTheFirstMatchingKeywordGroup) {
  struct Case {
    std::optional<std::string> type;
    std::string_view phase;
  };
  const Case cases[] = {
      {" Web_Search\xc2\xa0", "Retrieve"},
      {"API", "Tool"},
      {"plan_execute", "Reason"},
      {"finalize", "Output"},
      {"parse", "Other"},
      {std::nullopt, "Other"},
      {"", "Other"},
      {"search_tool", "Retrieve"},
      {"tool_output", "Tool"},
      {"rapid", "Tool"},
      {"Validator", "Reason"},
      {"compose", "Output"},
      {"model_call", "Reason"},
      {"browse", "Retrieve"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type.value_or("(absent)"));
    EXPECT_EQ(step_phase(c.type), c.phase);
  }
}

TEST(StepHelpersTest, ValueLowerTextIsTheLowerCasedCompactJson) {
  struct Case {
    const char* json;  // nullptr: absent
    const char* text;
  };
  const Case cases[] = {
      {nullptr, ""},
      {"5", "5"},
      {"true", "true"},
      {"1.50", "1.5"},
      {R"("Done.")", R"("done.")"},
      {R"("A\nB")", R"("a\nb")"},
      {R"({"b":1,"A":"X Y"})", R"({"a":"x y","b":1})"},
      {R"([null, "\u00C9"])", "[null,\"\xc3\xa9\"]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json ? c.json : "(absent)");
    std::optional<Json> value;
    if (c.json) value = *parse_json(c.json);
    EXPECT_EQ(value_lower_text(value), c.text);
  }
}

// Summary, error message, raw input, raw output and metadata are joined with single spaces. An
// absent part leaves an empty slot, which gives the double space in the second case. Only the
// outer ends are trimmed. Step type and status are never part of the text.
TEST(StepHelpersTest, SearchTextJoinsFivePartsAndTrimsTheEnds) {
  struct Case {
    const char* step;
    const char* text;
  };
  const Case cases[] = {
      {R"({"error_message":"  Timeout  "})", "timeout"},
      {R"({"summary":"Looked Up","raw_input":{"Q":"Who"}})", R"(looked up  {"q":"who"})"},
      {R"({"summary":" A ","error_message":" B ","raw_input":1,"raw_output":"Out","metadata":{"k":false}})",
       R"(a b 1 "out" {"k":false})"},
      {R"({"metadata":{"content_filter":false},"step_type":"Ignored","status":"FAILED"})",
       R"({"content_filter":false})"},
      {R"({})", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    EXPECT_EQ(step_search_text(step_from(c.step)), c.text);
  }
}

// The anchor holds the stored step_type, or Unknown when there is none, then the label and the raw
// step_index. Nothing is trimmed, and a status of failure gives no anchor.
TEST(StepHelpersTest, AnchorIsTheFirstFailedStepAsStored) {
  struct Case {
    const char* run;
    std::optional<StepAnchor> anchor;
  };
  const Case cases[] = {
      {R"({"id":1,"steps":[{"status":"ok"},{"status":"failed"}]})", StepAnchor{"Unknown", "Step", std::nullopt}},
      {R"({"id":1,"steps":[{"status":"error","step_type":" Tool ","step_index":-3},{"status":"failed"}]})",
       StepAnchor{" Tool ", " Tool ", -3}},
      {R"({"id":1,"steps":[{"status":"error","step_type":"tool","display_name":"Fetch","step_index":2}]})",
       StepAnchor{"tool", "Fetch", 2}},
      {R"({"id":1,"steps":[{"status":"failure"}]})", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.run);
    NativeRun run = run_from(c.run);
    EXPECT_EQ(step_anchor(extract_signals(run, 2500)), c.anchor);
  }

  // A position outside the run's steps has no anchor.
  NativeRun run = run_from(R"({"id":1,"steps":[{"status":"failed"}]})");
  DiagnosisSignals signals = extract_signals(run, 2500);
  // Moving the position past the end shows that step_anchor returns nullopt instead of reading
  // outside the steps.
  signals.first_failed_step = 1;
  EXPECT_EQ(step_anchor(signals), std::nullopt);
}

// new_secondary_issue does not dedupe, sort or trim anything. Duplicate signals, an empty step
// label and a negative index all reach the output unchanged.
TEST(StepHelpersTest, SecondaryIssueKeepsEveryFieldAsGiven) {
  RootCause issue =
      new_secondary_issue("Latency concentration", std::nullopt, "medium", "Slow.", -1, "", {"b", "a", "b"});
  EXPECT_EQ(testing::root_cause_json(issue),
            R"({"label":"Latency concentration","phase":null,"confidence":"medium","explanation":"Slow.",)"
            R"("failedStepIndex":-1,"failedStepLabel":"","signals":["b","a","b"]})");
}

}  // namespace
}  // namespace quorvel
