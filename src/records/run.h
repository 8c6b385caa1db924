// The run records every part of the system exchanges: a run (NativeRun) that
// owns an ordered list of steps (NativeStep) and, optionally, its totals
// (RunMetrics). Plain values; copying a record copies everything.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"

namespace quorvel {

struct NativeStep {
  std::optional<Json> id;  // never holds JSON null
  std::optional<std::int64_t> step_index;
  std::optional<std::string> step_type;
  std::optional<std::string> display_name;
  std::optional<std::string> summary;
  std::optional<std::string> status;
  std::optional<std::uint64_t> duration_ms;
  std::optional<std::string> error_message;
  std::optional<Json> raw_input;  // never holds JSON null
  std::optional<Json> raw_output;
  std::optional<Json> metadata;
};

struct RunMetrics {
  std::optional<std::uint64_t> total_duration_ms;
  std::optional<std::uint64_t> total_tokens_in;
  std::optional<std::uint64_t> total_tokens_out;
  std::optional<double> estimated_cost;
};

// The implicit moves count as noexcept; the Json member's move cannot throw.
struct NativeRun {  // NOLINT(bugprone-exception-escape)
  Json id;          // any value, JSON null included
  std::optional<std::string> status;
  std::optional<std::string> summary;
  std::optional<std::string> title;
  std::vector<NativeStep> steps;
  std::optional<RunMetrics> metrics;
};

// Readers: the record reader conventions (object or array form); one message
// on failure, never a partly read record.
[[nodiscard]] std::expected<NativeRun, std::string> read_native_run(const Json& value);
// The same from a value the caller gives up: its large values (steps, raw
// values) are moved into the record, not copied. Same results and messages.
[[nodiscard]] std::expected<NativeRun, std::string> take_native_run(Json& value);
[[nodiscard]] std::expected<NativeStep, std::string> read_native_step(const Json& value);
// A JSON array of steps; anything else, null included, is "a sequence" error.
[[nodiscard]] std::expected<std::vector<NativeStep>, std::string> read_native_steps(const Json& value);
[[nodiscard]] std::expected<std::vector<NativeStep>, std::string> take_native_steps(Json& value);
// JSON null reads as absent metrics.
[[nodiscard]] std::expected<std::optional<RunMetrics>, std::string> read_run_metrics(const Json& value);

// Writers: one JSON object, every key in declaration order, null for absent.
void write_json(JsonWriter& w, const NativeRun& run);
void write_json(JsonWriter& w, const NativeStep& step);
void write_json(JsonWriter& w, const RunMetrics& metrics);

}  // namespace quorvel
