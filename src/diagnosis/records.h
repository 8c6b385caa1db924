// The records that cross the engine's boundary: the analysis requests and
// their options, a diagnosed issue (RootCause), a suggested fix
// (Recommendation), the single-run result (RunDiagnosis) and the two-run
// results (RootCauseComparison, PrimaryDifference, RunComparison), with their
// readers and their compact JSON writers.
//
// All records are plain values owned by their holder. Root causes and
// recommendations use camelCase keys; every other record snake_case.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "records/run.h"

namespace quorvel {

// The switches of one analysis. Members left out stay absent here; the
// defaults (2,500 ms, true, true) are applied by diagnose_run, each member by
// itself.
struct AnalyzeRunOptions {
  std::optional<std::uint64_t> slow_threshold_ms;
  std::optional<bool> include_secondary;
  std::optional<bool> include_recommendations;
};

inline constexpr std::uint64_t kDefaultSlowThresholdMs = 2500;

// The argument `request` of analyze_run.
struct AnalyzeRunRequest {
  NativeRun run;
  std::optional<AnalyzeRunOptions> options;  // JSON null reads as absent
};

// The argument `request` of analyze_compare: the primary (baseline) run and
// the compared run.
struct AnalyzeCompareRequest {
  NativeRun run_a;
  NativeRun run_b;
};

// One diagnosed issue.
struct RootCause {
  std::string label;
  std::optional<std::string> phase;
  std::optional<std::string> confidence;  // "high", "medium" or "low"
  std::optional<std::string> explanation;
  std::optional<std::int64_t> failed_step_index;  // the anchor step's own step_index
  std::optional<std::string> failed_step_label;
  std::vector<std::string> signals;

  friend bool operator==(const RootCause&, const RootCause&) = default;
};

// A suggested fix; every list may be empty.
struct Recommendation {
  std::optional<std::string> title;
  std::optional<std::string> severity;
  std::optional<std::string> summary;
  std::vector<std::string> recommended_actions;
  std::vector<std::string> instrumentation_tips;
  std::vector<std::string> guardrails;
  std::vector<std::string> estimated_impact;
  std::vector<std::string> suggested_test_config;  // name=value settings
  std::vector<std::string> secondary_issue_notes;

  friend bool operator==(const Recommendation&, const Recommendation&) = default;
};

// The result of diagnosing one run.
struct RunDiagnosis {
  std::string outcome;  // "success", "failed", "degraded" or "unknown"
  std::optional<RootCause> primary;
  std::vector<RootCause> secondary;
  std::optional<Recommendation> recommendation;
};

// Where and how two runs part.
struct RootCauseComparison {
  std::optional<RootCause> primary_root_cause;
  std::optional<RootCause> compared_root_cause;
  std::string divergence_label;
  std::string divergence_phase;
  std::string confidence;
  std::string explanation;
  std::vector<std::string> signals;
  std::optional<std::int64_t> divergence_step_index;
  std::optional<std::string> primary_step_label;
  std::optional<std::string> compared_step_label;
};

// The label of the one comparison kind that names no divergence: the same
// step count, every aligned pair alike in step type and status, the same run
// status, and no two differing diagnoses.
inline constexpr std::string_view kNoDivergenceLabel = "No major divergence detected";

// Whether the comparison names a divergence (every kind but the one above).
[[nodiscard]] bool finds_divergence(const RootCauseComparison& comparison);

// The short form of a comparison.
struct PrimaryDifference {
  std::string label;
  std::optional<std::int64_t> divergence_step;
  std::string explanation;
};

// The result of comparing two runs; every member is always present.
struct RunComparison {
  PrimaryDifference primary_difference;
  RootCauseComparison diagnosis;
  std::int64_t performance_delta_ms = 0;  // compared run's step time minus the primary run's
  Recommendation recommendation;
};

// Readers, following the record reader conventions (object or array form,
// unknown keys ignored, one message on failure).
[[nodiscard]] std::expected<AnalyzeRunRequest, std::string> read_analyze_run_request(const Json& value);
// The same from a value the caller gives up, moving the run's values out of it.
[[nodiscard]] std::expected<AnalyzeRunRequest, std::string> take_analyze_run_request(Json& value);
// JSON null reads as absent options.
[[nodiscard]] std::expected<std::optional<AnalyzeRunOptions>, std::string> read_analyze_run_options(const Json& value);
[[nodiscard]] std::expected<AnalyzeCompareRequest, std::string> read_analyze_compare_request(const Json& value);

// Writers: one JSON object, every key in record order, null for an absent
// optional value, [] for an empty list. They cannot fail.
void write_json(JsonWriter& w, const RootCause& cause);
void write_json(JsonWriter& w, const Recommendation& recommendation);
// The analyze_run reply: outcome, primary, secondary, recommendation.
void write_json(JsonWriter& w, const RunDiagnosis& diagnosis);
void write_json(JsonWriter& w, const RootCauseComparison& comparison);
void write_json(JsonWriter& w, const PrimaryDifference& difference);
// The analyze_compare reply: primary_difference, diagnosis,
// performance_delta_ms, recommendation. A comparison that finds no
// divergence is answered with primary_difference, diagnosis and
// recommendation null and the delta still a number.
void write_json(JsonWriter& w, const RunComparison& comparison);

}  // namespace quorvel
