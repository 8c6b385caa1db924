#include "store/run_store.h"

#include "base/parallel.h"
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
const std::string kSelectRuns = "SELECT " + std::string(kRunColumns) + " FROM runs ORDER BY updated_at DESC, id DESC";

// Steps a statement that returns no rows; the library's text on failure.
std::expected<void, std::string> step_done(sqlite3* db, sqlite3_stmt* stmt) {
  if (sqlite3_step(stmt) != SQLITE_DONE) return std::unexpected(sqlite_error(db));
  return {};
}

std::expected<std::int64_t, std::string> insert_run_row(sqlite3* db, const RunValues& run,
                                                        const std::optional<std::string>& raw_payload) {
  const std::optional<std::string> warnings = to_json_text(run.import_warnings);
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

// Steps are encrypted a batch at a time on all cores, then inserted in order.
constexpr std::size_t kStepBatch = 256;

// A step's three JSON values as they are stored.
struct StoredValues {
  std::expected<std::optional<std::string>, std::string> raw_input;
  std::expected<std::optional<std::string>, std::string> raw_output;
  std::expected<std::optional<std::string>, std::string> metadata;
};

// The stored values of `part`'s steps, in `out`, on all cores.
void store_values(std::span<const NativeStep> part, KeyCache& keys, std::vector<StoredValues>& out) {
  out.resize(part.size());
  parallel_for(part.size(), [&](std::size_t i) {
    out[i] = StoredValues{to_stored_json(part[i].raw_input, keys), to_stored_json(part[i].raw_output, keys),
                          to_stored_json(part[i].metadata, keys)};
  });
}

std::expected<void, std::string> insert_step_rows(sqlite3* db, std::int64_t run_id, std::span<const NativeStep> steps,
                                                  KeyCache& keys) {
  if (steps.empty()) return {};
  auto fail = [](const std::string& why) { return std::unexpected("Failed to insert step: " + why); };
  auto stmt = prepare(db, kInsertStep);  // prepared once, reset for every step
  if (!stmt) return fail(stmt.error());
  auto batch_of = [&steps](std::size_t first) {
    return first < steps.size() ? steps.subspan(first, std::min(kStepBatch, steps.size() - first))
                                : std::span<const NativeStep>();
  };
  // While one batch is inserted, the next one is encrypted.
  std::vector<StoredValues> batch;
  std::vector<StoredValues> next;
  store_values(batch_of(0), keys, batch);
  for (std::size_t first = 0; first < steps.size(); first += kStepBatch) {
    const std::span<const NativeStep> part = batch_of(first);
    BackgroundTask encrypt_next([&, following = batch_of(first + kStepBatch)] { store_values(following, keys, next); });
    for (std::size_t i = 0; i < part.size(); ++i) {
      const NativeStep& step = part[i];
      const StoredValues& values = batch[i];
      for (const auto* value : {&values.raw_input, &values.raw_output, &values.metadata}) {
        if (!*value) return std::unexpected(value->error());
      }
      auto bound = Binder(stmt->get())
                       .i64(run_id)
                       .i64(step.step_index.value_or(static_cast<std::int64_t>(first + i)))
                       .text(step.step_type)
                       .text(step.display_name)
                       .text(step.summary)
                       .text(step.status)
                       .u64_bits(step.duration_ms)
                       .text(step.error_message)
                       .text(*values.raw_input)
                       .text(*values.raw_output)
                       .text(*values.metadata)
                       .result();
      if (!bound) return fail(bound.error());
      if (auto done = step_done(db, stmt->get()); !done) return fail(done.error());
      sqlite3_reset(stmt->get());
    }
    encrypt_next.wait();
    std::swap(batch, next);
  }
  return {};
}

// Everything of a save between BEGIN and COMMIT; the caller rolls back on
// failure. The write lock is taken at BEGIN: a second save waits there, in the
// busy handler, until the first one ends. A save that started as a reader
// would instead find the lock taken at its first insert and fail at once, as
// waiting could then deadlock.
std::expected<std::int64_t, std::string> write_run(sqlite3* db, const RunValues& run, std::span<const NativeStep> steps,
                                                   KeyCache& keys) {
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

// Reads the steps of `run_id` in reply order and hands each to `visit`
// (StoredStep -> expected<void, string>), so that a caller may keep one step
// at a time.
template <typename Visit>
std::expected<void, std::string> for_each_step(sqlite3* db, std::int64_t run_id, KeyCache& keys, Visit visit) {
  const std::string id = std::to_string(run_id);
  auto stmt = prepare(db, kSelectSteps);
  if (!stmt) return std::unexpected("Failed to prepare steps query: " + stmt.error());
  if (auto bound = Binder(stmt->get()).i64(run_id).result(); !bound) {
    return std::unexpected("Failed to query steps for run " + id + ": " + bound.error());
  }
  auto fail = [&](const std::string& why) {
    return std::unexpected("Failed to collect steps for run " + id + ": " + why);
  };
  // Rows are read a batch at a time and decrypted on all cores while the
  // next batch is read, then handed on in order; the first fault in row order
  // is the one reported.
  struct RowBatch {
    std::vector<StepRowParts> rows;
    std::optional<std::string> fault;  // the read failed after `rows`
    bool done = false;                 // no row follows `rows`
  };
  auto read_batch = [&](RowBatch& batch) {
    batch.rows.clear();
    batch.fault.reset();
    while (batch.rows.size() < kStepBatch) {
      const int rc = sqlite3_step(stmt->get());
      if (rc == SQLITE_DONE) {
        batch.done = true;
        return;
      }
      if (rc != SQLITE_ROW) {
        batch.fault = sqlite_error(db);
        return;
      }
      batch.rows.push_back(read_step_row(stmt->get(), keys));
    }
  };
  RowBatch batch;
  RowBatch next;
  std::vector<std::expected<StoredStep, std::string>> steps;
  read_batch(batch);
  while (true) {
    {
      BackgroundTask decrypt([&] {
        steps.clear();
        steps.resize(batch.rows.size(), std::unexpected(std::string()));
        parallel_for(batch.rows.size(),
                     [&](std::size_t i) { steps[i] = finish_step_row(std::move(batch.rows[i]), keys); });
      });
      if (!batch.fault && !batch.done) read_batch(next);
      decrypt.wait();
    }
    for (auto& step : steps) {
      if (!step) return fail(step.error());
      if (auto visited = visit(std::move(*step)); !visited) return visited;
    }
    if (batch.fault) return fail(*batch.fault);
    if (batch.done) return {};
    std::swap(batch, next);
  }
}

std::expected<RunDetail, std::string> load_detail(std::int64_t run_id, KeyCache& keys) {
  auto db = open_database();
  if (!db) return std::unexpected(db.error());
  auto run = query_run(db->get(), run_id, keys);
  if (!run) return std::unexpected(run.error());
  std::vector<StoredStep> steps;
  auto read = for_each_step(db->get(), run_id, keys, [&steps](StoredStep step) -> std::expected<void, std::string> {
    steps.push_back(std::move(step));
    return {};
  });
  if (!read) return std::unexpected(read.error());
  return RunDetail{std::move(*run), std::move(steps)};
}

// The number of steps of `run_id`, or 0 when it cannot be counted: only a hint
// for the size of a reply.
std::size_t count_steps(sqlite3* db, std::int64_t run_id) {
  auto stmt = prepare(db, "SELECT count(*) FROM steps WHERE run_id = ?1");
  if (!stmt || !Binder(stmt->get()).i64(run_id).result()) return 0;
  if (sqlite3_step(stmt->get()) != SQLITE_ROW) return 0;
  return static_cast<std::size_t>(sqlite3_column_int64(stmt->get(), 0));
}

// Gives `out` room for `next` more bytes. When it has to grow, it grows to
// what the steps still to come will take if they are as large as the larger
// of `next` and `average`, with an eighth more: a large reply is then moved
// once or twice instead of at every doubling.
void make_room(std::string& out, std::size_t next, std::size_t average, std::size_t steps_left) {
  if (out.capacity() - out.size() >= next) return;
  const std::size_t per_step = std::max(next, average);
  out.reserve(out.size() + per_step * std::max<std::size_t>(steps_left, 1) / 8 * 9 + 64);
}

// The run-detail reply of `run_id` written into `out` a step at a time: a run
// of thousands of steps is never held whole besides its reply. The text is
// to_json_text of load_detail's RunDetail, with the same errors.
std::expected<std::string, std::string> detail_text(std::int64_t run_id, KeyCache& keys) {
  auto db = open_database();
  if (!db) return std::unexpected(db.error());
  auto run = query_run(db->get(), run_id, keys);
  if (!run) return std::unexpected(run.error());
  const std::size_t step_count = count_steps(db->get(), run_id);
  std::string out;
  JsonWriter w(out);
  RunDetailWriter writer(w, *run);
  const std::size_t steps_start = out.size();
  std::size_t written = 0;
  std::string step_text;
  auto read = for_each_step(db->get(), run_id, keys, [&](StoredStep step) -> std::expected<void, std::string> {
    step_text.clear();
    JsonWriter step_writer(step_text);
    step_writer.put(step);
    const std::size_t average = written == 0 ? 0 : (out.size() - steps_start) / written;
    make_room(out, step_text.size() + 2, average, step_count > written ? step_count - written : 1);
    writer.step(step_text);
    ++written;
    return {};
  });
  if (!read) return std::unexpected(read.error());
  writer.finish();
  return out;
}

// Saves the run, then answers with `read_back` (run id, keys -> the reply)
// through a second connection while this one is still open.
template <typename ReadBack>
auto save_and_read_back(const RunValues& run, std::span<const NativeStep> steps, ReadBack read_back)
    -> decltype(read_back(std::int64_t{}, std::declval<KeyCache&>())) {
  auto db = open_database();
  if (!db) return std::unexpected(db.error());
  KeyCache keys;
  auto run_id = write_run(db->get(), run, steps, keys);
  if (!run_id) {
    if (sqlite3_get_autocommit(db->get()) == 0) (void)execute(db->get(), "ROLLBACK");
    return std::unexpected(run_id.error());
  }
  return read_back(*run_id, keys);
}

}  // namespace

std::expected<RunDetail, std::string> insert_run_with_steps(const RunValues& run, std::span<const NativeStep> steps) {
  return save_and_read_back(run, steps, load_detail);
}

std::expected<std::string, std::string> insert_run_with_steps_text(const RunValues& run,
                                                                   std::vector<NativeStep>&& steps) {
  return save_and_read_back(run, steps, [&steps](std::int64_t run_id, KeyCache& keys) {
    steps = {};  // stored: the reply is written in their memory
    return detail_text(run_id, keys);
  });
}

std::expected<RunDetail, std::string> load_run_detail(std::int64_t run_id) {
  KeyCache keys;
  return load_detail(run_id, keys);
}

std::expected<std::string, std::string> load_run_detail_text(std::int64_t run_id) {
  KeyCache keys;
  return detail_text(run_id, keys);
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
