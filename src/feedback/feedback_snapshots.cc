/*
 * Defines one RecordField table for each of the four snapshot records. Each table is shared by a
 * reader over a parsed Json value and a reader over JSON text at a cursor, and a write_json emits
 * the same keys in the same order. The step-summary list reads each array entry with the
 * single-entry reader through read_list or read_list_text. The feedback record's readers call
 * these functions for its diagnosis, recommendation, runShape and stepSummary members.
 */
#include "feedback/feedback_snapshots.h"

#include "base/record_text_reader.h"

namespace quorvel {
namespace {

using Diagnosis = FeedbackDiagnosisSnapshot;
using Recommendation = FeedbackRecommendationSnapshot;
using Shape = FeedbackRunShape;
using Step = FeedbackStepSummary;

// outcome and secondaryLabels are the rows flagged true. secondaryLabels, being a list, also has a
// cursor reader that reads its strings straight from the text.
constexpr RecordField<Diagnosis> kDiagnosisFields[] = {
    {"outcome", true, [](const Json& v, Diagnosis& d) { return read_text(v, d.outcome); }},
    {"primaryLabel", false, [](const Json& v, Diagnosis& d) { return read_opt_text(v, d.primary_label); }},
    {"primaryPhase", false, [](const Json& v, Diagnosis& d) { return read_opt_text(v, d.primary_phase); }},
    {"primaryConfidence", false, [](const Json& v, Diagnosis& d) { return read_opt_text(v, d.primary_confidence); }},
    {"secondaryLabels", true, [](const Json& v, Diagnosis& d) { return read_text_list(v, d.secondary_labels); },
     [](JsonCursor& c, Diagnosis& d) { return read_text_list_text(c, d.secondary_labels); }},
};

// severity is the only row flagged false; the three label lists are flagged true and each has both
// readers.
constexpr RecordField<Recommendation> kRecommendationFields[] = {
    {"severity", false, [](const Json& v, Recommendation& r) { return read_opt_text(v, r.severity); }},
    {"actionLabels", true, [](const Json& v, Recommendation& r) { return read_text_list(v, r.action_labels); },
     [](JsonCursor& c, Recommendation& r) { return read_text_list_text(c, r.action_labels); }},
    {"instrumentationLabels", true,
     [](const Json& v, Recommendation& r) { return read_text_list(v, r.instrumentation_labels); },
     [](JsonCursor& c, Recommendation& r) { return read_text_list_text(c, r.instrumentation_labels); }},
    {"guardrailLabels", true, [](const Json& v, Recommendation& r) { return read_text_list(v, r.guardrail_labels); },
     [](JsonCursor& c, Recommendation& r) { return read_text_list_text(c, r.guardrail_labels); }},
};

// Every row is flagged false, matching a struct whose members are all optional. Counts and
// durations use read_opt_u64, totalCost uses read_opt_f64, and failedStepIndex uses read_opt_i64
// as the one signed field.
constexpr RecordField<Shape> kShapeFields[] = {
    {"totalSteps", false, [](const Json& v, Shape& s) { return read_opt_u64(v, s.total_steps); }},
    {"traceDurationMs", false, [](const Json& v, Shape& s) { return read_opt_u64(v, s.trace_duration_ms); }},
    {"wallTimeMs", false, [](const Json& v, Shape& s) { return read_opt_u64(v, s.wall_time_ms); }},
    {"totalTokens", false, [](const Json& v, Shape& s) { return read_opt_u64(v, s.total_tokens); }},
    {"totalCost", false, [](const Json& v, Shape& s) { return read_opt_f64(v, s.total_cost); }},
    {"failedStepIndex", false, [](const Json& v, Shape& s) { return read_opt_i64(v, s.failed_step_index); }},
};

// stepIndex is the only row flagged true; it is read as a signed 64-bit number into a member that
// defaults to 0.
constexpr RecordField<Step> kStepFields[] = {
    {"stepIndex", true, [](const Json& v, Step& s) { return read_i64(v, s.step_index); }},
    {"stepType", false, [](const Json& v, Step& s) { return read_opt_text(v, s.step_type); }},
    {"status", false, [](const Json& v, Step& s) { return read_opt_text(v, s.status); }},
    {"durationMs", false, [](const Json& v, Step& s) { return read_opt_u64(v, s.duration_ms); }},
};

}  // namespace

// Both overloads of each reader pass the same table and kind name, so a parsed argument and a
// stored text accept the same fields.
std::expected<Diagnosis, std::string> read_diagnosis_snapshot(const Json& value) {
  return read_record<Diagnosis>(value, "FeedbackDiagnosisSnapshot", kDiagnosisFields);
}
std::expected<Diagnosis, std::string> read_diagnosis_snapshot(JsonCursor& cursor) {
  return read_record_text<Diagnosis>(cursor, "FeedbackDiagnosisSnapshot", kDiagnosisFields);
}

std::expected<Recommendation, std::string> read_recommendation_snapshot(const Json& value) {
  return read_record<Recommendation>(value, "FeedbackRecommendationSnapshot", kRecommendationFields);
}
std::expected<Recommendation, std::string> read_recommendation_snapshot(JsonCursor& cursor) {
  return read_record_text<Recommendation>(cursor, "FeedbackRecommendationSnapshot", kRecommendationFields);
}

std::expected<Shape, std::string> read_run_shape(const Json& value) {
  return read_record<Shape>(value, "FeedbackRunShape", kShapeFields);
}
std::expected<Shape, std::string> read_run_shape(JsonCursor& cursor) {
  return read_record_text<Shape>(cursor, "FeedbackRunShape", kShapeFields);
}

std::expected<Step, std::string> read_step_summary(const Json& value) {
  return read_record<Step>(value, "FeedbackStepSummary", kStepFields);
}
std::expected<Step, std::string> read_step_summary(JsonCursor& cursor) {
  return read_record_text<Step>(cursor, "FeedbackStepSummary", kStepFields);
}

// The lambda picks the Json overload, since the overloaded name cannot be passed on its own. Each
// entry is therefore read exactly as a lone FeedbackStepSummary would be.
std::expected<StepSummaryList, std::string> read_step_summaries(const Json& value) {
  return read_list<Step>(value, [](const Json& entry) { return read_step_summary(entry); });
}
// Same for the cursor overload, reading entries in array order.
std::expected<StepSummaryList, std::string> read_step_summaries(JsonCursor& cursor) {
  return read_list_text<Step>(cursor, [](JsonCursor& c) { return read_step_summary(c); });
}

// Mirrors kDiagnosisFields key for key; secondaryLabels is written as an array, even when empty.
void write_json(JsonWriter& w, const Diagnosis& snapshot) {
  w.begin_object();
  w.member("outcome", snapshot.outcome);
  w.member("primaryLabel", snapshot.primary_label);
  w.member("primaryPhase", snapshot.primary_phase);
  w.member("primaryConfidence", snapshot.primary_confidence);
  w.member("secondaryLabels", snapshot.secondary_labels);
  w.end_object();
}

void write_json(JsonWriter& w, const Recommendation& snapshot) {
  w.begin_object();
  w.member("severity", snapshot.severity);
  w.member("actionLabels", snapshot.action_labels);
  w.member("instrumentationLabels", snapshot.instrumentation_labels);
  w.member("guardrailLabels", snapshot.guardrail_labels);
  w.end_object();
}

// A shape with no members set is written as six nulls, for example
// {"totalSteps":null,...,"failedStepIndex":null}.
void write_json(JsonWriter& w, const Shape& shape) {
  w.begin_object();
  w.member("totalSteps", shape.total_steps);
  w.member("traceDurationMs", shape.trace_duration_ms);
  w.member("wallTimeMs", shape.wall_time_ms);
  w.member("totalTokens", shape.total_tokens);
  w.member("totalCost", shape.total_cost);
  w.member("failedStepIndex", shape.failed_step_index);
  w.end_object();
}

// stepIndex is always written as a number, since it is the one member that cannot be absent.
void write_json(JsonWriter& w, const Step& step) {
  w.begin_object();
  w.member("stepIndex", step.step_index);
  w.member("stepType", step.step_type);
  w.member("status", step.status);
  w.member("durationMs", step.duration_ms);
  w.end_object();
}

}  // namespace quorvel
