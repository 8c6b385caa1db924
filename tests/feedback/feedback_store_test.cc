/*
 * Drives the save and list feedback commands through invoke_command_with against a temporary data
 * home, then inspects the SQLite file directly with raw sqlite3 calls. Saved rows keep their
 * metadata columns readable, while the note and payload columns carry an `enc:v1:` prefix and
 * decrypt to the writer's exact text. The tests also check newest-first ordering with limits, that
 * argument and validation failures happen before any database file exists, and that one unreadable
 * or undecryptable row fails the whole listing.
 */
#include "feedback/feedback_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "commands/invoke_command.h"
#include "feedback/feedback_fixture.h"
#include "store/crypto.h"
#include "support/scoped_env.h"

namespace quorvel {
namespace {

using testing::feedback_json;
using testing::invoke_command_with;
using testing::kFeedbackText;
using testing::TempDataHome;

// The location the store is expected to use under the temporary home. The tests only read this
// file; the commands create it.
std::filesystem::path database_path(const TempDataHome& home) { return home.path() / "quorvel-desktop" / "quorvel.db"; }

// The raw columns of every row, as the sqlite3 tool would show them; "NULL"
// for a NULL value.
std::vector<std::vector<std::string>> raw_rows(const TempDataHome& home, const char* sql) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(database_path(home).c_str(), &db), SQLITE_OK);
  std::vector<std::vector<std::string>> rows;
  // Rows are collected through the callback. The result of sqlite3_exec is not checked here, so
  // callers assert on the row count.
  sqlite3_exec(
      db, sql,
      [](void* out, int n, char** values, char**) {
        auto& rows = *static_cast<std::vector<std::vector<std::string>>*>(out);
        rows.emplace_back();
        // A NULL column pointer becomes the text NULL, so an empty string and a NULL stay
        // distinguishable.
        for (int i = 0; i < n; ++i) rows.back().push_back(values[i] ? values[i] : "NULL");
        return 0;
      },
      &rows, nullptr);
  sqlite3_close(db);
  return rows;
}

