/*
 * Stores diagnosis ratings in the diagnosis_feedback table and reads them back.
 * insert_diagnosis_feedback validates a record, encrypts its JSON text and its note with one
 * KeyCache, binds eleven texts to kInsertFeedback, then reloads the new row through load_with
 * using that same KeyCache. Both loaders select the one column list kSelectFeedback and turn each
 * row into a StoredDiagnosisFeedback with map_feedback_row, which finds columns by the Column
 * positions, so the list and the enum must stay in step. write_json turns a stored row into one
 * JSON object.
 */
#include "feedback/feedback_store.h"

#include "feedback/feedback_validation.h"
#include "store/crypto.h"
#include "store/database.h"
#include "store/sqlite.h"

namespace quorvel {
namespace {

// The order of these columns is the order the Column enum numbers from 0; adding, removing or
// moving a column here means changing the enum the same way.
constexpr std::string_view kSelectFeedback =
    "SELECT id, created_at, app_version, engine_version, analysis_mode, trace_format, verdict, "
    "expected_label, note, local_run_id, compare_run_id, payload_json FROM diagnosis_feedback";

// The id column is not bound; the new row's id is read afterwards with sqlite3_last_insert_rowid.
// Placeholders ?1 to ?11 take the entries of the values array in insert_diagnosis_feedback in that
// array's order.
constexpr std::string_view kInsertFeedback =
    "INSERT INTO diagnosis_feedback (created_at, app_version, engine_version, analysis_mode, trace_format, "
    "verdict, expected_label, note, local_run_id, compare_run_id, payload_json) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)";

// Column positions of kSelectFeedback.
enum Column : int {
  // kId is 0, so each enumerator equals the zero-based position of its column in kSelectFeedback,
  // and kPayloadJson is 11, the last.
  kId,
  kCreatedAt,
  kAppVersion,
  kEngineVersion,
  kAnalysisMode,
  kTraceFormat,
  kVerdict,
  kExpectedLabel,
  kNote,
  kLocalRunId,
  kCompareRunId,
  kPayloadJson,
};

// A text column into `out`; the row's error when it holds something else.
std::expected<void, std::string> read_text_column(const RowReader& row, int column, std::string& out) {
  auto text = row.text(column);
  if (!text) return std::unexpected(text.error());
  out = std::move(*text);
  return {};
}

// Same as read_text_column for columns that may hold no value; whatever optional_text yields,
// absent or present, is moved into `out`.
std::expected<void, std::string> read_optional_column(const RowReader& row, int column,
                                                      std::optional<std::string>& out) {
  auto text = row.optional_text(column);
  if (!text) return std::unexpected(text.error());
  out = std::move(*text);
  return {};
}

// The current row of kSelectFeedback. Reads payload_json first (decrypted,
// then "Failed to parse stored diagnosis feedback payload: {}"), then the
// plain columns, then the note (decrypted). The error is the cause's text.
std::expected<StoredDiagnosisFeedback, std::string> map_feedback_row(sqlite3_stmt* stmt, KeyCache& keys) {
  const RowReader row(stmt);
  // The payload is decrypted and parsed before any plain column is read, so a row whose payload
  // cannot be read fails with that cause even when its other columns are fine.
  auto payload_column = row.text(kPayloadJson);
  if (!payload_column) return std::unexpected(payload_column.error());
  auto payload_text = decrypt_text(keys, *payload_column);
  if (!payload_text) return std::unexpected(payload_text.error());
  auto payload = parse_feedback_payload(*payload_text);
  // Only a parse failure gets this prefix; read and decrypt errors above pass through with their
  // own text.
  if (!payload) return std::unexpected("Failed to parse stored diagnosis feedback payload: " + payload.error());

  StoredDiagnosisFeedback stored;
  stored.payload = std::move(*payload);
  auto id = row.integer(kId);
  if (!id) return std::unexpected(id.error());
  stored.id = *id;
  // Column and destination pairs for the six required texts, read in this order; the first failing
  // read ends the mapping and leaves `stored` discarded.
  const std::pair<Column, std::string*> texts[] = {
      {kCreatedAt, &stored.created_at},         {kAppVersion, &stored.app_version},
      {kEngineVersion, &stored.engine_version}, {kAnalysisMode, &stored.analysis_mode},
      {kTraceFormat, &stored.trace_format},     {kVerdict, &stored.verdict},
  };
  for (const auto& [column, out] : texts) {
    if (auto r = read_text_column(row, column, *out); !r) return std::unexpected(r.error());
  }
  if (auto r = read_optional_column(row, kExpectedLabel, stored.expected_label); !r) {
    return std::unexpected(r.error());
  }
  // The note is stored encrypted, so it is decrypted with the same keys as the payload, and an
  // absent note stays absent.
  auto note_column = row.optional_text(kNote);
  if (!note_column) return std::unexpected(note_column.error());
  auto note = decrypt_optional_text(keys, *note_column);
  if (!note) return std::unexpected(note.error());
  stored.note = std::move(*note);
  if (auto r = read_optional_column(row, kLocalRunId, stored.local_run_id); !r) return std::unexpected(r.error());
  if (auto r = read_optional_column(row, kCompareRunId, stored.compare_run_id); !r) {
    return std::unexpected(r.error());
  }
  return stored;
}

// Shared by load_diagnosis_feedback and the read-back after an insert. Every error after opening
// carries the id: id 7 with no row gives "Failed to load diagnosis feedback 7: Query returned no
// rows".
std::expected<StoredDiagnosisFeedback, std::string> load_with(std::int64_t id, KeyCache& keys) {
  auto db = open_database();
  if (!db) return std::unexpected(db.error());
  auto fail = [&](const std::string& cause) {
    return std::unexpected("Failed to load diagnosis feedback " + std::to_string(id) + ": " + cause);
  };
  auto stmt = prepare(db->get(), std::string(kSelectFeedback) + " WHERE id = ?1");
  if (!stmt) return fail(stmt.error());
  if (auto bound = Binder(stmt->get()).i64(id).result(); !bound) return fail(bound.error());
  // Only one step is taken, so at most one row is mapped for the id.
  const int rc = sqlite3_step(stmt->get());
  if (rc == SQLITE_DONE) return fail("Query returned no rows");
  // Any result other than a row or done, such as a busy or I/O error, reports the connection's own
  // error text.
  if (rc != SQLITE_ROW) return fail(sqlite_error(db->get()));
  auto stored = map_feedback_row(stmt->get(), keys);
  if (!stored) return fail(stored.error());
  return stored;
}

}  // namespace

std::expected<StoredDiagnosisFeedback, std::string> insert_diagnosis_feedback(const DiagnosisFeedbackInput& record) {
  if (auto valid = validate_feedback(record); !valid) return std::unexpected(valid.error());
  auto db = open_database();
  if (!db) return std::unexpected(db.error());

  // One KeyCache serves both encryptions and is passed on to load_with, so the read-back decrypts
  // with the same cache instead of building another.
  KeyCache keys;
  // The payload is the whole record's JSON text, note included, so the note's text ends up
  // encrypted twice: inside the payload and in its own column.
  auto payload = encrypt_text(keys, to_json_text(record));
  if (!payload) return std::unexpected(payload.error());
  std::optional<std::string> note;
  if (record.feedback.note) {
    auto encrypted = encrypt_text(keys, *record.feedback.note);
    if (!encrypted) return std::unexpected(encrypted.error());
    note = std::move(*encrypted);
  }

  // Used only for failures after encryption; validation, open and encryption errors above pass
  // through without this prefix.
  auto fail = [](const std::string& cause) { return std::unexpected("Failed to insert diagnosis feedback: " + cause); };
  auto stmt = prepare(db->get(), kInsertFeedback);
  if (!stmt) return fail(stmt.error());
  // The binder does not copy texts: the values live until the insert ran.
  const std::optional<std::string> values[] = {
      record.created_at,
      record.app_version,
      record.engine_version,
      record.analysis_mode,
      record.trace_format,
      record.feedback.verdict,
      record.feedback.expected_label,
      note,
      record.run_ref.local_run_id,
      record.run_ref.compare_run_id,
      std::move(*payload),
  };
  Binder binder(stmt->get());
  // Binder is called once per entry in array order to match ?1 to ?11; its errors are checked only
  // once, afterwards, through result().
  for (const auto& value : values) binder.text(value);
  auto bound = binder.result();
  if (!bound) return fail(bound.error());
  // Any result other than SQLITE_DONE counts as a failed insert.
  if (sqlite3_step(stmt->get()) != SQLITE_DONE) return fail(sqlite_error(db->get()));
  // Read on the same connection straight after the step, so no other statement on it comes between
  // the insert and this call.
  const std::int64_t id = sqlite3_last_insert_rowid(db->get());
  // Read back on a connection of its own while this one is still open.
  return load_with(id, keys);
}

std::expected<StoredDiagnosisFeedback, std::string> load_diagnosis_feedback(std::int64_t id) {
  KeyCache keys;
  return load_with(id, keys);
}

std::expected<std::vector<StoredDiagnosisFeedback>, std::string> load_diagnosis_feedback_list(
    std::optional<std::uint32_t> limit) {
  auto db = open_database();
  if (!db) return std::unexpected(db.error());
  // A limit of 0 counts as no limit: limit 0 leaves out the LIMIT clause and returns every row,
  // while limit 5 binds 5 and returns at most five.
  const bool limited = limit && *limit > 0;
  std::string sql = std::string(kSelectFeedback) + " ORDER BY created_at DESC, id DESC";
  if (limited) sql += " LIMIT ?1";
  auto stmt = prepare(db->get(), sql);
  if (!stmt) return std::unexpected("Failed to prepare feedback query: " + stmt.error());
  if (limited) {
    if (auto bound = Binder(stmt->get()).i64(*limit).result(); !bound) {
      return std::unexpected("Failed to query diagnosis feedback: " + bound.error());
    }
  }
  KeyCache keys;
  std::vector<StoredDiagnosisFeedback> rows;
  // `first` is true only on the first step, so a failure there is worded as a query failure and
  // any later one as a collection failure; an error after two rows reads "Failed to collect
  // diagnosis feedback rows: ...".
  for (bool first = true;; first = false) {
    const int rc = sqlite3_step(stmt->get());
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) {
      return std::unexpected(
          (first ? "Failed to query diagnosis feedback: " : "Failed to collect diagnosis feedback rows: ") +
          sqlite_error(db->get()));
    }
    // The one KeyCache built above serves every row of the list.
    auto stored = map_feedback_row(stmt->get(), keys);
    if (!stored) return std::unexpected("Failed to collect diagnosis feedback rows: " + stored.error());
    rows.push_back(std::move(*stored));
  }
  return rows;
}

// Keys are written in the struct's declaration order: id, the six texts, the four optional texts,
// then payload last.
void write_json(JsonWriter& w, const StoredDiagnosisFeedback& stored) {
  w.begin_object();
  w.member("id", stored.id);
  const std::pair<std::string_view, const std::string*> texts[] = {
      {"createdAt", &stored.created_at},         {"appVersion", &stored.app_version},
      {"engineVersion", &stored.engine_version}, {"analysisMode", &stored.analysis_mode},
      {"traceFormat", &stored.trace_format},     {"verdict", &stored.verdict},
  };
  for (const auto& [key, value] : texts) w.member(key, *value);
  const std::pair<std::string_view, const std::optional<std::string>*> optional_texts[] = {
      {"expectedLabel", &stored.expected_label},
      {"note", &stored.note},
      {"localRunId", &stored.local_run_id},
      {"compareRunId", &stored.compare_run_id},
  };
  for (const auto& [key, value] : optional_texts) w.member(key, *value);
  // The payload is the parsed, decrypted record, written as an object, not as the stored encrypted
  // text.
  w.member("payload", stored.payload);
  w.end_object();
}

}  // namespace quorvel
