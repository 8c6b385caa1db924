// One rating of one diagnosis by the user: which diagnosis was rated, what the
// user said, and the snapshots of what was shown (feedback_snapshots.h). The
// record is versioned by its first field, schemaVersion.
//
// The native side keeps and forwards the values without interpreting them:
// any text is read, stored and written back unchanged; only the validation
// (feedback_validation.h) judges sizes and the review's consent rules.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "feedback/feedback_snapshots.h"

namespace quorvel {

struct FeedbackRunRef {
  std::optional<std::string> local_run_id;
  std::optional<std::string> compare_run_id;
  bool operator==(const FeedbackRunRef&) const = default;
};

struct FeedbackReviewInput {
  std::string text;
  bool testimonial_consent = false;
  std::optional<std::string> attribution;
  std::optional<std::string> first_name;
  bool operator==(const FeedbackReviewInput&) const = default;
};

struct FeedbackUserInput {
  std::string verdict;
  std::optional<std::string> expected_label;
  std::optional<std::string> note;
  std::optional<std::string> severity_of_problem;
  std::optional<FeedbackReviewInput> review;
  bool operator==(const FeedbackUserInput&) const = default;
};

struct DiagnosisFeedbackInput {
  std::uint32_t schema_version = 0;
  std::string created_at;
  std::string app_version;
  std::string engine_version;
  std::string analysis_mode;
  std::string trace_format;
  FeedbackRunRef run_ref;
  FeedbackUserInput feedback;
  FeedbackDiagnosisSnapshot diagnosis;
  FeedbackRecommendationSnapshot recommendation;
  FeedbackRunShape run_shape;
  StepSummaryList step_summary;
  bool operator==(const DiagnosisFeedbackInput&) const = default;
};

// The record from a command's parsed `payload` value: members visited in byte
// order of their keys, array form allowed, no position in messages. The
// message is the reader's own; the caller wraps it as an argument error.
[[nodiscard]] std::expected<DiagnosisFeedbackInput, std::string> read_feedback_argument(const Json& value);

// The record from a complete JSON text (a stored payload): members visited in
// document order, a known key given twice refused, nothing but white space
// around the value; every message ends with " at line L column C".
[[nodiscard]] std::expected<DiagnosisFeedbackInput, std::string> parse_feedback_payload(std::string_view text);

// Writers: one JSON object, every key of every record in declaration order,
// null for absent values. A rating's text (to_json_text) is a function of the
// record alone, and parse_feedback_payload reads it back into an equal
// record. They cannot fail.
void write_json(JsonWriter& w, const FeedbackRunRef& run_ref);
void write_json(JsonWriter& w, const FeedbackReviewInput& review);
void write_json(JsonWriter& w, const FeedbackUserInput& user);
void write_json(JsonWriter& w, const DiagnosisFeedbackInput& record);

}  // namespace quorvel
