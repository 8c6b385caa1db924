// Size limits on runs and steps that reach the native side from the page.
//
// Each check measures and changes nothing. It returns success or the message
// of the first limit exceeded, in a fixed order: for a run its id (compact
// JSON text, at most 128 bytes), status (64), summary (4,096), title (200),
// the number of steps (5,000), then every step in list order; for a step its
// type (128), display name (256), summary (65,536), status (64), error
// message (1,024), duration (86,400,000 ms), then raw input, raw output and
// metadata (compact JSON text, 65,536 bytes each). Texts are measured in
// UTF-8 bytes, limits are inclusive and absent fields always pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "base/json.h"
#include "records/run.h"

namespace quorvel {

// The size limits of a run and its steps, wherever they come from: texts in
// UTF-8 bytes, JSON values as compact JSON text; a value of exactly the limit
// passes.
inline constexpr std::size_t kMaxRunSteps = 5000;
inline constexpr std::size_t kMaxRunIdBytes = 128;
inline constexpr std::size_t kMaxRunStatusBytes = 64;
inline constexpr std::size_t kMaxRunSummaryBytes = 4096;
inline constexpr std::size_t kMaxRunTitleBytes = 200;
inline constexpr std::size_t kMaxStepTypeBytes = 128;
inline constexpr std::size_t kMaxStepDisplayNameBytes = 256;
inline constexpr std::size_t kMaxStepSummaryBytes = 65536;
inline constexpr std::size_t kMaxStepStatusBytes = 64;
inline constexpr std::size_t kMaxStepErrorMessageBytes = 1024;
inline constexpr std::uint64_t kMaxStepDurationMs = 86'400'000;
inline constexpr std::size_t kMaxStepJsonBytes = 65536;  // raw input, raw output, metadata

// "Run id exceeds the allowed size limit", "<label> exceeds the allowed size
// limit" ("Run status", "Run summary", "Run title"), "Run contains too many
// steps", or the first failing step's message unchanged.
[[nodiscard]] std::expected<void, std::string> validate_native_run(const NativeRun& run);

// "<label> exceeds the allowed size limit" ("Step type", "Step display name",
// "Step summary", "Step status", "Step error message", "Step raw input",
// "Step raw output", "Step metadata") or "Step duration exceeds the allowed
// limit".
[[nodiscard]] std::expected<void, std::string> validate_native_step(const NativeStep& step);

// "<label> exceeds the allowed size limit" when the compact JSON text of
// `value` is longer than `max_bytes`. Measures without writing the text.
// (Every JSON value has a compact text, so the writer's failure, "Failed to
// serialize <label> for validation: ...", cannot occur.)
[[nodiscard]] std::expected<void, std::string> check_json_size(const Json& value, std::string_view label,
                                                               std::size_t max_bytes);

}  // namespace quorvel