// Writes rows directly, bypassing the store. A failure is reported with SQLite's own message.
void execute_sql(const TempDataHome& home, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(database_path(home).c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

// Puts the sample, with one member replaced, into the `{payload: ...}` argument shape that
// save_diagnosis_feedback takes.
Json payload_with(const char* pointer, Json value) {
  Json record = feedback_json();
  record[Json::json_pointer(pointer)] = std::move(value);
  return Json{{"payload", record}};
}

// The reply text for a saved row: metadata in a fixed order, then the note as JSON text, then the
// payload text embedded verbatim.
std::string stored_text(std::int64_t id, std::string_view note_json, std::string_view payload) {
  return "{\"id\":" + std::to_string(id) +
         ",\"createdAt\":\"2025-01-02T03:04:05.678Z\",\"appVersion\":\"0.2.1\","
         "\"engineVersion\":\"quorvel-rules-v1\",\"analysisMode\":\"single\",\"traceFormat\":\"native\","
         "\"verdict\":\"correct\",\"expectedLabel\":null,\"note\":" +
         std::string(note_json) + ",\"localRunId\":\"42\",\"compareRunId\":null,\"payload\":" + std::string(payload) +
         "}";
}

// The fixture note as it appears inside JSON text, with its escapes still escaped.
constexpr std::string_view kNoteJson = "\"Spot on\\n\\\"thanks\\\"\\t\\u0001 café\"";

TEST(FeedbackStoreTest, SaveThenListGivesTheRecordBackExactlyAndKeepsItEncrypted) {
  TempDataHome home;
  // The extra argument key `other` and the unknown payload keys are accepted and dropped, so the
  // reply still embeds kFeedbackText exactly.
  Json argument = Json{{"payload", feedback_json()}, {"other", 1}};
  argument["payload"]["unknownKey"] = "dropped";
  argument["payload"]["runRef"]["extra"] = true;

  auto saved = invoke_command_with("save_diagnosis_feedback", argument);
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(*saved, stored_text(1, kNoteJson, kFeedbackText));

  auto listed = invoke_command_with("list_diagnosis_feedback", Json::object());
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(*listed, "[" + *saved + "]");

  auto rows = raw_rows(home,
                       "SELECT id, created_at, app_version, engine_version, analysis_mode, trace_format, verdict, "
                       "expected_label, note, local_run_id, compare_run_id, payload_json FROM diagnosis_feedback");
  ASSERT_EQ(rows.size(), 1u);
  // The first eight columns are readable as stored. expected_label is NULL because the sample's
  // value is null.
  const std::vector<std::string> plain(rows[0].begin(), rows[0].begin() + 8);
  EXPECT_EQ(plain, (std::vector<std::string>{"1", "2025-01-02T03:04:05.678Z", "0.2.1", "quorvel-rules-v1", "single",
                                             "native", "correct", "NULL"}));
  // rfind starting at 0 checks for a prefix.
  EXPECT_EQ(rows[0][8].rfind("enc:v1:", 0), 0u) << rows[0][8];
  EXPECT_EQ(rows[0][9], "42");
  EXPECT_EQ(rows[0][10], "NULL");
  EXPECT_EQ(rows[0][11].rfind("enc:v1:", 0), 0u) << rows[0][11];
  // Text from the note inside the payload must not appear in the stored column.
  EXPECT_EQ(rows[0][11].find("Spot on"), std::string::npos);

  // The stored text is the payload writer's: reading and writing it again
  // gives the same bytes.
  auto payload = decrypt_text(rows[0][11]);
  ASSERT_TRUE(payload) << payload.error();
  EXPECT_EQ(*payload, kFeedbackText);
  auto reread = parse_feedback_payload(*payload);
  ASSERT_TRUE(reread) << reread.error();
  EXPECT_EQ(to_json_text(*reread), *payload);
}

TEST(FeedbackStoreTest, ListsNewestFirstByCreatedAtTextThenIdWithALimit) {
  TempDataHome home;
  // On an empty store, every form of the limit gives an empty list.
  for (const char* limit : {"{}", "{\"limit\":1}", "{\"limit\":null}"}) {
    auto empty = invoke_command_with("list_diagnosis_feedback", parse_json(limit).value());
    ASSERT_TRUE(empty) << empty.error();
    EXPECT_EQ(*empty, "[]");
  }

  // Two rows share a timestamp, and one value is not a timestamp at all; it is stored as given.
  // Ordering compares text, so `not a time` (id 4) sorts newest. The tie between ids 3 and 2 is
  // broken by descending id.
  for (const char* created :
       {"2025-01-01T23:59:59.999Z", "2025-01-02T00:00:00.000Z", "2025-01-02T00:00:00.000Z", "not a time"}) {
    auto saved = invoke_command_with("save_diagnosis_feedback", payload_with("/createdAt", created));
    ASSERT_TRUE(saved) << saved.error();
  }
  struct Case {
    const char* argument;
    std::vector<std::int64_t> ids;
  };
  // A limit of 0 and a null limit both mean no limit. A limit above the row count returns every
  // row.
  const Case cases[] = {
      {"{}", {4, 3, 2, 1}},   {"{\"limit\":null}", {4, 3, 2, 1}}, {"{\"limit\":0}", {4, 3, 2, 1}},
      {"{\"limit\":1}", {4}}, {"{\"limit\":2}", {4, 3}},          {"{\"limit\":4294967295}", {4, 3, 2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    auto listed = invoke_command_with("list_diagnosis_feedback", parse_json(c.argument).value());
    ASSERT_TRUE(listed) << listed.error();
    std::vector<std::int64_t> ids;
    const Json rows = parse_json(*listed).value();
    for (const Json& row : rows) ids.push_back(row["id"].get<std::int64_t>());
    EXPECT_EQ(ids, c.ids);
  }
  // The newest row keeps the raw createdAt text in both its column and its payload.
  auto stored = load_diagnosis_feedback_list(1);
  ASSERT_TRUE(stored) << stored.error();
  ASSERT_EQ(stored->size(), 1u);
  EXPECT_EQ((*stored)[0].created_at, "not a time");
  EXPECT_EQ((*stored)[0].payload.created_at, "not a time");
}

TEST(FeedbackStoreTest, ArgumentAndValidationFailuresStoreNothing) {
  TempDataHome home;
  struct Case {
    const char* command;
    CommandPayload payload;
    std::string error;
  };
  const std::string list_limit = "invalid args `limit` for command `list_diagnosis_feedback`: ";
  const std::string save_payload = "invalid args `payload` for command `save_diagnosis_feedback`: ";
  // Argument errors carry the command and key prefix. A missing payload key fails the same way for
  // object and array arguments, and a raw bytes payload is refused. Validation errors have no
  // prefix: schema version 0 parses but is rejected, and so is a first-name attribution whose
  // first name is only a space.
  const Case cases[] = {
      {"list_diagnosis_feedback", Json{{"limit", -1}}, list_limit + "invalid value: integer `-1`, expected u32"},
      {"list_diagnosis_feedback", Json{{"limit", 4294967296}},
       list_limit + "invalid value: integer `4294967296`, expected u32"},
      {"list_diagnosis_feedback", Json{{"limit", 1.5}},
       list_limit + "invalid type: floating point `1.5`, expected u32"},
      {"list_diagnosis_feedback", Json{{"limit", "1"}}, list_limit + "invalid type: string \"1\", expected u32"},
      {"save_diagnosis_feedback", Json::object(),
       save_payload + "command save_diagnosis_feedback missing required key payload"},
      {"save_diagnosis_feedback", Json::array(),
       save_payload + "command save_diagnosis_feedback missing required key payload"},
      {"save_diagnosis_feedback", RawPayload{"{}"},
       save_payload + "command save_diagnosis_feedback expected a value for key payload but the IPC call used a "
                      "bytes payload"},
      {"save_diagnosis_feedback", Json{{"payload", Json::object()}}, save_payload + "missing field `schemaVersion`"},
      {"save_diagnosis_feedback", payload_with("/schemaVersion", 0), "Feedback schema version must be positive"},
      {"save_diagnosis_feedback", payload_with("/feedback/review/firstName", " "),
       "First-name testimonial attribution requires first name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    auto reply = invoke_command_with(c.command, c.payload);
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), c.error);
  }
  // Not even opened: no database file was created.
  EXPECT_FALSE(std::filesystem::exists(database_path(home)));
}

TEST(FeedbackStoreTest, EmptyNoteIsStoredEncryptedAndAbsentNoteStaysNull) {
  TempDataHome home;
  // An empty note is encrypted like any other text. Erasing the key entirely leaves the column
  // NULL.
  auto empty = invoke_command_with("save_diagnosis_feedback", payload_with("/feedback/note", ""));
  ASSERT_TRUE(empty) << empty.error();
  // The note is first set to null and then its key is erased, so the note is absent rather than
  // null.
  Json absent_note = payload_with("/feedback/note", nullptr);
  absent_note["payload"]["feedback"].erase("note");
  auto absent = invoke_command_with("save_diagnosis_feedback", absent_note);
  ASSERT_TRUE(absent) << absent.error();

  auto rows = raw_rows(home, "SELECT note FROM diagnosis_feedback ORDER BY id");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][0].rfind("enc:v1:", 0), 0u) << rows[0][0];
  EXPECT_EQ(rows[1][0], "NULL");

  auto first = load_diagnosis_feedback(1);
  ASSERT_TRUE(first) << first.error();
  // The empty string comes back from decryption as empty, not as absent.
  EXPECT_EQ(first->note, "");
  EXPECT_EQ(first->payload.feedback.note, "");
  auto second = load_diagnosis_feedback(2);
  ASSERT_TRUE(second) << second.error();
  EXPECT_FALSE(second->note);
  // The save reply reports the absent note as null.
  EXPECT_TRUE(parse_json(*absent).value()["note"].is_null());
}

TEST(FeedbackStoreTest, PlainRowsReadBackAndBrokenRowsFailTheWholeList) {
  TempDataHome home;
  ASSERT_TRUE(invoke_command_with("save_diagnosis_feedback", Json{{"payload", feedback_json()}}));
  const std::string insert =
      "INSERT INTO diagnosis_feedback (created_at, app_version, engine_version, analysis_mode, trace_format, "
      "verdict, note, local_run_id, payload_json) VALUES ('2025-01-02T03:04:05.678Z', '0.2.1', "
      "'quorvel-rules-v1', 'single', 'native', 'correct', ";
  // Plain texts without the encryption prefix read back unchanged.
  execute_sql(home, insert + "'plain note', '42', '" + std::string(kFeedbackText) + "')");
  // This row has id 2 because one row was saved before it.
  auto plain = load_diagnosis_feedback(2);
  ASSERT_TRUE(plain) << plain.error();
  EXPECT_EQ(plain->note, "plain note");
  EXPECT_EQ(plain->payload, testing::sample_feedback());

  auto missing = load_diagnosis_feedback(99);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Failed to load diagnosis feedback 99: Query returned no rows");

  // A row with a NULL note and run id and a minimal payload. The payload's parse error carries its
  // position.
  execute_sql(home, insert + "NULL, NULL, '{\"schemaVersion\":1}')");
  const std::string cause =
      "Failed to parse stored diagnosis feedback payload: missing field `createdAt` at line 1 column 19";
  // A single broken row fails the whole list with the wrapped cause. Loading that row alone fails
  // with its id in the message, while row 1 still loads.
  auto listed = invoke_command_with("list_diagnosis_feedback", Json::object());
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error(), "Failed to collect diagnosis feedback rows: " + cause);
  auto broken = load_diagnosis_feedback(3);
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error(), "Failed to load diagnosis feedback 3: " + cause);
  EXPECT_TRUE(load_diagnosis_feedback(1));
}

TEST(FeedbackStoreTest, ReplacedStorageKeyFailsListingAndLoading) {
  TempDataHome home;
  ASSERT_TRUE(invoke_command_with("save_diagnosis_feedback", Json{{"payload", feedback_json()}}));
  // Overwriting the key file makes the stored ciphertexts fail their integrity check, whether they
  // are listed or loaded.
  testing::write_whole_file(home.path() / "quorvel-desktop" / "storage.key",
                            "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=");
  // A limit of 1 lists only the newest row, which is row 1, so the failure comes from that row.
  auto listed = invoke_command_with("list_diagnosis_feedback", Json{{"limit", 1}});
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error(),
            "Failed to collect diagnosis feedback rows: Encrypted payload integrity verification failed");
  auto loaded = load_diagnosis_feedback(1);
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error(), "Failed to load diagnosis feedback 1: Encrypted payload integrity verification failed");
}

}  // namespace
}  // namespace quorvel
