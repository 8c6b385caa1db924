// Conversions between the columns of `runs` and `steps` and the stored
// records. Encrypted columns go through a KeyCache, so that one store
// operation reads the storage key once however many values it touches.
#pragma once

#include <array>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "store/crypto.h"
#include "store/sqlite.h"
#include "store/stored_records.h"

namespace quorvel {

// The 21 columns of `runs` in StoredRun order, as every query of runs selects
// them, and the 12 columns of `steps` in StoredStep order.
inline constexpr std::string_view kRunColumns =
    "id, title, status, summary, started_at, ended_at, wall_time_ms, total_tokens, total_tokens_in, "
    "total_tokens_out, total_cost, source_schema, adapter_name, support_level, import_warnings, "
    "raw_payload_text, payload_sha256, provenance_status, provenance_signer, created_at, updated_at";
inline constexpr std::string_view kStepColumns =
    "id, run_id, step_index, step_type, display_name, summary, status, duration_ms, error_message, "
    "raw_input, raw_output, metadata";

// The current row of a query selecting kRunColumns. Reads import_warnings
// first, then the rest in column order; the first failure (a value of another
// storage class, text that is not UTF-8, warnings that are not a JSON list of
// strings, a payload that cannot be decrypted) is the row's error.
[[nodiscard]] std::expected<StoredRun, std::string> map_run_row(sqlite3_stmt* row, KeyCache& keys);

// The current row of a query selecting kStepColumns, read in two parts so
// that the decryption may run on any thread: read_step_row copies the three
// stored JSON values as they are stored and reads the other columns;
// finish_step_row decrypts the JSON values and gives the step, or the row's
// first fault in reading order (raw_input, raw_output, metadata, then the
// other columns in column order).
struct StepRowParts {
  std::array<std::expected<std::optional<std::string>, std::string>, 3> stored;  // raw_input, raw_output, metadata
  std::expected<StoredStep, std::string> rest;                                   // every column but those three
};
[[nodiscard]] StepRowParts read_step_row(sqlite3_stmt* row, KeyCache& keys);
[[nodiscard]] std::expected<StoredStep, std::string> finish_step_row(StepRowParts parts, KeyCache& keys);

// Absent stays absent; otherwise the encrypted compact JSON text of `value`.
// Errors: "Failed to serialize JSON value: {}" and those of encrypt_text.
[[nodiscard]] std::expected<std::optional<std::string>, std::string> to_stored_json(const std::optional<Json>& value,
                                                                                    KeyCache& keys);

// NULL gives absent; otherwise decrypt_text (its error unchanged) and the
// compact text of the one JSON value it holds, which only white space may
// follow. Parse error: "Failed to parse stored JSON value: {}". The store
// writes values in compact form, so the decrypted text is usually handed on
// as it is; any other form is read and written again.
[[nodiscard]] std::expected<std::optional<JsonText>, std::string> from_stored_json(
    const std::optional<std::string>& column, KeyCache& keys);

// A JSON array of strings, which only white space may follow. Error:
// "Failed to parse import warnings JSON: {}".
[[nodiscard]] std::expected<std::vector<std::string>, std::string> parse_import_warnings(std::string_view text);

}  // namespace quorvel
