/*
 * Reads analysis requests from JSON and writes result records as compact JSON objects. Each
 * request is read through a constant field table that pairs a key name with a flag and a function
 * that fills one member; read_record and take_record walk these tables. Run members also carry a
 * take function, so take_analyze_run_request can move run data out of a value the caller gives up.
 * The writers emit keys in a fixed order, and the comparison writer asks finds_divergence whether
 * to null three of its members.
 */
#include "diagnosis/records.h"

#include "base/record_reader.h"

namespace quorvel {
namespace {

using OptionsField = RecordField<AnalyzeRunOptions>;
using RunRequestField = RecordField<AnalyzeRunRequest>;
using CompareRequestField = RecordField<AnalyzeCompareRequest>;

// Each key is read into an optional member, so a key that is left out stays nullopt here rather
// than taking its default.
constexpr OptionsField kOptionsFields[] = {
    {"slow_threshold_ms", false,
     [](const Json& v, AnalyzeRunOptions& o) { return read_opt_u64(v, o.slow_threshold_ms); }},
    {"include_secondary", false,
     [](const Json& v, AnalyzeRunOptions& o) { return read_opt_bool(v, o.include_secondary); }},
    {"include_recommendations", false,
     [](const Json& v, AnalyzeRunOptions& o) { return read_opt_bool(v, o.include_recommendations); }},
};

// Reads a whole NativeRun into the member `run` of a record.
template <typename T, NativeRun T::*Member>
ReadResult read_run_member(const Json& v, T& record) {
  // A failed nested run read is passed on with its message unchanged, so the caller sees why the
  // run itself was rejected.
  auto run = read_native_run(v);
  if (!run) return std::unexpected(run.error());
  record.*Member = std::move(*run);
  return {};
}

// This mirrors read_run_member but hands take_native_run the mutable value, which lets
// take_analyze_run_request move the run's values out instead of copying them.
template <typename T, NativeRun T::*Member>
ReadResult take_run_member(Json& v, T& record) {
  auto run = take_native_run(v);
  if (!run) return std::unexpected(run.error());
  record.*Member = std::move(*run);
  return {};
}

// Builds one table entry with both the read and the take function for the same member pointer, so
// the run request and the compare request share this helper; the fourth slot is left null.
template <typename T, NativeRun T::*Member>
constexpr RecordField<T> run_field(std::string_view name) {
  return {name, true, read_run_member<T, Member>, nullptr, take_run_member<T, Member>};
}

// Goes through read_analyze_run_options rather than reading the record directly, so "options":
// null gives absent options instead of an error.
ReadResult read_options_member(const Json& v, AnalyzeRunRequest& r) {
  auto options = read_analyze_run_options(v);
  if (!options) return std::unexpected(options.error());
  r.options = std::move(*options);
  return {};
}

constexpr RunRequestField kRunRequestFields[] = {
    run_field<AnalyzeRunRequest, &AnalyzeRunRequest::run>("run"),
    {"options", false, read_options_member},
};

constexpr CompareRequestField kCompareRequestFields[] = {
    run_field<AnalyzeCompareRequest, &AnalyzeCompareRequest::run_a>("run_a"),
    run_field<AnalyzeCompareRequest, &AnalyzeCompareRequest::run_b>("run_b"),
};

}  // namespace

std::expected<std::optional<AnalyzeRunOptions>, std::string> read_analyze_run_options(const Json& value) {
  // Null is checked before read_record, so it yields an empty optional rather than a record error.
  if (value.is_null()) return std::optional<AnalyzeRunOptions>();
  auto options = read_record<AnalyzeRunOptions>(value, "AnalyzeRunOptions", kOptionsFields);
  if (!options) return std::unexpected(options.error());
  return std::optional<AnalyzeRunOptions>(std::move(*options));
}

std::expected<AnalyzeRunRequest, std::string> read_analyze_run_request(const Json& value) {
  return read_record<AnalyzeRunRequest>(value, "AnalyzeRunRequest", kRunRequestFields);
}

std::expected<AnalyzeRunRequest, std::string> take_analyze_run_request(Json& value) {
  return take_record<AnalyzeRunRequest>(value, "AnalyzeRunRequest", kRunRequestFields);
}

std::expected<AnalyzeCompareRequest, std::string> read_analyze_compare_request(const Json& value) {
  return read_record<AnalyzeCompareRequest>(value, "AnalyzeCompareRequest", kCompareRequestFields);
}

void write_json(JsonWriter& w, const RootCause& cause) {
  w.begin_object();
  w.member("label", cause.label);
  w.member("phase", cause.phase);
  w.member("confidence", cause.confidence);
  w.member("explanation", cause.explanation);
  w.member("failedStepIndex", cause.failed_step_index);
  w.member("failedStepLabel", cause.failed_step_label);
  w.member("signals", cause.signals);
  w.end_object();
}

void write_json(JsonWriter& w, const Recommendation& r) {
  w.begin_object();
  w.member("title", r.title);
  w.member("severity", r.severity);
  w.member("summary", r.summary);
  w.member("recommendedActions", r.recommended_actions);
  w.member("instrumentationTips", r.instrumentation_tips);
  w.member("guardrails", r.guardrails);
  w.member("estimatedImpact", r.estimated_impact);
  w.member("suggestedTestConfig", r.suggested_test_config);
  w.member("secondaryIssueNotes", r.secondary_issue_notes);
  w.end_object();
}

void write_json(JsonWriter& w, const RunDiagnosis& diagnosis) {
  w.begin_object();
  w.member("outcome", diagnosis.outcome);
  w.member("primary", diagnosis.primary);
  w.member("secondary", diagnosis.secondary);
  w.member("recommendation", diagnosis.recommendation);
  w.end_object();
}

void write_json(JsonWriter& w, const RootCauseComparison& c) {
  w.begin_object();
  w.member("primary_root_cause", c.primary_root_cause);
  w.member("compared_root_cause", c.compared_root_cause);
  w.member("divergence_label", c.divergence_label);
  w.member("divergence_phase", c.divergence_phase);
  w.member("confidence", c.confidence);
  w.member("explanation", c.explanation);
  w.member("signals", c.signals);
  w.member("divergence_step_index", c.divergence_step_index);
  w.member("primary_step_label", c.primary_step_label);
  w.member("compared_step_label", c.compared_step_label);
  w.end_object();
}

void write_json(JsonWriter& w, const PrimaryDifference& d) {
  w.begin_object();
  w.member("label", d.label);
  w.member("divergence_step", d.divergence_step);
  w.member("explanation", d.explanation);
  w.end_object();
}

// Only the label decides: a comparison whose divergence_label equals kNoDivergenceLabel byte for
// byte finds no divergence, whatever its other members hold.
bool finds_divergence(const RootCauseComparison& comparison) {
  return comparison.divergence_label != kNoDivergenceLabel;
}

void write_json(JsonWriter& w, const RunComparison& comparison) {
  // Computed once, so all three members are nulled together; performance_delta_ms is written in
  // both cases, so a no-divergence reply still carries a number such as 0 or -120.
  const bool diverged = finds_divergence(comparison.diagnosis);
  w.begin_object();
  w.key("primary_difference");
  diverged ? w.put(comparison.primary_difference) : w.null();
  w.key("diagnosis");
  diverged ? w.put(comparison.diagnosis) : w.null();
  w.member("performance_delta_ms", comparison.performance_delta_ms);
  w.key("recommendation");
  diverged ? w.put(comparison.recommendation) : w.null();
  w.end_object();
}

}  // namespace quorvel
