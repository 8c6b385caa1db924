// The store of diagnosis ratings: the only code that writes or reads the
// table `diagnosis_feedback`. A rating is one row: a few top-level fields in
// plain columns of their own, the note encrypted in its own column, and the
// whole record as its compact JSON text, encrypted, in `payload_json`. Rows
// are only inserted, never updated or deleted.
//
// Each operation opens its own connection with open_database, reads the
// storage key at most once, and closes the connection before it returns, on
// every path.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "feedback/feedback_record.h"

namespace quorvel {

// One row as read back; its JSON keys are camelCase in declaration order.
struct StoredDiagnosisFeedback {
  std::int64_t id = 0;
  std::string created_at;
  std::string app_version;
  std::string engine_version;
  std::string analysis_mode;
  std::string trace_format;
  std::string verdict;
  std::optional<std::string> expected_label;
  std::optional<std::string> note;  // decrypted
  std::optional<std::string> local_run_id;
  std::optional<std::string> compare_run_id;
  DiagnosisFeedbackInput payload;
};

// Validates the record (validate_feedback, its message unchanged; no database
// is opened when it fails), inserts it as one row and answers with the row
// read back on a second connection. Errors, in order: the validator's, those
// of open_database, those of encrypt_text, "Failed to insert diagnosis
// feedback: {}", then those of load_diagnosis_feedback (the row then stays
// stored although the call fails).
[[nodiscard]] std::expected<StoredDiagnosisFeedback, std::string> insert_diagnosis_feedback(
    const DiagnosisFeedbackInput& record);

// The row with id `id`. Errors: those of open_database, "Failed to load
// diagnosis feedback {id}: {cause}" (no such row, a row that cannot be read).
[[nodiscard]] std::expected<StoredDiagnosisFeedback, std::string> load_diagnosis_feedback(std::int64_t id);

// Every row, newest first: created_at compared as text, then id, both
// descending. A limit above 0 keeps that many rows; 0 or none keeps all. One
// row that cannot be read fails the whole list. Errors: those of
// open_database, "Failed to prepare feedback query: {}", "Failed to query
// diagnosis feedback: {}", "Failed to collect diagnosis feedback rows: {}".
[[nodiscard]] std::expected<std::vector<StoredDiagnosisFeedback>, std::string> load_diagnosis_feedback_list(
    std::optional<std::uint32_t> limit);

// One JSON object: id, the texts (null when absent) and under `payload` the
// rating as its own write_json writes it.
void write_json(JsonWriter& w, const StoredDiagnosisFeedback& stored);

}  // namespace quorvel
