/*
 * Checks validate_feedback against copies of sample_feedback that change a few fields per case,
 * comparing the first error it reports, or "ok" when it passes. The cases cover each text field's
 * byte limit, the counts of the label lists and step summary, the review's consent and attribution
 * rules, the fixed order in which rules are tried, the size of the whole record as written by
 * to_json_text, and which characters count as blank. Validation reports only the first broken
 * rule, so each case keeps every other field valid or relies on that order.
 */
#include "feedback/feedback_validation.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "feedback/feedback_fixture.h"

namespace quorvel {
namespace {

using testing::sample_feedback;
using Input = DiagnosisFeedbackInput;

// Folds the result into one string, the error text on failure and "ok" on success, so every
// expectation is a single string comparison.
std::string error_of(const Input& record) {
  auto r = validate_feedback(record);
  return r ? std::string("ok") : r.error();
}

// Builds n copies of c; tests pass a field's limit for the at-limit value and limit + 1 for the
// first failing one.
std::string bytes(std::size_t n, char c = 'a') { return std::string(n, c); }

// Builds count entries of size bytes each; labels(16, 200) fills a list to both its entry and
// per-entry limits, while labels(17, 1) breaks only the count.
std::vector<std::string> labels(std::size_t count, std::size_t size) {
  return std::vector<std::string>(count, bytes(size, 'l'));
}

// Fields not matched against a fixed set of values pass with empty or unknown text. The schema
// version passes at 4294967295, so no upper bound applies up to that value.
TEST(FeedbackValidationTest, TheSampleAndUnjudgedValuesPass) {
  Input record = sample_feedback();
  EXPECT_EQ(error_of(record), "ok");
  record.feedback.verdict = "";
  record.analysis_mode = "sideways";
  record.trace_format = "";
  record.feedback.expected_label = "";
  record.feedback.severity_of_problem = "";
  record.schema_version = 4294967295u;
  record.diagnosis.secondary_labels = {"", ""};
  EXPECT_EQ(error_of(record), "ok");
  record.feedback.review.reset();  // no review: none of its rules apply
  record.feedback.verdict = "incorrect";
  EXPECT_EQ(error_of(record), "ok");
}

TEST(FeedbackValidationTest, EveryTextPassesAtItsLimitAndFailsOneByteOver) {
  struct Case {
    const char* label;
    std::size_t limit;
    std::function<void(Input&, std::string)> set;
    const char* at_limit = "ok";  // no attribution of 32 bytes is a valid one
  };
  // Each row gives the label that the field's errors begin with, its byte limit, and a setter that
  // writes the text into a copy of the record. The over-limit message is that label followed by a
  // fixed suffix.
  const Case cases[] = {
      {"Feedback created_at", 64, [](Input& r, std::string t) { r.created_at = t; }},
      {"Feedback app version", 64, [](Input& r, std::string t) { r.app_version = t; }},
      {"Feedback engine version", 128, [](Input& r, std::string t) { r.engine_version = t; }},
      {"Feedback analysis mode", 32, [](Input& r, std::string t) { r.analysis_mode = t; }},
      {"Feedback trace format", 64, [](Input& r, std::string t) { r.trace_format = t; }},
      {"Feedback local run id", 128, [](Input& r, std::string t) { r.run_ref.local_run_id = t; }},
      {"Feedback compare run id", 128, [](Input& r, std::string t) { r.run_ref.compare_run_id = t; }},
      {"Feedback verdict", 32, [](Input& r, std::string t) { r.feedback.verdict = t; }},
      {"Feedback expected label", 200, [](Input& r, std::string t) { r.feedback.expected_label = t; }},
      {"Feedback note", 2048, [](Input& r, std::string t) { r.feedback.note = t; }},
      {"Feedback severity of problem", 32, [](Input& r, std::string t) { r.feedback.severity_of_problem = t; }},
      {"Feedback review text", 2048, [](Input& r, std::string t) { r.feedback.review->text = t; }},
      {"Feedback review attribution", 32,
       [](Input& r, std::string t) {
         // Consent is cleared so that the at-limit value is refused by the consent rule, not by
         // the attribution check. The 33-byte value still reports its size, because every size
         // check runs before the review rules.
         r.feedback.review->testimonial_consent = false;
         r.feedback.review->first_name.reset();
         r.feedback.review->attribution = t;
       },
       "Feedback review attribution requires testimonial consent"},
      {"Feedback review first name", 80, [](Input& r, std::string t) { r.feedback.review->first_name = t; }},
      {"Feedback diagnosis outcome", 32, [](Input& r, std::string t) { r.diagnosis.outcome = t; }},
      {"Feedback primary label", 200, [](Input& r, std::string t) { r.diagnosis.primary_label = t; }},
      {"Feedback primary phase", 64, [](Input& r, std::string t) { r.diagnosis.primary_phase = t; }},
      {"Feedback primary confidence", 32, [](Input& r, std::string t) { r.diagnosis.primary_confidence = t; }},
      {"Feedback recommendation severity", 32, [](Input& r, std::string t) { r.recommendation.severity = t; }},
      {"Feedback step type", 64, [](Input& r, std::string t) { r.step_summary[1].step_type = t; }},
      {"Feedback step status", 32, [](Input& r, std::string t) { r.step_summary[1].status = t; }},
  };
  // Each case starts from a fresh sample for both the at-limit and the over-limit record, so no
  // earlier case's field is still set.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Input at_limit = sample_feedback();
    c.set(at_limit, bytes(c.limit));
    EXPECT_EQ(error_of(at_limit), c.at_limit);
    Input over = sample_feedback();
    c.set(over, bytes(c.limit + 1));
    EXPECT_EQ(error_of(over), std::string(c.label) + " exceeds the allowed size limit");
  }

