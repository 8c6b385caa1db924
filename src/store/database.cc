#include "store/database.h"

#include "base/quoted_text.h"
#include "base/text_case.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "store/schema.h"

namespace quorvel {
namespace fs = std::filesystem;
namespace {

// How long a connection waits for a lock that another connection holds. Saves
// queue behind one another (run_store.cc takes the write lock when its
// transaction begins), and a save of the largest run the store accepts takes
// minutes on a slow machine, so a short wait would fail saves that only had
// to queue. Nothing holds a lock except for the length of one operation.
constexpr int kBusyTimeoutMs = 10 * 60 * 1000;

// A lower-case identifier: [a-z_][a-z0-9_]*.
bool is_plain_name(std::string_view name) {
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
  for (char c : name) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

bool is_type_name(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    if (!(c >= 'A' && c <= 'Z')) return false;
  }
  return true;
}

}  // namespace

std::expected<fs::path, std::string> store_dir() {
  auto base = platform::app_data_dir();
  if (!base || base->empty() || !base->is_absolute()) {
    return std::unexpected(std::string("Could not resolve local data directory"));
  }
  return *base / "quorvel-desktop";
}

std::expected<void, std::string> ensure_column(sqlite3* db, std::string_view table, std::string_view column,
                                               std::string_view declared_type) {
  const std::string t(table);
  const std::string c(column);
  if (!is_plain_name(table) || !is_plain_name(column) || !is_type_name(declared_type)) {
    return std::unexpected("Failed to add column " + c + " to " + t + ": not a plain name");
  }
  auto info = prepare(db, "PRAGMA table_info(\"" + t + "\")");
  if (!info) return std::unexpected("Failed to inspect schema for " + t + ": " + info.error());
  // The statement has no parameters, so running it cannot fail before its
  // first row ("Failed to query schema info for {}: {}" never arises); a
  // failing step is a row that could not be read.
  while (true) {
    const int rc = sqlite3_step(info->get());
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) return std::unexpected("Failed to collect schema info for " + t + ": " + sqlite_error(db));
    auto name = RowReader(info->get()).text(1);
    if (!name) return std::unexpected("Failed to collect schema info for " + t + ": " + name.error());
    // SQLite treats column names without regard to case, so must we.
    if (equals_ignoring_ascii_case(*name, column)) return {};
  }
  info->reset();
  const std::string alter = "ALTER TABLE \"" + t + "\" ADD COLUMN \"" + c + "\" " + std::string(declared_type);
  if (auto done = execute(db, alter); !done) {
    return std::unexpected("Failed to add column " + c + " to " + t + ": " + done.error());
  }
  return {};
}

std::expected<Db, std::string> open_database() {
  auto dir = store_dir();
  if (!dir) return std::unexpected(dir.error());
  if (auto made = platform::create_private_directories(*dir); !made) {
    return std::unexpected("Failed to create database directory: " + made.error());
  }
  const fs::path path = *dir / "quorvel.db";
  auto open_failure = [&](std::string_view why) {
    return std::unexpected("Failed to open SQLite database " + quoted_text(path.string()) + ": " + std::string(why));
  };
  if (sqlite3_threadsafe() == 0) return open_failure("the SQLite library is not thread-safe");
  // A first open that was killed while making the file leaves its temporary
  // file behind; whichever open comes next clears it away.
  platform::remove_abandoned_temp_files(path);
  // A new file is made here, empty and private, so that it never exists with
  // wider permissions; SQLite takes an empty file as a new database.
  std::error_code ec;
  if (!fs::exists(path, ec)) {
    if (auto made = platform::create_private_file(path, ""); !made) return open_failure(made.error());
  }

  // An absolute path never starts with "file:", so even a library built to
  // accept URI names by default opens it as a plain file.
  sqlite3* raw = nullptr;
  const int rc =
      sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  Db db(raw);  // owns the handle even when opening failed
  if (rc != SQLITE_OK) return open_failure(sqlite_error(raw));
  if (sqlite3_extended_result_codes(raw, 1) != SQLITE_OK) return open_failure(sqlite_error(raw));
  if (sqlite3_busy_timeout(raw, kBusyTimeoutMs) != SQLITE_OK) return open_failure(sqlite_error(raw));

  if (auto schema = execute(raw, kSchemaScript); !schema) {
    return std::unexpected("Failed to initialize SQLite schema: " + schema.error());
  }
  for (const ColumnMigration& m : kColumnMigrations) {
    if (auto added = ensure_column(raw, m.table, m.column, m.declared_type); !added) {
      return std::unexpected(added.error());
    }
  }
  return db;
}

}  // namespace quorvel
