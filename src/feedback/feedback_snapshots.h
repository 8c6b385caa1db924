// The snapshots a diagnosis rating carries of what the program showed for the
// rated run: the diagnosis, the recommendation, the run's shape and a summary
// of its first steps. Plain values; the native side never computes or
// interprets them, it only reads, checks, stores and sends them.
//
// Each record is read from a parsed JSON value (a command argument: members in
// byte order) or from JSON text at a cursor (a stored payload: document order,
// duplicate keys refused, positions in messages), in object form or as an
// array of all its fields, and written back as compact JSON with every key in
// declaration order and null for an absent value. Reading never returns a
// partly read record; writing cannot fail.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/json_cursor.h"

namespace quorvel {

struct FeedbackDiagnosisSnapshot {
  std::string outcome;
  std::optional<std::string> primary_label;
  std::optional<std::string> primary_phase;
  std::optional<std::string> primary_confidence;
  std::vector<std::string> secondary_labels;
  bool operator==(const FeedbackDiagnosisSnapshot&) const = default;
};

struct FeedbackRecommendationSnapshot {
  std::optional<std::string> severity;
  std::vector<std::string> action_labels;
  std::vector<std::string> instrumentation_labels;
  std::vector<std::string> guardrail_labels;
  bool operator==(const FeedbackRecommendationSnapshot&) const = default;
};

// Every field optional: an empty object is a valid shape.
struct FeedbackRunShape {
  std::optional<std::uint64_t> total_steps;
  std::optional<std::uint64_t> trace_duration_ms;
  std::optional<std::uint64_t> wall_time_ms;
  std::optional<std::uint64_t> total_tokens;
  std::optional<double> total_cost;  // written as null when not finite
  std::optional<std::int64_t> failed_step_index;
  bool operator==(const FeedbackRunShape&) const = default;
};

struct FeedbackStepSummary {
  std::int64_t step_index = 0;
  std::optional<std::string> step_type;
  std::optional<std::string> status;
  std::optional<std::uint64_t> duration_ms;
  bool operator==(const FeedbackStepSummary&) const = default;
};

using StepSummaryList = std::vector<FeedbackStepSummary>;

[[nodiscard]] std::expected<FeedbackDiagnosisSnapshot, std::string> read_diagnosis_snapshot(const Json& value);
[[nodiscard]] std::expected<FeedbackDiagnosisSnapshot, std::string> read_diagnosis_snapshot(JsonCursor& cursor);
[[nodiscard]] std::expected<FeedbackRecommendationSnapshot, std::string> read_recommendation_snapshot(
    const Json& value);
[[nodiscard]] std::expected<FeedbackRecommendationSnapshot, std::string> read_recommendation_snapshot(
    JsonCursor& cursor);
[[nodiscard]] std::expected<FeedbackRunShape, std::string> read_run_shape(const Json& value);
[[nodiscard]] std::expected<FeedbackRunShape, std::string> read_run_shape(JsonCursor& cursor);
[[nodiscard]] std::expected<FeedbackStepSummary, std::string> read_step_summary(const Json& value);
[[nodiscard]] std::expected<FeedbackStepSummary, std::string> read_step_summary(JsonCursor& cursor);
// The list must be a JSON array ("a sequence"); its entries are read in order.
[[nodiscard]] std::expected<StepSummaryList, std::string> read_step_summaries(const Json& value);
[[nodiscard]] std::expected<StepSummaryList, std::string> read_step_summaries(JsonCursor& cursor);

// Writers: one JSON object, every key in declaration order, null for absent
// values. A StepSummaryList is written as the array of its entries.
void write_json(JsonWriter& w, const FeedbackDiagnosisSnapshot& snapshot);
void write_json(JsonWriter& w, const FeedbackRecommendationSnapshot& snapshot);
void write_json(JsonWriter& w, const FeedbackRunShape& shape);
void write_json(JsonWriter& w, const FeedbackStepSummary& step);

}  // namespace quorvel
