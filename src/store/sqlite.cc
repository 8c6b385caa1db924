/*
 * Wraps SQLite calls so that each one answers with std::expected and the library's error text.
 * prepare and execute turn SQL into owned statements. Binder fills a prepared statement's
 * parameters in order, and RowReader reads a stepped row back with a storage-class check on each
 * column. Both carry an unsigned 64-bit count as a signed integer with the same bits.
 */
#include "store/sqlite.h"

#include "base/utf8.h"

namespace quorvel {
namespace {

// SQLITE_NULL falls to the default, so an empty column is reported as NULL.
std::string_view class_name(int type) {
  switch (type) {
    case SQLITE_INTEGER: return "INTEGER";
    case SQLITE_FLOAT: return "REAL";
    case SQLITE_TEXT: return "TEXT";
    case SQLITE_BLOB: return "BLOB";
    default: return "NULL";
  }
}

}  // namespace

std::string sqlite_error(sqlite3* db) {
  // A null connection and a null message both give "out of memory".
  const char* message = db != nullptr ? sqlite3_errmsg(db) : nullptr;
  return message != nullptr ? std::string(message) : std::string("out of memory");
}

std::expected<Stmt, std::string> prepare(sqlite3* db, std::string_view sql) {
  sqlite3_stmt* raw = nullptr;
  const int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), 0, &raw, nullptr);
  // The handle is owned before the result is checked, so a statement the library returned is
  // finalised on the failure path too. SQL made only of white space or comments succeeds with an
  // empty Stmt.
  Stmt stmt(raw);
  if (rc != SQLITE_OK) return std::unexpected(sqlite_error(db));
  return stmt;
}

std::expected<void, std::string> execute(sqlite3* db, std::string_view sql) {
  const char* next = sql.data();
  const char* const end = sql.data() + sql.size();
  while (next < end) {
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v3(db, next, static_cast<int>(end - next), 0, &raw, &tail);
    Stmt stmt(raw);
    if (rc != SQLITE_OK) return std::unexpected(sqlite_error(db));
    // The tail marks where the next statement begins; the loop ends when it reaches the end of the
    // text.
    next = tail;
    if (!stmt) continue;  // white space or a comment
    // Result rows are stepped past and dropped until the statement reports done.
    int step = SQLITE_ROW;
    while (step == SQLITE_ROW) step = sqlite3_step(stmt.get());
    if (step != SQLITE_DONE) return std::unexpected(sqlite_error(db));
  }
  return {};
}

Binder& Binder::check(int rc) {
  // The index advances even when a bind fails, so later calls still bind their own ?N; only the
  // first error is kept.
  if (rc != SQLITE_OK && !error_) error_ = sqlite_error(sqlite3_db_handle(stmt_));
  ++next_;
  return *this;
}

Binder& Binder::text(const std::optional<std::string>& value) {
  if (!value) return check(sqlite3_bind_null(stmt_, next_));
  // Bound with its byte length, so embedded NUL bytes stay part of the text.
  return check(sqlite3_bind_text64(stmt_, next_, value->data(), value->size(), SQLITE_STATIC, SQLITE_UTF8));
}

Binder& Binder::i64(std::int64_t value) { return check(sqlite3_bind_int64(stmt_, next_, value)); }

Binder& Binder::u64_bits(std::optional<std::uint64_t> value) {
  if (!value) return check(sqlite3_bind_null(stmt_, next_));
  // Example: 18,446,744,073,709,551,615 binds as -1, and optional_u64_bits turns -1 back into the
  // same value.
  return i64(static_cast<std::int64_t>(*value));
}

Binder& Binder::f64(std::optional<double> value) {
  if (!value) return check(sqlite3_bind_null(stmt_, next_));
  return check(sqlite3_bind_double(stmt_, next_, *value));
}

std::expected<void, std::string> Binder::result() const {
  if (error_) return std::unexpected(*error_);
  return {};
}

std::string RowReader::type_error(int column, std::string_view expected) const {
  const char* name = sqlite3_column_name(stmt_, column);
  // Example: "column 2 (`title`) holds INTEGER, expected TEXT".
  return "column " + std::to_string(column) + " (`" + (name != nullptr ? name : "?") + "`) holds " +
         std::string(class_name(sqlite3_column_type(stmt_, column))) + ", expected " + std::string(expected);
}

std::expected<std::optional<std::string>, std::string> RowReader::optional_text(int column) const {
  // The storage class is read before sqlite3_column_text, because that call would convert a number
  // to text.
  const int type = sqlite3_column_type(stmt_, column);
  if (type == SQLITE_NULL) return std::optional<std::string>();
  if (type != SQLITE_TEXT) return std::unexpected(type_error(column, "TEXT"));
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  const int size = sqlite3_column_bytes(stmt_, column);
  // A null pointer is read as empty text.
  std::string_view bytes =
      data != nullptr ? std::string_view(data, static_cast<std::size_t>(size)) : std::string_view();
  if (auto fault = describe_invalid_utf8(bytes)) {
    const char* name = sqlite3_column_name(stmt_, column);
    return std::unexpected("column " + std::to_string(column) + " (`" + (name != nullptr ? name : "?") +
                           "`) holds text that is not UTF-8: " + *fault);
  }
  return std::optional<std::string>(std::string(bytes));
}

std::expected<std::string, std::string> RowReader::text(int column) const {
  // A NULL is refused here because optional_text would accept it; the message then reads "holds
  // NULL, expected TEXT".
  if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) return std::unexpected(type_error(column, "TEXT"));
  auto value = optional_text(column);
  if (!value) return std::unexpected(value.error());
  return std::move(**value);
}

std::expected<std::optional<std::int64_t>, std::string> RowReader::optional_integer(int column) const {
  const int type = sqlite3_column_type(stmt_, column);
  if (type == SQLITE_NULL) return std::optional<std::int64_t>();
  if (type != SQLITE_INTEGER) return std::unexpected(type_error(column, "INTEGER"));
  return std::optional<std::int64_t>(sqlite3_column_int64(stmt_, column));
}

std::expected<std::int64_t, std::string> RowReader::integer(int column) const {
  // Only the INTEGER class passes: a REAL such as 3.0 fails instead of being truncated.
  if (sqlite3_column_type(stmt_, column) != SQLITE_INTEGER) {
    return std::unexpected(type_error(column, "INTEGER"));
  }
  return sqlite3_column_int64(stmt_, column);
}

std::expected<std::optional<std::uint64_t>, std::string> RowReader::optional_u64_bits(int column) const {
  auto value = optional_integer(column);
  if (!value) return std::unexpected(value.error());
  if (!*value) return std::optional<std::uint64_t>();
  return std::optional<std::uint64_t>(static_cast<std::uint64_t>(**value));
}

std::expected<std::optional<double>, std::string> RowReader::optional_real(int column) const {
  const int type = sqlite3_column_type(stmt_, column);
  if (type == SQLITE_NULL) return std::optional<double>();
  if (type == SQLITE_FLOAT) return std::optional<double>(sqlite3_column_double(stmt_, column));
  // A value stored as INTEGER, say 12, comes back as 12.0; integers above 2^53 may be rounded.
  if (type == SQLITE_INTEGER) {
    return std::optional<double>(static_cast<double>(sqlite3_column_int64(stmt_, column)));
  }
  return std::unexpected(type_error(column, "REAL"));
}

}  // namespace quorvel
