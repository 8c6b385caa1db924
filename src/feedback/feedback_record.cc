/*
 * Reads and writes the feedback record through tables. Each RecordField row ties a JSON key to a
 * member and carries a flag that is true exactly for members that are not std::optional. A row
 * also has a reader for a parsed value and, for nested records, lists and the review, a second
 * reader that works on JSON text at a cursor. read_record takes a table for a parsed argument and
 * read_record_text takes the same table for a stored payload, so both entry points accept the same
 * keys. The write_json overloads emit those keys in the same order as the tables.
 */
#include "feedback/feedback_record.h"

#include "base/record_text_reader.h"

namespace quorvel {
namespace {

using Input = DiagnosisFeedbackInput;
using RunRef = FeedbackRunRef;
using Review = FeedbackReviewInput;
using User = FeedbackUserInput;

// Also names the expected type, as "struct FeedbackReviewInput", in the error when a review is a
// scalar other than null.
constexpr std::string_view kReviewKind = "FeedbackReviewInput";

constexpr RecordField<RunRef> kRunRefFields[] = {
    {"localRunId", false, [](const Json& v, RunRef& r) { return read_opt_text(v, r.local_run_id); }},
    {"compareRunId", false, [](const Json& v, RunRef& r) { return read_opt_text(v, r.compare_run_id); }},
};

constexpr RecordField<Review> kReviewFields[] = {
    {"text", true, [](const Json& v, Review& r) { return read_text(v, r.text); }},
    {"testimonialConsent", true, [](const Json& v, Review& r) { return read_bool(v, r.testimonial_consent); }},
    {"attribution", false, [](const Json& v, Review& r) { return read_opt_text(v, r.attribution); }},
    {"firstName", false, [](const Json& v, Review& r) { return read_opt_text(v, r.first_name); }},
};

// The review is the one optional record: null stands for absent.
ReadResult read_review_field(const Json& v, User& u) {
  // A null review clears any value set before; any other JSON must read as a whole
  // FeedbackReviewInput.
  if (v.is_null()) {
    u.review.reset();
    return {};
  }
  auto review = read_record<Review>(v, kReviewKind, kReviewFields);
  // On failure the error goes up and u.review keeps its earlier value, so a partly read review is
  // never stored.
  if (!review) return std::unexpected(review.error());
  u.review = std::move(*review);
  return {};
}

// Text-path twin of read_review_field. peek decides without consuming, so objects and arrays reach
// read_record_text with the cursor still before them.
ReadResult read_review_field_text(JsonCursor& c, User& u) {
  auto kind = c.peek();
  if (!kind) return std::unexpected(kind.error());
  // Scalars are read whole so that null can be told apart from values such as 5 or "yes", which
  // are refused.
  if (*kind == JsonCursor::Kind::kScalar) {
    auto value = c.read_value();
    if (!value) return std::unexpected(value.error());
    if (!value->is_null())
      return std::unexpected(c.at_last(invalid_type(*value, "struct " + std::string(kReviewKind))));
    u.review.reset();
    return {};
  }
  auto review = read_record_text<Review>(c, kReviewKind, kReviewFields);
  if (!review) return std::unexpected(review.error());
  u.review = std::move(*review);
  return {};
}

// The review row is the only row in this table with both readers; the other rows are scalar texts.
constexpr RecordField<User> kUserFields[] = {
    {"verdict", true, [](const Json& v, User& u) { return read_text(v, u.verdict); }},
    {"expectedLabel", false, [](const Json& v, User& u) { return read_opt_text(v, u.expected_label); }},
    {"note", false, [](const Json& v, User& u) { return read_opt_text(v, u.note); }},
    {"severityOfProblem", false, [](const Json& v, User& u) { return read_opt_text(v, u.severity_of_problem); }},
    {"review", false, read_review_field, read_review_field_text},
};

// Nested records and lists carry a cursor reader as well, so a stored payload reads them straight
// from the text. diagnosis, recommendation, runShape and stepSummary use the readers from
// feedback_snapshots.
constexpr RecordField<Input> kInputFields[] = {
    {"schemaVersion", true, [](const Json& v, Input& r) { return read_u32(v, r.schema_version); }},
    {"createdAt", true, [](const Json& v, Input& r) { return read_text(v, r.created_at); }},
    {"appVersion", true, [](const Json& v, Input& r) { return read_text(v, r.app_version); }},
    {"engineVersion", true, [](const Json& v, Input& r) { return read_text(v, r.engine_version); }},
    {"analysisMode", true, [](const Json& v, Input& r) { return read_text(v, r.analysis_mode); }},
    {"traceFormat", true, [](const Json& v, Input& r) { return read_text(v, r.trace_format); }},
    {"runRef", true,
     [](const Json& v, Input& r) {
       return assign_result(read_record<RunRef>(v, "FeedbackRunRef", kRunRefFields), r.run_ref);
     },
     [](JsonCursor& c, Input& r) {
       return assign_result(read_record_text<RunRef>(c, "FeedbackRunRef", kRunRefFields), r.run_ref);
     }},
    {"feedback", true,
     [](const Json& v, Input& r) {
       return assign_result(read_record<User>(v, "FeedbackUserInput", kUserFields), r.feedback);
     },
     [](JsonCursor& c, Input& r) {
       return assign_result(read_record_text<User>(c, "FeedbackUserInput", kUserFields), r.feedback);
     }},
    {"diagnosis", true, [](const Json& v, Input& r) { return assign_result(read_diagnosis_snapshot(v), r.diagnosis); },
     [](JsonCursor& c, Input& r) { return assign_result(read_diagnosis_snapshot(c), r.diagnosis); }},
    {"recommendation", true,
     [](const Json& v, Input& r) { return assign_result(read_recommendation_snapshot(v), r.recommendation); },
     [](JsonCursor& c, Input& r) { return assign_result(read_recommendation_snapshot(c), r.recommendation); }},
    {"runShape", true, [](const Json& v, Input& r) { return assign_result(read_run_shape(v), r.run_shape); },
     [](JsonCursor& c, Input& r) { return assign_result(read_run_shape(c), r.run_shape); }},
    {"stepSummary", true, [](const Json& v, Input& r) { return assign_result(read_step_summaries(v), r.step_summary); },
     [](JsonCursor& c, Input& r) { return assign_result(read_step_summaries(c), r.step_summary); }},
};

// Declared after the tables and used only by the two entry points below.
constexpr std::string_view kInputKind = "DiagnosisFeedbackInput";

}  // namespace

std::expected<Input, std::string> read_feedback_argument(const Json& value) {
  // Path for a command's payload argument that has already been parsed into a Json value.
  return read_record<Input>(value, kInputKind, kInputFields);
}

std::expected<Input, std::string> parse_feedback_payload(std::string_view text) {
  JsonCursor cursor(text);
  auto record = read_record_text<Input>(cursor, kInputKind, kInputFields);
  // An error inside the record is returned before the cursor is checked for trailing text. The
  // record itself is returned only once finish succeeds.
  if (!record) return record;
  if (auto r = cursor.finish(); !r) return std::unexpected(r.error());
  return record;
}

// Writes both ids in kRunRefFields order, so an empty reference still shows both keys.
void write_json(JsonWriter& w, const RunRef& run_ref) {
  w.begin_object();
  w.member("localRunId", run_ref.local_run_id);
  w.member("compareRunId", run_ref.compare_run_id);
  w.end_object();
}

void write_json(JsonWriter& w, const Review& review) {
  w.begin_object();
  w.member("text", review.text);
  w.member("testimonialConsent", review.testimonial_consent);
  w.member("attribution", review.attribution);
  w.member("firstName", review.first_name);
  w.end_object();
}

// The review is written as null when absent and otherwise through the FeedbackReviewInput
// overload, mirroring read_review_field.
void write_json(JsonWriter& w, const User& user) {
  w.begin_object();
  w.member("verdict", user.verdict);
  w.member("expectedLabel", user.expected_label);
  w.member("note", user.note);
  w.member("severityOfProblem", user.severity_of_problem);
  w.member("review", user.review);
  w.end_object();
}

// Keys follow kInputFields row for row, so the written text lists members in the same order as the
// table.
void write_json(JsonWriter& w, const Input& record) {
  w.begin_object();
  w.member("schemaVersion", record.schema_version);
  w.member("createdAt", record.created_at);
  w.member("appVersion", record.app_version);
  w.member("engineVersion", record.engine_version);
  w.member("analysisMode", record.analysis_mode);
  w.member("traceFormat", record.trace_format);
  w.member("runRef", record.run_ref);
  w.member("feedback", record.feedback);
  w.member("diagnosis", record.diagnosis);
  w.member("recommendation", record.recommendation);
  w.member("runShape", record.run_shape);
  w.member("stepSummary", record.step_summary);
  w.end_object();
}

}  // namespace quorvel
