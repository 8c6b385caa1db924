/*
 * Checks how the store's database is opened and upgraded. A first open creates a private folder
 * and file holding three tables and six indexes, with a fixed column order and foreign keys
 * switched on. Later opens append missing columns to an older runs table exactly once, and
 * ensure_column refuses identifiers outside its spelling rules and reports query failures. Each
 * way opening can fail yields one short, single-line UTF-8 message. The DataHomeTest fixture
 * supplies store_folder() and database_file(), and make_old_database lays down a schema before the
 * program ever touches the file.
 */
#include "store/database.h"

#include <fstream>

#include <gtest/gtest.h>

#include "base/quoted_text.h"
#include "base/utf8.h"
#include "support/data_home.h"

namespace quorvel {
namespace {

using testing::DataHomeTest;
using testing::sql_rows;
namespace fs = std::filesystem;

class DatabaseTest : public DataHomeTest {
 protected:
  // Creates the database file with `sql` before the program ever opens it.
  void make_old_database(const char* sql) {
    // The folder has to exist first, because sqlite3_open can create the file but not missing
    // directories above it.
    fs::create_directories(store_folder());
    sqlite3* raw = nullptr;
    // An ASSERT here only returns from this helper, so the calling test keeps running after a
    // failure here.
    ASSERT_EQ(sqlite3_open(database_file().c_str(), &raw), SQLITE_OK);
    Db db(raw);
    // `sql` may hold several statements separated by semicolons, and sqlite3_exec runs them in
    // turn, so one string can both create the old table and insert a row.
    ASSERT_EQ(sqlite3_exec(raw, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
  }

  std::vector<std::string> run_columns() { return sql_rows("SELECT name FROM pragma_table_info('runs')"); }
};

TEST_F(DatabaseTest, FirstOpenCreatesPrivateFolderFileTablesAndIndexes) {
  // Starting without the folder makes this a true first open, so the modes checked below are the
  // ones the program chose.
  ASSERT_FALSE(fs::exists(store_folder()));
  auto db = open_database();
  ASSERT_TRUE(db) << db.error();
  db->reset();

  // The modes are compared exactly, so any group or other permission bit on the folder or the file
  // fails the check.
  EXPECT_EQ(testing::file_mode(store_folder()), 0700u);
  EXPECT_EQ(testing::file_mode(database_file()), 0600u);
  // Names starting with "sqlite" are SQLite's own bookkeeping objects and are filtered out;
  // ordering by type then name puts the six indexes before the three tables.
  EXPECT_EQ(sql_rows("SELECT type || ':' || name || ':' || tbl_name FROM sqlite_master "
                     "WHERE name NOT LIKE 'sqlite_%' ORDER BY type, name"),
            (std::vector<std::string>{
                "index:idx_feedback_compare_run_id:diagnosis_feedback",
                "index:idx_feedback_created_at:diagnosis_feedback",
                "index:idx_feedback_local_run_id:diagnosis_feedback",
                "index:idx_runs_updated_at:runs",
                "index:idx_steps_run_id:steps",
                "index:idx_steps_run_step_index:steps",
                "table:diagnosis_feedback:diagnosis_feedback",
                "table:runs:runs",
                "table:steps:steps",
            }));
  // On a fresh schema all 21 names appear in this exact order; the migration test below shows that
  // an upgraded table ends up ordered differently.
  EXPECT_EQ(run_columns(), (std::vector<std::string>{"id",
                                                     "title",
                                                     "status",
                                                     "summary",
                                                     "started_at",
                                                     "ended_at",
                                                     "wall_time_ms",
                                                     "total_tokens",
                                                     "total_tokens_in",
                                                     "total_tokens_out",
                                                     "total_cost",
                                                     "source_schema",
                                                     "adapter_name",
                                                     "support_level",
                                                     "import_warnings",
                                                     "raw_payload_text",
                                                     "payload_sha256",
                                                     "provenance_status",
                                                     "provenance_signer",
                                                     "created_at",
                                                     "updated_at"}));
  // Every connection enforces the steps' foreign key.
  EXPECT_EQ(sql_rows("PRAGMA foreign_keys"), std::vector<std::string>{"1"});
}

TEST_F(DatabaseTest, OpeningClearsAwayTheFileOfAnInterruptedFirstOpen) {
  fs::create_directories(store_folder());
  // The leftover is a hidden file in the store folder whose name starts with the database file's
  // name; opening must delete it and still create the real database.
  const fs::path leftover = store_folder() / ".quorvel.db.k3Xq9Z";
  testing::write_whole_file(leftover, "");
  auto db = open_database();
  ASSERT_TRUE(db) << db.error();
  EXPECT_FALSE(fs::exists(leftover));
  EXPECT_TRUE(fs::exists(database_file()));
}

TEST_F(DatabaseTest, OldRunsTableGainsMissingColumnsInOrderOnce) {
  // This older runs table lacks payload_sha256, started_at and total_cost and already holds a row,
  // so the upgrade has to add columns to a table with data in it.
  make_old_database(
      "CREATE TABLE runs (id INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT, status TEXT, summary TEXT, "
      "ended_at TEXT, wall_time_ms INTEGER, total_tokens INTEGER, total_tokens_in INTEGER, "
      "total_tokens_out INTEGER, source_schema TEXT, adapter_name TEXT, support_level TEXT, "
      "import_warnings TEXT, raw_payload_text TEXT, provenance_status TEXT, provenance_signer TEXT, "
      "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP);"
      "INSERT INTO runs (title, import_warnings) VALUES ('old', '[]');");

  // ALTER TABLE ADD COLUMN can only append, so the three missing columns land after updated_at, in
  // the order the migrations run, unlike the fresh order above.
  const std::vector<std::string> expected{"id", "title", "status", "summary", "ended_at", "wall_time_ms",
                                          "total_tokens", "total_tokens_in", "total_tokens_out", "source_schema",
                                          "adapter_name", "support_level", "import_warnings", "raw_payload_text",
                                          "provenance_status", "provenance_signer", "created_at", "updated_at",
                                          // added at the end, in migration order
                                          "payload_sha256", "started_at", "total_cost"};
  EXPECT_EQ(run_columns(), expected);
  // sql_value joins the selected values with '|' and writes SQL NULL as "NULL", so the old row
  // keeps its title while the added columns start out empty.
  EXPECT_EQ(testing::sql_value("SELECT title, payload_sha256, started_at, total_cost FROM runs"), "old|NULL|NULL|NULL");
  EXPECT_EQ(run_columns(), expected);  // a second open adds nothing
}

TEST_F(DatabaseTest, ColumnSpelledInOtherLetterCaseCountsAsPresent) {
  // Every column already exists here, but two are spelled in other letter cases; SQLite compares
  // column names without regard to case, so adding payload_sha256 again would fail as a duplicate.
  make_old_database(
      "CREATE TABLE runs (id INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT, status TEXT, summary TEXT, "
      "started_at TEXT, ended_at TEXT, wall_time_ms INTEGER, total_tokens INTEGER, total_tokens_in INTEGER, "
      "total_tokens_out INTEGER, total_cost REAL, source_schema TEXT, adapter_name TEXT, support_level TEXT, "
      "import_warnings TEXT, raw_payload_text TEXT, PAYLOAD_SHA256 TEXT, provenance_status TEXT, "
      "Provenance_Signer TEXT, created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
      "updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP);");
  // Two opens show that neither one mistakes the odd spellings for missing columns; the count
  // staying at 21 shows that nothing was appended.
  for (int open = 0; open < 2; ++open) {
    auto db = open_database();
    ASSERT_TRUE(db) << db.error();
  }
  EXPECT_EQ(run_columns().size(), 21u);
}

// Every bad case must fail with the "Failed to add column " prefix, and the final column list
// proves that none of them changed the table: the injected SQL did not drop it, and the argument
// "Title" is refused even though a column of that name exists.
TEST(EnsureColumnTest, RefusesNamesOutsidePlainLowerCase) {
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &raw), SQLITE_OK);
  Db db(raw);
  ASSERT_EQ(sqlite3_exec(raw, "CREATE TABLE runs (id INTEGER, Title TEXT)", nullptr, nullptr, nullptr), SQLITE_OK);
  struct Case {
    const char* table;
    const char* column;
    const char* type;
  };
  // In order, the cases are: a column name carrying SQL, a table name with parentheses, a type
  // with an extra clause, an empty name, a name with a capital letter and a name starting with a
  // digit.
  const Case cases[] = {{"runs", "x\" TEXT; DROP TABLE runs; --", "TEXT"},
                        {"runs(id)", "title", "TEXT"},
                        {"runs", "title", "TEXT DEFAULT 1"},
                        {"runs", "", "TEXT"},
                        {"runs", "Title", "TEXT"},
                        {"runs", "9lives", "TEXT"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    auto added = ensure_column(raw, c.table, c.column, c.type);
    ASSERT_FALSE(added);
    EXPECT_EQ(added.error().rfind("Failed to add column ", 0), 0u) << added.error();
  }
  // "title" counts as present because the table has "Title", so no second column is added.
  ASSERT_TRUE(ensure_column(raw, "runs", "title", "TEXT"));  // there as "Title"
  ASSERT_TRUE(ensure_column(raw, "runs", "sha256", "TEXT"));
  auto names = prepare(raw, "SELECT group_concat(name, ',') FROM pragma_table_info('runs')");
  ASSERT_TRUE(names);
  ASSERT_EQ(sqlite3_step(names->get()), SQLITE_ROW);
  // The result keeps the original spelling "Title" and only appends sha256, so digits after the
  // first letter are accepted, as is the uppercase type "TEXT".
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(names->get(), 0)), "id,Title,sha256");
  auto missing_table = ensure_column(raw, "nothing", "title", "TEXT");
  ASSERT_FALSE(missing_table);
  // For an unknown table the failure is reported as an add failure that carries SQLite's own "no
  // such table" text after the column and table names.
  EXPECT_EQ(missing_table.error(), "Failed to add column title to nothing: no such table: nothing");
}

TEST(EnsureColumnTest, AStepThatFailsIsARowThatCouldNotBeCollected) {
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &raw), SQLITE_OK);
  Db db(raw);
  ASSERT_EQ(sqlite3_exec(raw, "CREATE TABLE runs (id INTEGER)", nullptr, nullptr, nullptr), SQLITE_OK);
  // Interrupts every statement at its first instruction.
  sqlite3_progress_handler(
      raw, 1, [](void*) { return 1; }, nullptr);
  // The progress handler stops the first statement ensure_column runs, which is the one that reads
  // the table's columns.
  auto added = ensure_column(raw, "runs", "title", "TEXT");
  ASSERT_FALSE(added);
  // The failed step must be reported as a failure to collect the column list, not read as an
  // ordinary end of rows.
  EXPECT_EQ(added.error(), "Failed to collect schema info for runs: interrupted");
}

