#include "store/run_store.h"

#include "store/crypto.h"
#include "store/database.h"
#include "store/run_rows.h"
#include "store/sqlite.h"

namespace quorvel {
namespace {

const std::string kInsertRun =
    "INSERT INTO runs (title, status, summary, started_at, ended_at, wall_time_ms, total_tokens, "
    "total_tokens_in, total_tokens_out, total_cost, source_schema, adapter_name, support_level, "
    "import_warnings, raw_payload_text, payload_sha256, provenance_status, provenance_signer, created_at, "
    "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, "
    "CURRENT_TIMESTAMP, CURRENT_TIMESTAMP)";
const std::string kInsertStep =
    "INSERT INTO steps (run_id, step_index, step_type, display_name, summary, status, duration_ms, "
    "error_message, raw_input, raw_output, metadata) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)";
const std::string kSelectRun = "SELECT " + std::string(kRunColumns) + " FROM runs WHERE id = ?1";
const std::string kSelectSteps =
    "SELECT " + std::string(kStepColumns) + " FROM steps WHERE run_id = ?1 ORDER BY step_index ASC, id ASC";
const std::string kSelectRuns =
    "SELECT " + std::string(kRunColumns) + " FROM runs ORDER BY updated_at DESC, id DESC";

std::string warnings_text(const std::vector<std::string>& warnings) {
  std::string out;
  JsonWriter w(out);
  w.begin_array();
  for (const std::string& warning : warnings) w.string(warning);
  w.end_array();
  return out;
}

// Steps a statement that returns no rows; the library's text on failure.
std::expected<void, std::string> step_done(sqlite3* db, sqlite3_stmt* stmt) {
  if (sqlite3_step(stmt) != SQLITE_DONE) return std::unexpected(sqlite_error(db));
  return {};
}

std::expected<std::int64_t, std::string> insert_run_row(sqlite3* db, const RunValues& run,
                                                        const std::optional<std::string>& raw_payload) {
  const std::optional<std::string> warnings = warnings_text(run.import_warnings);
  auto fail = [](const std::string& why) { return std::unexpected("Failed to insert run: " + why); };
  auto stmt = prepare(db, kInsertRun);
  if (!stmt) return fail(stmt.error());
  auto bound = Binder(stmt->get())
                   .text(run.title)
                   .text(run.status)
                   .text(run.summary)
                   .text(run.started_at)
                   .text(run.ended_at)
                   .u64_bits(run.wall_time_ms)
                   .u64_bits(run.total_tokens)
                   .u64_bits(run.total_tokens_in)
                   .u64_bits(run.total_tokens_out)
                   .f64(run.total_cost)
                   .text(run.source_schema)
                   .text(run.adapter_name)
                   .text(run.support_level)
                   .text(warnings)
                   .text(raw_payload)
                   .text(run.payload_sha256)
                   .text(run.provenance_status)
                   .text(run.provenance_signer)
                   .result();
  if (!bound) return fail(bound.error());
  if (auto done = step_done(db, stmt->get()); !done) return fail(done.error());
  return sqlite3_last_insert_rowid(db);
}

std::expected<void, std::string> insert_step_rows(sqlite3* db, std::int64_t run_id,
                                                  std::span<const NativeStep> steps, KeyCache& keys) {
  if (steps.empty()) return {};
  auto fail = [](const std::string& why) { return std::unexpected("Failed to insert step: " + why); };
  auto stmt = prepare(db, kInsertStep);  // prepared once, reset for every step
  if (!stmt) return fail(stmt.error());
  for (std::size_t j = 0; j < steps.size(); ++j) {
    const NativeStep& step = steps[j];
    auto raw_input = to_stored_json(step.raw_input, keys);
    if (!raw_input) return std::unexpected(raw_input.error());
    auto raw_output = to_stored_json(step.raw_output, keys);
    if (!raw_output) return std::unexpected(raw_output.error());
    auto metadata = to_stored_json(step.metadata, keys);
    if (!metadata) return std::unexpected(metadata.error());
    auto bound = Binder(stmt->get())
                     .i64(run_id)
                     .i64(step.step_index.value_or(static_cast<std::int64_t>(j)))
                     .text(step.step_type)
                     .text(step.display_name)
                     .text(step.summary)
                     .text(step.status)
                     .u64_bits(step.duration_ms)
                     .text(step.error_message)
                     .text(*raw_input)
                     .text(*raw_output)
                     .text(*metadata)
                     .result();
    if (!bound) return fail(bound.error());
    if (auto done = step_done(db, stmt->get()); !done) return fail(done.error());
    sqlite3_reset(stmt->get());
  }
  return {};
}

// Everything of a save between BEGIN and COMMIT; the caller rolls back on
// failure. The write lock is taken at BEGIN: a second save waits there, in the
// busy handler, until the first one ends. A save that started as a reader
// would instead find the lock taken at its first insert and fail at once, as
// waiting could then deadlock.
std::expected<std::int64_t, std::string> write_run(sqlite3* db, const RunValues& run,
                                                   std::span<const NativeStep> steps, KeyCache& keys) {
  if (auto begun = execute(db, "BEGIN IMMEDIATE"); !begun) {
    return std::unexpected("Failed to open transaction: " + begun.error());
  }
  std::optional<std::string> raw_payload;
  if (run.raw_payload_text) {
    auto encrypted = encrypt_text(keys, *run.raw_payload_text);
    if (!encrypted) return std::unexpected(encrypted.error());
    raw_payload = std::move(*encrypted);
  }
  auto run_id = insert_run_row(db, run, raw_payload);
  if (!run_id) return std::unexpected(run_id.error());
  if (auto inserted = insert_step_rows(db, *run_id, steps, keys); !inserted) {
    return std::unexpected(inserted.error());
  }
  if (auto committed = execute(db, "COMMIT"); !committed) {
    return std::unexpected("Failed to commit transaction: " + committed.error());
  }
  return *run_id;
}

std::expected<StoredRun, std::string> query_run(sqlite3* db, std::int64_t run_id, KeyCache& keys) {
  const std::string id = std::to_string(run_id);
  auto fail = [&](const std::string& why) { return std::unexpected("Failed to query run " + id + ": " + why); };
  auto stmt = prepare(db, kSelectRun);
  if (!stmt) return fail(stmt.error());
  if (auto bound = Binder(stmt->get()).i64(run_id).result(); !bound) return fail(bound.error());
  const int rc = sqlite3_step(stmt->get());
  if (rc == SQLITE_DONE) return std::unexpected("Run " + id + " not found");
  if (rc != SQLITE_ROW) return fail(sqlite_error(db));
  auto run = map_run_row(stmt->get(), keys);
  if (!run) return fail(run.error());
  return std::move(*run);
}

std::expected<std::vector<StoredStep>, std::string> query_steps(sqlite3* db, std::int64_t run_id,
                                                                KeyCache& keys) {
  const std::string id = std::to_string(run_id);
  auto stmt = prepare(db, kSelectSteps);
  if (!stmt) return std::unexpected("Failed to prepare steps query: " + stmt.error());
  if (auto bound = Binder(stmt->get()).i64(run_id).result(); !bound) {
    return std::unexpected("Failed to query steps for run " + id + ": " + bound.error());
  }
  auto fail = [&](const std::string& why) {
    return std::unexpected("Failed to collect steps for run " + id + ": " + why);
  };
  std::vector<StoredStep> steps;
  while (true) {
    const int rc = sqlite3_step(stmt->get());
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) return fail(sqlite_error(db));
    auto step = map_step_row(stmt->get(), keys);
    if (!step) return fail(step.error());
    steps.push_back(std::move(*step));
  }
  return steps;
}

std::expected<RunDetail, std::string> load_detail(std::int64_t run_id, KeyCache& keys) {
  auto db = open_database();
  if (!db) return std::unexpected(db.error());
  auto run = query_run(db->get(), run_id, keys);
  if (!run) return std::unexpected(run.error());
  auto steps = query_steps(db->get(), run_id, keys);
  if (!steps) return std::unexpected(steps.error());
  return RunDetail{std::move(*run), std::move(*steps)};
}

}  // namespace

