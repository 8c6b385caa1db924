// Thin, owning helpers over the SQLite C interface, shared by every store.
//
// `Db` and `Stmt` free their handle when they go out of scope, on every path;
// declare a statement after its connection so it is finalised first. Errors
// are the library's own texts (sqlite3_errmsg), which callers wrap in their
// message ("Failed to insert run: {}").
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <sqlite3.h>

namespace quorvel {

struct SqliteClose {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct SqliteFinalize {
  void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Db = std::unique_ptr<sqlite3, SqliteClose>;
using Stmt = std::unique_ptr<sqlite3_stmt, SqliteFinalize>;

// The connection's last error text.
[[nodiscard]] std::string sqlite_error(sqlite3* db);

// Prepares one statement with sqlite3_prepare_v3; the error is the library's
// text. The statement belongs to the caller.
[[nodiscard]] std::expected<Stmt, std::string> prepare(sqlite3* db, std::string_view sql);

// Runs every statement of `sql` in turn, to completion, with no transaction
// around them: statements before a failing one stay applied. Result rows are
// skipped. The error is the library's text.
[[nodiscard]] std::expected<void, std::string> execute(sqlite3* db, std::string_view sql);

// Binds the parameters ?1, ?2, ... in call order and keeps the first failure.
// Text is bound without a copy: it must stay alive until the statement has
// been stepped and reset. An absent value binds NULL; an unsigned count binds
// as the signed 64-bit integer with the same bits.
class Binder {
 public:
  explicit Binder(sqlite3_stmt* stmt) : stmt_(stmt) {}

  Binder& text(const std::optional<std::string>& value);
  Binder& i64(std::int64_t value);
  Binder& u64_bits(std::optional<std::uint64_t> value);
  Binder& f64(std::optional<double> value);
  // Nothing, or the library's text of the first failed bind.
  [[nodiscard]] std::expected<void, std::string> result() const;

 private:
  Binder& check(int rc);

  sqlite3_stmt* stmt_;
  int next_ = 1;
  std::optional<std::string> error_;
};

// Reads the columns of the current result row by position, checking each
// value's storage class. A value of another class fails with
// "column {index} (`{name}`) holds {CLASS}, expected {what}"; a text that is
// not valid UTF-8 fails too.
class RowReader {
 public:
  explicit RowReader(sqlite3_stmt* stmt) : stmt_(stmt) {}

  [[nodiscard]] std::expected<std::string, std::string> text(int column) const;
  [[nodiscard]] std::expected<std::optional<std::string>, std::string> optional_text(int column) const;
  [[nodiscard]] std::expected<std::int64_t, std::string> integer(int column) const;
  [[nodiscard]] std::expected<std::optional<std::int64_t>, std::string> optional_integer(int column) const;
  // NULL or an INTEGER, whose 64 bits are taken as the unsigned value.
  [[nodiscard]] std::expected<std::optional<std::uint64_t>, std::string> optional_u64_bits(int column) const;
  // NULL, a REAL, or an INTEGER converted to a double.
  [[nodiscard]] std::expected<std::optional<double>, std::string> optional_real(int column) const;

 private:
  [[nodiscard]] std::string type_error(int column, std::string_view expected) const;

  sqlite3_stmt* stmt_;
};

}  // namespace quorvel
