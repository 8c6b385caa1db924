/*
 * Checks a run and its steps against the size limits without changing anything, and returns either
 * success or the message of the first limit exceeded. Each table pairs a pointer to an optional
 * member with its limit and message label, so one loop covers every text field of a record type.
 * JSON values have their own table because they are measured as compact JSON text, not by string
 * length. validate_native_run checks the run's own fields, then passes each step to
 * validate_native_step.
 */
#include "records/limits.h"

#include <cstdint>
#include <optional>
#include <span>

#include "base/json_size.h"

namespace quorvel {
namespace {

template <typename Record>
struct TextLimit {
  // A pointer to member: record.*field reads this field from any record of the type.
  const std::optional<std::string> Record::*field;
  std::size_t max_bytes;
  std::string_view label;
};

template <typename Record>
struct JsonLimit {
  const std::optional<Json> Record::*field;
  std::size_t max_bytes;
  std::string_view label;
};

// The order of the entries decides which message comes back when several fields are too long.
constexpr TextLimit<NativeRun> kRunTexts[] = {
    {&NativeRun::status, kMaxRunStatusBytes, "Run status"},
    {&NativeRun::summary, kMaxRunSummaryBytes, "Run summary"},
    {&NativeRun::title, kMaxRunTitleBytes, "Run title"},
};

constexpr TextLimit<NativeStep> kStepTexts[] = {
    {&NativeStep::step_type, kMaxStepTypeBytes, "Step type"},
    {&NativeStep::display_name, kMaxStepDisplayNameBytes, "Step display name"},
    {&NativeStep::summary, kMaxStepSummaryBytes, "Step summary"},
    {&NativeStep::status, kMaxStepStatusBytes, "Step status"},
    {&NativeStep::error_message, kMaxStepErrorMessageBytes, "Step error message"},
};

constexpr JsonLimit<NativeStep> kStepValues[] = {
    {&NativeStep::raw_input, kMaxStepJsonBytes, "Step raw input"},
    {&NativeStep::raw_output, kMaxStepJsonBytes, "Step raw output"},
    {&NativeStep::metadata, kMaxStepJsonBytes, "Step metadata"},
};

std::unexpected<std::string> too_large(std::string_view label) {
  return std::unexpected(std::string(label) + " exceeds the allowed size limit");
}

template <typename Record>
std::expected<void, std::string> check_texts(const Record& record, std::span<const TextLimit<Record>> limits) {
  for (const TextLimit<Record>& limit : limits) {
    const auto& text = record.*limit.field;
    // size() counts bytes, not characters. Forty two-byte characters are 80 bytes and fail a limit
    // of 64, while exactly 64 bytes pass.
    if (text && text->size() > limit.max_bytes) return too_large(limit.label);
  }
  return {};
}

}  // namespace

std::expected<void, std::string> check_json_size(const Json& value, std::string_view label, std::size_t max_bytes) {
  // Only a size strictly above max_bytes fails.
  if (compact_json_size(value, max_bytes) > max_bytes) return too_large(label);
  return {};
}

std::expected<void, std::string> validate_native_step(const NativeStep& step) {
  if (auto r = check_texts<NativeStep>(step, kStepTexts); !r) return r;
  // An absent duration passes.
  if (step.duration_ms && *step.duration_ms > kMaxStepDurationMs) {
    return std::unexpected(std::string("Step duration exceeds the allowed limit"));
  }
  for (const JsonLimit<NativeStep>& limit : kStepValues) {
    const auto& value = step.*limit.field;
    if (!value) continue;
    if (auto r = check_json_size(*value, limit.label, limit.max_bytes); !r) return r;
  }
  return {};
}

std::expected<void, std::string> validate_native_run(const NativeRun& run) {
  // The id is measured as JSON text, so a string id counts its quotes: the id "abc" measures 5
  // bytes.
  if (compact_json_size(run.id, kMaxRunIdBytes) > kMaxRunIdBytes) {
    return std::unexpected(std::string("Run id exceeds the allowed size limit"));
  }
  if (auto r = check_texts<NativeRun>(run, kRunTexts); !r) return r;
  // The steps are counted before any step is examined, so an overlong list fails without its steps
  // being validated.
  if (run.steps.size() > kMaxRunSteps) return std::unexpected(std::string("Run contains too many steps"));
  for (const NativeStep& step : run.steps) {
    if (auto r = validate_native_step(step); !r) return r;
  }
  return {};
}

}  // namespace quorvel
