// The run store: the only code that writes or reads the tables `runs` and
// `steps`. Each operation opens its own connection with open_database, reads
// the storage key at most once, and closes the connection before it returns,
// on every path. Stored rows are never updated.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "records/run.h"
#include "store/stored_records.h"

namespace quorvel {

// Inserts the run (its raw_payload_text encrypted) and its steps in one transaction and answers with the run
// read back through load_run_detail. A step's stored index is its step_index,
// or its position in `steps` when it has none; its own id is not stored. Its
// raw_input, raw_output and metadata are stored encrypted.
// The write lock is taken when the transaction begins, so saves of several
// processes queue (up to open_database's busy timeout) instead of failing.
// On any failure, and when the process dies half-way, nothing of the run is
// stored. Errors: those of open_database
// and encrypt_text, "Failed to open transaction: {}", "Failed to insert run: {}",
// "Failed to insert step: {}", "Failed to commit transaction: {}". When the
// read-back fails its error is returned although the run stays stored.
[[nodiscard]] std::expected<RunDetail, std::string> insert_run_with_steps(const RunValues& run,
                                                                          std::span<const NativeStep> steps);
// The same, answering with the read-back run's JSON text as to_json_text
// writes a RunDetail, read and written a step at a time. The steps are let
// go once stored, before the run is read back.
[[nodiscard]] std::expected<std::string, std::string> insert_run_with_steps_text(const RunValues& run,
                                                                                 std::vector<NativeStep>&& steps);

// The run with id `run_id` and its steps ordered by step_index, then id.
// Errors: those of open_database, "Run {} not found", "Failed to query run {}: {}",
// "Failed to prepare steps query: {}", "Failed to query steps for run {}: {}",
// "Failed to collect steps for run {}: {}".
[[nodiscard]] std::expected<RunDetail, std::string> load_run_detail(std::int64_t run_id);
// The same as JSON text, as to_json_text writes a RunDetail, read and written
// a step at a time: a run of thousands of steps is never held whole besides
// its text.
[[nodiscard]] std::expected<std::string, std::string> load_run_detail_text(std::int64_t run_id);

// Every stored run, newest first (updated_at, then id, descending). One row
// that cannot be read fails the whole list. Errors: those of open_database,
// "Failed to prepare list_runs query: {}", "Failed to query runs: {}",
// "Failed to collect runs: {}".
[[nodiscard]] std::expected<std::vector<StoredRun>, std::string> load_run_list();

// Deletes the run with id `run_id`; its steps go with it by the foreign key's
// cascade. True when a run was deleted, false when none has that id.
// Errors: those of open_database, "Failed to delete run {}: {}".
[[nodiscard]] std::expected<bool, std::string> delete_stored_run(std::int64_t run_id);

}  // namespace quorvel