  // Bytes, not characters: 700 three-byte characters are 2,100 bytes.
  Input wide = sample_feedback();
  std::string euros;
  // The result is 52 bytes over the note's 2,048-byte limit from the table, though only 700
  // characters long.
  for (int i = 0; i < 700; ++i) euros += "\xE2\x82\xAC";
  wide.feedback.note = euros;
  EXPECT_EQ(error_of(wide), "Feedback note exceeds the allowed size limit");
}

// Each label list holds at most 16 entries of at most 200 bytes, and the step summary at most 32
// steps. A list's count is tested before its entries.
TEST(FeedbackValidationTest, LabelListsAndStepSummariesAtTheirLimits) {
  struct Case {
    const char* label;
    // Returns a reference to the list so the same case can both replace the whole list and edit a
    // single entry.
    std::function<std::vector<std::string>&(Input&)> list;
  };
  const Case cases[] = {
      {"Feedback secondary labels", [](Input& r) -> auto& { return r.diagnosis.secondary_labels; }},
      {"Feedback action labels", [](Input& r) -> auto& { return r.recommendation.action_labels; }},
      {"Feedback instrumentation labels", [](Input& r) -> auto& { return r.recommendation.instrumentation_labels; }},
      {"Feedback guardrail labels", [](Input& r) -> auto& { return r.recommendation.guardrail_labels; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Input record = sample_feedback();
    c.list(record) = labels(16, 200);
    EXPECT_EQ(error_of(record), "ok");
    // Entry 8 of 16 at 201 bytes is refused with the list's value message, not a field size
    // message.
    c.list(record)[8] = bytes(201);
    EXPECT_EQ(error_of(record), std::string(c.label) + " contains a value that exceeds the allowed size limit");
    c.list(record) = labels(17, 1);
    c.list(record)[3] = bytes(300);  // the count is checked before any entry
    EXPECT_EQ(error_of(record), std::string(c.label) + " contains too many entries");
  }

  Input record = sample_feedback();
  // 33 default steps are one over the step limit. Cutting back to 32 passes, so default steps
  // carry no failing field.
  record.step_summary.assign(33, FeedbackStepSummary{});
  EXPECT_EQ(error_of(record), "Feedback step summary contains too many entries");
  record.step_summary.resize(32);
  EXPECT_EQ(error_of(record), "ok");
  // Step 4's status and step 5's type are both too long, and status is reported first.
  // RulesApplyInTheirOrder shows type checked before status across all steps, so each step's
  // fields are checked before the next step's.
  record.step_summary[4].status = bytes(33);
  record.step_summary[5].step_type = bytes(65);
  EXPECT_EQ(error_of(record), "Feedback step status exceeds the allowed size limit");
  // Resetting the optional status removes it, so the next failure is step 5's type.
  record.step_summary[4].status.reset();
  EXPECT_EQ(error_of(record), "Feedback step type exceeds the allowed size limit");
}

// With consent, the attribution must be exactly "first_name" or "anonymous", and the match is
// case- and space-sensitive. "first_name" needs a non-blank first name, which may carry
// surrounding spaces. "anonymous" allows no first name at all, not even an empty one. Without
// consent, any attribution or first name, even empty, is refused. Blank text is refused either
// way.
TEST(FeedbackValidationTest, ReviewRules) {
  struct Case {
    const char* text;
    bool consent;
    std::optional<std::string> attribution;
    std::optional<std::string> first_name;
    const char* result;
  };
  // Stands for an absent attribution or first name, which the rules below treat differently from
  // an empty string.
  const std::optional<std::string> none;
  const Case cases[] = {
      {"Great", true, "first_name", "Ada", "ok"},
      {"Great", true, "first_name", " Ada ", "ok"},
      {"Great", true, "anonymous", none, "ok"},
      {"Great", false, none, none, "ok"},
      {" \t\r\n", false, none, none, "Feedback review text is required when review is present"},
      {"\xE3\x80\x80", false, none, none, "Feedback review text is required when review is present"},
      {"", true, "anonymous", none, "Feedback review text is required when review is present"},
      {"Great", true, "first_name", none, "First-name testimonial attribution requires first name"},
      {"Great", true, "first_name", "", "First-name testimonial attribution requires first name"},
      {"Great", true, "first_name", "  \xC2\xA0", "First-name testimonial attribution requires first name"},
      {"Great", true, "anonymous", "", "Anonymous feedback review cannot include first name"},
      {"Great", true, "anonymous", "Ada", "Anonymous feedback review cannot include first name"},
      {"Great", true, "First_name", "Ada", "Feedback review testimonial attribution is invalid"},
      {"Great", true, "anonymous ", none, "Feedback review testimonial attribution is invalid"},
      {"Great", true, none, none, "Feedback review testimonial attribution is invalid"},
      {"Great", true, "", none, "Feedback review testimonial attribution is invalid"},
      {"Great", false, none, "", "Feedback review attribution requires testimonial consent"},
      {"Great", false, "", none, "Feedback review attribution requires testimonial consent"},
      {"Great", false, "anonymous", none, "Feedback review attribution requires testimonial consent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + "|" + c.attribution.value_or("-") + "|" + c.first_name.value_or("-"));
    Input record = sample_feedback();
    // Replaces the sample's review as a whole, in member order text, consent, attribution, first
    // name, so no field of the sample review carries into a case.
    record.feedback.review = FeedbackReviewInput{c.text, c.consent, c.attribution, c.first_name};
    EXPECT_EQ(error_of(record), c.result);
  }

  // Sizes come before blankness: 2,049 spaces are too long, a blank text
  // with a 40-byte attribution reports the attribution.
  Input record = sample_feedback();
  record.feedback.review->text = bytes(2049, ' ');
  EXPECT_EQ(error_of(record), "Feedback review text exceeds the allowed size limit");
  record.feedback.review->text = " ";
  record.feedback.review->attribution = bytes(40);
  EXPECT_EQ(error_of(record), "Feedback review attribution exceeds the allowed size limit");
}

TEST(FeedbackValidationTest, RulesApplyInTheirOrder) {
  // Every rule broken at once; mending the reported fault reveals the next.
  Input r = sample_feedback();
  r.schema_version = 0;
  r.created_at = bytes(65);
  r.app_version = bytes(65);
  r.engine_version = bytes(129);
  r.analysis_mode = bytes(33);
  r.trace_format = bytes(65);
  r.run_ref.local_run_id = bytes(129);
  r.run_ref.compare_run_id = bytes(129);
  r.feedback.verdict = bytes(33);
  r.feedback.expected_label = bytes(201);
  r.feedback.note = bytes(2049);
  r.feedback.severity_of_problem = bytes(33);
  // Review fields in member order: 2,049 spaces, consent on, a 33-byte attribution and an 81-byte
  // first name, each one byte over its limit.
  r.feedback.review = FeedbackReviewInput{bytes(2049, ' '), true, bytes(33), bytes(81)};
  r.diagnosis.outcome = bytes(33);
  r.diagnosis.primary_label = bytes(201);
  r.diagnosis.primary_phase = bytes(65);
  r.diagnosis.primary_confidence = bytes(33);
  r.diagnosis.secondary_labels = labels(17, 1);
  r.recommendation.severity = bytes(33);
  r.recommendation.action_labels = labels(17, 1);
  // A single 201-byte entry, so this list breaks the per-entry limit while the other three lists
  // break the count.
  r.recommendation.instrumentation_labels = labels(1, 201);
  r.recommendation.guardrail_labels = labels(17, 1);
  // All 33 steps share a 65-byte type and a 33-byte status, so mending a step field means clearing
  // it on every step.
  r.step_summary.assign(33, FeedbackStepSummary{0, bytes(65), bytes(33), std::nullopt});

  // A reference into the engaged review so the mend lambdas edit it in place; no step resets the
  // review itself.
  auto& review = *r.feedback.review;
  // Pairs each expected message with the edit that clears it, in the order the validator tries its
  // rules. The review mends keep the next rule reachable. " \t" fits but is blank. "First_name"
  // fits but is invalid. "first_name" with the blank name " " then needs a name. "anonymous"
  // refuses that name. Clearing consent hits the consent rule, and resetting both fields lets the
  // review pass.
  const std::pair<const char*, std::function<void()>> steps[] = {
      {"Feedback schema version must be positive", [&] { r.schema_version = 2; }},
      {"Feedback created_at exceeds the allowed size limit", [&] { r.created_at = "t"; }},
      {"Feedback app version exceeds the allowed size limit", [&] { r.app_version = "1"; }},
      {"Feedback engine version exceeds the allowed size limit", [&] { r.engine_version = "e"; }},
      {"Feedback analysis mode exceeds the allowed size limit", [&] { r.analysis_mode = "single"; }},
      {"Feedback trace format exceeds the allowed size limit", [&] { r.trace_format = "native"; }},
      {"Feedback local run id exceeds the allowed size limit", [&] { r.run_ref.local_run_id = "1"; }},
      {"Feedback compare run id exceeds the allowed size limit", [&] { r.run_ref.compare_run_id.reset(); }},
      {"Feedback verdict exceeds the allowed size limit", [&] { r.feedback.verdict = "correct"; }},
      {"Feedback expected label exceeds the allowed size limit", [&] { r.feedback.expected_label.reset(); }},
      {"Feedback note exceeds the allowed size limit", [&] { r.feedback.note = ""; }},
      {"Feedback severity of problem exceeds the allowed size limit", [&] { r.feedback.severity_of_problem = "low"; }},
      {"Feedback review text exceeds the allowed size limit", [&] { review.text = " \t"; }},
      {"Feedback review attribution exceeds the allowed size limit", [&] { review.attribution = "First_name"; }},
      {"Feedback review first name exceeds the allowed size limit", [&] { review.first_name = " "; }},
      {"Feedback review text is required when review is present", [&] { review.text = "Fine"; }},
      {"Feedback review testimonial attribution is invalid", [&] { review.attribution = "first_name"; }},
      {"First-name testimonial attribution requires first name", [&] { review.attribution = "anonymous"; }},
      {"Anonymous feedback review cannot include first name", [&] { review.testimonial_consent = false; }},
      {"Feedback review attribution requires testimonial consent",
       [&] {
         // Without consent, either an attribution or a first name triggers the consent rule, so
         // both are reset.
         review.attribution.reset();
         review.first_name.reset();
       }},
      {"Feedback diagnosis outcome exceeds the allowed size limit", [&] { r.diagnosis.outcome = "failed"; }},
      {"Feedback primary label exceeds the allowed size limit", [&] { r.diagnosis.primary_label.reset(); }},
      {"Feedback primary phase exceeds the allowed size limit", [&] { r.diagnosis.primary_phase.reset(); }},
      {"Feedback primary confidence exceeds the allowed size limit", [&] { r.diagnosis.primary_confidence.reset(); }},
      {"Feedback secondary labels contains too many entries", [&] { r.diagnosis.secondary_labels = {}; }},
      {"Feedback recommendation severity exceeds the allowed size limit", [&] { r.recommendation.severity = ""; }},
      {"Feedback action labels contains too many entries", [&] { r.recommendation.action_labels = {}; }},
      {"Feedback instrumentation labels contains a value that exceeds the allowed size limit",
       [&] { r.recommendation.instrumentation_labels = {}; }},
      {"Feedback guardrail labels contains too many entries", [&] { r.recommendation.guardrail_labels = {}; }},
      {"Feedback step summary contains too many entries", [&] { r.step_summary.resize(32); }},
      {"Feedback step type exceeds the allowed size limit",
       [&] {
         for (auto& step : r.step_summary) step.step_type.reset();
       }},
      {"Feedback step status exceeds the allowed size limit",
       [&] {
         for (auto& step : r.step_summary) step.status.reset();
       }},
  };
  for (const auto& [message, mend] : steps) {
    EXPECT_EQ(error_of(r), message);
    mend();
  }
  // After the last mend the record passes, so the list covers every rule the setup broke.
  EXPECT_EQ(error_of(r), "ok");
}

TEST(FeedbackValidationTest, WholePayloadPassesAt65536BytesAndFailsAt65537) {
  // Control characters are written as six-byte escapes, so full label lists
  // can outgrow the payload limit while every field rule passes.
  Input r = sample_feedback();
  // The note is emptied so it can later pad the record to the exact limit, one byte per ASCII
  // letter.
  r.feedback.note = "";
  // 200 bytes fits the per-entry limit. Written as six-byte escapes, each entry takes 1,200 bytes
  // plus 2 quotes and 1 comma, which is the 1203 below.
  const std::string control(200, '\x01');
  std::vector<std::string>* lists[] = {&r.diagnosis.secondary_labels, &r.recommendation.action_labels,
                                       &r.recommendation.instrumentation_labels, &r.recommendation.guardrail_labels};
  for (auto* list : lists) list->clear();
  for (auto* list : lists) {
    // Adds an entry only while a list holds fewer than 16 and one more entry still leaves the
    // written record within kMaxFeedbackPayloadBytes, so filling stops short of the limit.
    while (list->size() < 16 && to_json_text(r).size() + 1203 <= kMaxFeedbackPayloadBytes) {
      list->push_back(control);
    }
  }
  const std::size_t size = to_json_text(r).size();
  ASSERT_LE(size, kMaxFeedbackPayloadBytes);
  // The remaining gap must fit within the note's 2,048-byte limit, or padding would trip the
  // note's own size check first.
  ASSERT_GE(size + 2048, kMaxFeedbackPayloadBytes);
  // An ASCII note exactly as long as the gap brings the written record to the limit, since each
  // letter adds one byte.
  r.feedback.note = bytes(kMaxFeedbackPayloadBytes - size);
  ASSERT_EQ(to_json_text(r).size(), kMaxFeedbackPayloadBytes);
  EXPECT_EQ(error_of(r), "ok");
  *r.feedback.note += "a";
  // One more letter takes the written record one byte past kMaxFeedbackPayloadBytes.
  EXPECT_EQ(error_of(r), "Feedback payload exceeds the allowed size limit");
}

// Review text and first name share one blankness rule. Each case is applied to both on a fresh
// sample, expecting the matching rule's message when blank and a pass otherwise.
TEST(FeedbackValidationTest, BlankMeansOnlyUnicodeWhiteSpace) {
  struct Case {
    const char* text;
    bool blank;
  };
  // Empty text counts as blank, and so does text made only of the listed white space. The last
  // entries show that other invisible or mixed text is not blank.
  const Case cases[] = {
      {"", true},
      {" \t\n\v\f\r", true},
      {"\xC2\x85\xC2\xA0\xE1\x9A\x80\xE2\x80\x80\xE2\x80\x8A\xE2\x80\xA8\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\x9F"
       "\xE3\x80\x80",
       true},
      {"\xE2\x80\x8B", false},  // zero width space is not white space
      {"\xE1\xA0\x8E", false},  // nor the Mongolian vowel separator
      {" a ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Input record = sample_feedback();
    record.feedback.review->text = c.text;
    EXPECT_EQ(error_of(record), c.blank ? "Feedback review text is required when review is present" : "ok");
    record = sample_feedback();
    record.feedback.review->first_name = c.text;
    // The first-name message shows that the sample's attribution is "first_name", which is what
    // makes a blank name fail.
    EXPECT_EQ(error_of(record), c.blank ? "First-name testimonial attribution requires first name" : "ok");
  }
}

}  // namespace
}  // namespace quorvel
