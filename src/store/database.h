// Opening the local database `quorvel.db`.
//
// Every store operation calls open_database, uses the connection for that one
// operation and lets it close at the end of its scope; nothing is cached or
// shared. Each open runs the schema script (foreign keys on, tables and
// indexes created when missing) and adds the columns an older `runs` table
// lacks.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "store/sqlite.h"

namespace quorvel {

// `quorvel-desktop` below the local application-data folder: the folder of
// the database and of the storage key. Fails with
// "Could not resolve local data directory".
[[nodiscard]] std::expected<std::filesystem::path, std::string> store_dir();

// A new read-write connection to `quorvel.db` in store_dir(), the file and its
// folder created when missing (folder 0700, file 0600), with extended result
// codes, a busy timeout of 10 minutes (a connection that meets another's lock
// waits for that operation to end, up to then), the schema in place and the
// migrations applied. Temporary files that an interrupted first open left
// beside the database are removed first. The path is opened as a plain file
// name, never as a URI.
// Errors, passed on unchanged by every caller:
//   "Could not resolve local data directory"
//   "Failed to create database directory: {}"
//   "Failed to open SQLite database {}: {}"       (the full path through
//                                                  quoted_text, library text)
//   "Failed to initialize SQLite schema: {}"
//   and those of ensure_column.
[[nodiscard]] std::expected<Db, std::string> open_database();

// Adds column `column` of `declared_type` to `table` unless the table already
// has a column of that name, compared without regard to ASCII letter case.
// The names must be lower-case identifiers ([a-z_][a-z0-9_]*) and the type upper-case
// letters; they are quoted into the statements. Errors:
//   "Failed to inspect schema for {}: {}"      (table, library text)
//   "Failed to collect schema info for {}: {}"  (a row could not be read)
//   "Failed to add column {} to {}: {}"        (column, table, library text)
[[nodiscard]] std::expected<void, std::string> ensure_column(sqlite3* db, std::string_view table,
                                                             std::string_view column, std::string_view declared_type);

}  // namespace quorvel
