/*
 * Checks a DiagnosisFeedbackInput against size and consistency rules and stops at the first
 * failure. The rules sit in tables: each FieldRule holds a byte limit and a function that yields
 * either one text or one label list, and ReviewRule and StepRule do the same for the review and
 * for each step summary. validate_feedback runs the schema check, kRatingRules, the review,
 * kSnapshotRules, the step summaries and the size of the JSON text, in that order, so when several
 * fields are too long the earliest table's message wins.
 */
#include "feedback/feedback_validation.h"

#include <vector>

#include "base/utf8.h"

namespace quorvel {
namespace {

using Input = DiagnosisFeedbackInput;
using Result = std::expected<void, std::string>;

// Shared by every label list, since check_label_list takes no per-list limits.
constexpr std::size_t kMaxLabels = 16;
constexpr std::size_t kMaxLabelBytes = 200;
// A record with up to 32 step summaries passes the count check; 33 fails before any step is
// examined.
constexpr std::size_t kMaxStepSummaries = 32;

// One size rule: a text of at most `limit` bytes, or a label list.
struct FieldRule {
  std::string_view label;
  std::size_t limit;
  // Exactly one of text and list is set per entry; check_rules takes a non-null list as a label
  // list and then ignores limit, which is 0 in those entries.
  const std::string* (*text)(const Input&);               // null for a label list
  const std::vector<std::string>* (*list)(const Input&);  // null for a text
};

// Turns an absent optional into nullptr, which every size check reads as passing.
const std::string* present(const std::optional<std::string>& value) { return value ? &*value : nullptr; }

// The record's own texts and what the user said, before the review rules.
constexpr FieldRule kRatingRules[] = {
    {"Feedback created_at", 64, [](const Input& r) { return &r.created_at; }, nullptr},
    {"Feedback app version", 64, [](const Input& r) { return &r.app_version; }, nullptr},
    {"Feedback engine version", 128, [](const Input& r) { return &r.engine_version; }, nullptr},
    {"Feedback analysis mode", 32, [](const Input& r) { return &r.analysis_mode; }, nullptr},
    {"Feedback trace format", 64, [](const Input& r) { return &r.trace_format; }, nullptr},
    {"Feedback local run id", 128, [](const Input& r) { return present(r.run_ref.local_run_id); }, nullptr},
    {"Feedback compare run id", 128, [](const Input& r) { return present(r.run_ref.compare_run_id); }, nullptr},
    {"Feedback verdict", 32, [](const Input& r) { return &r.feedback.verdict; }, nullptr},
    {"Feedback expected label", 200, [](const Input& r) { return present(r.feedback.expected_label); }, nullptr},
    {"Feedback note", 2048, [](const Input& r) { return present(r.feedback.note); }, nullptr},
    {"Feedback severity of problem", 32, [](const Input& r) { return present(r.feedback.severity_of_problem); },
     nullptr},
};

// The snapshots, after the review rules.
constexpr FieldRule kSnapshotRules[] = {
    {"Feedback diagnosis outcome", 32, [](const Input& r) { return &r.diagnosis.outcome; }, nullptr},
    {"Feedback primary label", 200, [](const Input& r) { return present(r.diagnosis.primary_label); }, nullptr},
    {"Feedback primary phase", 64, [](const Input& r) { return present(r.diagnosis.primary_phase); }, nullptr},
    {"Feedback primary confidence", 32, [](const Input& r) { return present(r.diagnosis.primary_confidence); },
     nullptr},
    {"Feedback secondary labels", 0, nullptr, [](const Input& r) { return &r.diagnosis.secondary_labels; }},
    {"Feedback recommendation severity", 32, [](const Input& r) { return present(r.recommendation.severity); },
     nullptr},
    {"Feedback action labels", 0, nullptr, [](const Input& r) { return &r.recommendation.action_labels; }},
    {"Feedback instrumentation labels", 0, nullptr,
     [](const Input& r) { return &r.recommendation.instrumentation_labels; }},
    {"Feedback guardrail labels", 0, nullptr, [](const Input& r) { return &r.recommendation.guardrail_labels; }},
};

// Same shape as FieldRule, but reads from the review alone, as check_review only has the review.
struct ReviewRule {
  std::string_view label;
  std::size_t limit;
  const std::string* (*text)(const FeedbackReviewInput&);
};

constexpr ReviewRule kReviewRules[] = {
    {"Feedback review text", 2048, [](const FeedbackReviewInput& r) { return &r.text; }},
    {"Feedback review attribution", 32, [](const FeedbackReviewInput& r) { return present(r.attribution); }},
    {"Feedback review first name", 80, [](const FeedbackReviewInput& r) { return present(r.first_name); }},
};

struct StepRule {
  std::string_view label;
  std::size_t limit;
  // A pointer to member, so one table serves every FeedbackStepSummary in the list.
  const std::optional<std::string> FeedbackStepSummary::*text;
};

constexpr StepRule kStepRules[] = {
    {"Feedback step type", 64, &FeedbackStepSummary::step_type},
    {"Feedback step status", 32, &FeedbackStepSummary::status},
};

// Nothing but Unicode White_Space, the empty text included.
bool is_blank(std::string_view text) { return trim_white_space(text).empty(); }

// The whole message comes from the label: "Feedback note exceeds the allowed size limit".
std::unexpected<std::string> too_large(std::string_view label) {
  return std::unexpected(std::string(label) + " exceeds the allowed size limit");
}

// Limits compare with the byte size of the untrimmed text and are inclusive: a 64-byte created_at
// passes, a 65-byte one fails with "Feedback created_at exceeds the allowed size limit".
Result check_rules(std::span<const FieldRule> rules, const Input& record) {
  for (const FieldRule& rule : rules) {
    if (rule.list != nullptr) {
      if (auto r = check_label_list(*rule.list(record), rule.label); !r) return r;
      continue;
    }
    const std::string* text = rule.text(record);
    if (text != nullptr && text->size() > rule.limit) return too_large(rule.label);
  }
  return {};
}

// Sizes are checked before any content rule, so an oversize text fails on size even when it is
// also blank.
Result check_review(const FeedbackReviewInput& review) {
  for (const ReviewRule& rule : kReviewRules) {
    const std::string* text = rule.text(review);
    if (text != nullptr && text->size() > rule.limit) return too_large(rule.label);
  }
  if (is_blank(review.text)) {
    return std::unexpected(std::string("Feedback review text is required when review is present"));
  }
  // Without consent neither attribution nor first name may be present, even as an empty text,
  // since only presence is tested here.
  if (!review.testimonial_consent) {
    if (review.attribution || review.first_name) {
      return std::unexpected(std::string("Feedback review attribution requires testimonial consent"));
    }
    return {};
  }
  // With consent the attribution must be exactly "first_name" or "anonymous"; an absent
  // attribution matches neither and reaches the final error.
  if (review.attribution == "first_name") {
    if (!review.first_name || is_blank(*review.first_name)) {
      return std::unexpected(std::string("First-name testimonial attribution requires first name"));
    }
    return {};
  }
  if (review.attribution == "anonymous") {
    // Presence alone fails here: an empty first name is still refused for an anonymous review.
    if (review.first_name) {
      return std::unexpected(std::string("Anonymous feedback review cannot include first name"));
    }
    return {};
  }
  return std::unexpected(std::string("Feedback review testimonial attribution is invalid"));
}

}  // namespace

std::expected<void, std::string> check_label_list(std::span<const std::string> labels, std::string_view label) {
  // The count is checked before the entries, so a list of 17 entries fails on count even when an
  // entry is also too long.
  if (labels.size() > kMaxLabels) return std::unexpected(std::string(label) + " contains too many entries");
  for (const std::string& entry : labels) {
    if (entry.size() > kMaxLabelBytes) {
      return std::unexpected(std::string(label) + " contains a value that exceeds the allowed size limit");
    }
  }
  return {};
}

std::expected<void, std::string> validate_feedback(const DiagnosisFeedbackInput& record) {
  // Zero is the only schema version refused here; any positive value passes.
  if (record.schema_version == 0) {
    return std::unexpected(std::string("Feedback schema version must be positive"));
  }
  if (auto r = check_rules(kRatingRules, record); !r) return r;
  if (record.feedback.review) {
    if (auto r = check_review(*record.feedback.review); !r) return r;
  }
  if (auto r = check_rules(kSnapshotRules, record); !r) return r;
  if (record.step_summary.size() > kMaxStepSummaries) {
    return std::unexpected(std::string("Feedback step summary contains too many entries"));
  }
  // Each step's optional texts are checked in kStepRules order; absent ones pass.
  for (const FeedbackStepSummary& step : record.step_summary) {
    for (const StepRule& rule : kStepRules) {
      const std::optional<std::string>& text = step.*rule.text;
      if (text && text->size() > rule.limit) return too_large(rule.label);
    }
  }
  // Writing to memory cannot fail, so the only fault left is the size.
  if (to_json_text(record).size() > kMaxFeedbackPayloadBytes) {
    return std::unexpected(std::string("Feedback payload exceeds the allowed size limit"));
  }
  return {};
}

}  // namespace quorvel