TEST_F(DatabaseTest, ReportsWhatKeptTheDatabaseFromOpening) {
  struct Case {
    const char* name;
    void (*arrange)(const DatabaseTest& t);
    std::string (*expected_prefix)(const DatabaseTest& t);
  };
  // Each case breaks a different stage: creating the folder, opening the file, and the first
  // schema statement, which is where SQLite finds that 4096 bytes of 'x' carry no database header.
  const Case cases[] = {
      {"data folder is a file", [](const DatabaseTest& t) { testing::write_whole_file(t.store_folder(), "x"); },
       [](const DatabaseTest&) { return std::string("Failed to create database directory: Not a directory"); }},
      {"folder in place of the file", [](const DatabaseTest& t) { fs::create_directories(t.database_file()); },
       [](const DatabaseTest& t) { return "Failed to open SQLite database " + t.database_file().string() + ": "; }},
      {"file that is no database",
       [](const DatabaseTest& t) { testing::write_whole_file(t.database_file(), std::string(4096, 'x')); },
       [](const DatabaseTest&) { return std::string("Failed to initialize SQLite schema: file is not a database"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange(*this);
    auto db = open_database();
    ASSERT_FALSE(db);
    const std::string prefix = c.expected_prefix(*this);
    // Only a prefix is compared; for the directory case it ends at ": ", because the reason SQLite
    // gives after that is not fixed here.
    EXPECT_EQ(db.error().substr(0, prefix.size()), prefix) << db.error();
    // Deleting the folder clears whatever file or directory the case put in the way, so the next
    // case starts clean.
    fs::remove_all(store_folder());
  }

  // Under the XDG base directory rules a relative XDG_DATA_HOME is ignored, and with HOME unset
  // there is no fallback, so no data folder can be found at all.
  testing::ScopedEnv xdg("XDG_DATA_HOME", "relative/path");
  testing::ScopedEnv home("HOME", std::nullopt);
  auto unresolved = open_database();
  ASSERT_FALSE(unresolved);
  EXPECT_EQ(unresolved.error(), "Could not resolve local data directory");
}

TEST(DatabaseMessageTest, QuotesTheDataFolderAsOneShortLineOfUtf8) {
  testing::TempDir tmp;
  // A folder name that is not UTF-8, with a folder where the database goes.
  const fs::path not_utf8 = tmp.path() / "data\xFF\xFE\nhome";
  // The folder name holds bytes that are not UTF-8 plus a newline, and a directory sits where the
  // database file goes, so opening fails and the message has to quote this path.
  fs::create_directories(not_utf8 / "quorvel-desktop" / "quorvel.db");
  // A data folder 4,000 bytes long, more than the database library takes.
  fs::path long_path = tmp.path();
  while (long_path.string().size() < 3800) long_path /= std::string(200, 'd');
  // The loop appends 201 bytes per component until the path reaches 3800; for a 20-byte temporary
  // path, 19 components give 3839, and the last component takes 4000 − 3839 − 1 = 160 letters
  // after its separator.
  long_path /= std::string(4000 - long_path.string().size() - 1, 'e');
  ASSERT_EQ(long_path.string().size(), 4000u);
  fs::create_directories(long_path);

  for (const fs::path& home : {not_utf8, long_path}) {
    SCOPED_TRACE(home.string().substr(0, 80));
    testing::ScopedEnv xdg("XDG_DATA_HOME", home.string());
    auto db = open_database();
    ASSERT_FALSE(db);
    const std::string& message = db.error();
    // The expected prefix is whatever quoted_text makes of the full path; the checks below then
    // require the whole message to be valid UTF-8, free of newlines and under 500 bytes, even for
    // a 4000-byte path.
    const std::string prefix =
        "Failed to open SQLite database " + quoted_text((home / "quorvel-desktop" / "quorvel.db").string()) + ": ";
    EXPECT_EQ(message.substr(0, prefix.size()), prefix) << message;
    EXPECT_EQ(describe_invalid_utf8(message), std::nullopt) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    EXPECT_LT(message.size(), 500u) << message;
  }
}

}  // namespace
}  // namespace quorvel