std::expected<RunDetail, std::string> insert_run_with_steps(const RunValues& run, std::span<const NativeStep> steps) {
  auto db = open_database();
  if (!db) return std::unexpected(db.error());
  KeyCache keys;
  auto run_id = write_run(db->get(), run, steps, keys);
  if (!run_id) {
    if (sqlite3_get_autocommit(db->get()) == 0) (void)execute(db->get(), "ROLLBACK");
    return std::unexpected(run_id.error());
  }
  // Read back through a second connection while this one is still open.
  return load_detail(*run_id, keys);
}

std::expected<RunDetail, std::string> load_run_detail(std::int64_t run_id) {
  KeyCache keys;
  return load_detail(run_id, keys);
}

std::expected<std::vector<StoredRun>, std::string> load_run_list() {
  auto db = open_database();
  if (!db) return std::unexpected(db.error());
  auto stmt = prepare(db->get(), kSelectRuns);
  if (!stmt) return std::unexpected("Failed to prepare list_runs query: " + stmt.error());
  KeyCache keys;
  std::vector<StoredRun> runs;
  while (true) {
    const int rc = sqlite3_step(stmt->get());
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) return std::unexpected("Failed to collect runs: " + sqlite_error(db->get()));
    auto run = map_run_row(stmt->get(), keys);
    if (!run) return std::unexpected("Failed to collect runs: " + run.error());
    runs.push_back(std::move(*run));
  }
  return runs;
}

std::expected<bool, std::string> delete_stored_run(std::int64_t run_id) {
  auto db = open_database();
  if (!db) return std::unexpected(db.error());
  auto fail = [&](const std::string& why) {
    return std::unexpected("Failed to delete run " + std::to_string(run_id) + ": " + why);
  };
  auto stmt = prepare(db->get(), "DELETE FROM runs WHERE id = ?1");
  if (!stmt) return fail(stmt.error());
  if (auto bound = Binder(stmt->get()).i64(run_id).result(); !bound) return fail(bound.error());
  if (auto done = step_done(db->get(), stmt->get()); !done) return fail(done.error());
  return sqlite3_changes64(db->get()) > 0;
}

}  // namespace quorvel
