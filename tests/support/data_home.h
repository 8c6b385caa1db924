// Test support for the store: a fresh, empty local data folder per test,
// command calls through the dispatcher, and raw SQL against the database.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "base/json.h"
#include "main/dispatcher.h"
#include "store/database.h"
#include "support/scoped_env.h"

namespace quorvel::testing {

// A test whose local data folder is a fresh, empty temporary folder.
class DataHomeTest : public ::testing::Test {
 public:
  const std::filesystem::path& data_home() const { return home_.path(); }
  std::filesystem::path store_folder() const { return data_home() / "quorvel-desktop"; }
  std::filesystem::path database_file() const { return store_folder() / "quorvel.db"; }

 private:
  TempDataHome home_;
};

// Calls `command` through the dispatcher with `payload` and returns its answer.
inline Reply invoke(std::string_view command, Json payload) {
  std::optional<Reply> reply;
  CommandCall call;
  call.name = std::string(command);
  call.payload = std::move(payload);
  call.responder = Responder([&reply](Reply r) { reply = std::move(r); });
  EXPECT_TRUE(dispatch_command(std::move(call))) << command;
  EXPECT_TRUE(reply.has_value()) << command << " did not answer";
  return reply.value_or(std::unexpected(std::string("no answer")));
}

// Runs `sql` on a new connection and returns each result row as its columns
// joined by "|", NULL written as "NULL".
inline std::vector<std::string> sql_rows(std::string_view sql) {
  std::vector<std::string> rows;
  auto db = open_database();
  EXPECT_TRUE(db.has_value()) << (db ? "" : db.error());
  if (!db) return rows;
  auto stmt = prepare(db->get(), sql);
  EXPECT_TRUE(stmt.has_value()) << (stmt ? "" : stmt.error());
  if (!stmt) return rows;
  int rc = 0;
  while ((rc = sqlite3_step(stmt->get())) == SQLITE_ROW) {
    std::string row;
    for (int i = 0; i < sqlite3_column_count(stmt->get()); ++i) {
      if (i > 0) row += '|';
      if (sqlite3_column_type(stmt->get(), i) == SQLITE_NULL) {
        row += "NULL";
      } else {
        row += reinterpret_cast<const char*>(sqlite3_column_text(stmt->get(), i));
      }
    }
    rows.push_back(std::move(row));
  }
  EXPECT_EQ(rc, SQLITE_DONE) << sqlite_error(db->get());
  return rows;
}

// Executes statements that return nothing.
inline void sql_exec(std::string_view sql) {
  auto db = open_database();
  ASSERT_TRUE(db.has_value()) << (db ? "" : db.error());
  auto done = execute(db->get(), sql);
  ASSERT_TRUE(done.has_value()) << (done ? "" : done.error());
}

inline std::string sql_value(std::string_view sql) {
  auto rows = sql_rows(sql);
  return rows.empty() ? std::string("<no row>") : rows.front();
}

}  // namespace quorvel::testing
