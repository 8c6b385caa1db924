/*
 * Exercises the run store against a real database file. insert_run_with_steps and its _text form
 * save a run with its steps as one all-or-nothing write, load_run_detail and load_run_detail_text
 * read it back, and load_run_list and delete_stored_run cover listing and removal. The expected
 * values pin down the stored form: sensitive texts prefixed "enc:v1:", absent values as NULL and
 * unsigned counts as signed 64-bit integers. They also pin the exact error text when a stored
 * value cannot be read. Several tests remove the store folder between cases, so each case starts
 * with an empty database and run ids begin at 1 again.
 */
#include "store/run_store.h"

#include <limits>

#include <gtest/gtest.h>

#include "support/data_home.h"
#include "support/json_text.h"

namespace quorvel {
namespace {

using testing::DataHomeTest;
using testing::json;
using testing::sql_exec;
using testing::sql_rows;
using testing::sql_value;

// Builds a step with only an index and a display name, leaving every other optional field absent.
NativeStep step(std::optional<std::int64_t> index, std::string_view name) {
  NativeStep s;
  s.step_index = index;
  s.display_name = std::string(name);
  return s;
}

// The saved and the loaded detail go through the same serializer, so equal texts mean every field
// matches, including the key order inside JSON values.
std::string detail_text(const RunDetail& detail) { return to_json_text(detail); }

class RunStoreTest : public DataHomeTest {};

// Swaps the first character of the ciphertext part of the encrypted value in
// `where` ("table.column", first row) for another base64 letter, so that the
// value still decodes but its tag no longer matches.
void change_one_ciphertext_letter(std::string_view where) {
  // Splits at the first dot, so "steps.raw_input" gives table "steps" and column "raw_input".
  const std::size_t dot = where.find('.');
  const std::string table(where.substr(0, dot));
  const std::string column(where.substr(dot + 1));
  std::string value = sql_value("SELECT " + column + " FROM " + table + " LIMIT 1");
  ASSERT_EQ(value.rfind("enc:v1:", 0), 0u) << value;
  // Searching from offset 7 skips the seven characters of "enc:v1:", so the next colon closes the
  // field before the ciphertext and `cipher` indexes the ciphertext's first letter.
  const std::size_t cipher = value.find(':', 7) + 1;
  // Flipping between 'A' and 'B' always changes the letter while keeping it inside the base64
  // alphabet.
  value[cipher] = value[cipher] == 'A' ? 'B' : 'A';
  // The UPDATE has no WHERE clause, so it rewrites every row; the callers use it only when the
  // table holds a single saved row.
  sql_exec("UPDATE " + table + " SET " + column + " = '" + value + "'");
}

TEST_F(RunStoreTest, SaveThenLoadReturnsEveryColumnAsStored) {
  RunValues run;
  run.title = "Checkout agent";
  run.status = "failed";
  run.summary = "line\n\"quoted\"";
  run.started_at = "2024-05-01T10:00:00Z";
  run.ended_at = "yesterday";
  // The largest unsigned value checks that counts survive SQLite's signed integers; the column
  // query below shows it stored as -1.
  run.wall_time_ms = std::numeric_limits<std::uint64_t>::max();
  run.total_tokens = 300;
  run.total_tokens_in = 100;
  run.total_tokens_out = 200;
  run.total_cost = 0.25;
  run.source_schema = "native";
  run.adapter_name = "native";
  run.support_level = "full";
  run.import_warnings = {"first", "zweite \xC3\xA4"};
  run.raw_payload_text = "{\"id\":1}";
  run.payload_sha256 = std::string(64, 'a');
  run.provenance_status = "unsigned";
  run.provenance_signer = "signer";
  NativeStep full;
  // An id passed in is not kept: the database assigns ids, and this step comes back with id 1.
  full.id = Json("ignored");
  full.step_index = 7;
  full.step_type = "tool";
  full.display_name = "Search";
  full.summary = "looked up";
  full.status = "error";
  full.duration_ms = std::numeric_limits<std::uint64_t>::max();
  full.error_message = "timed out";
  full.raw_input = json(R"({"b":1,"a":[true,null,-2,1.5]})");
  full.raw_output = Json("text");
  full.metadata = json(R"({"k":{}})");
  const NativeStep bare;  // every optional field absent

  // The steps are inserted in list order, so `full` gets id 1 and `bare` gets id 2.
  auto saved = insert_run_with_steps(run, std::vector<NativeStep>{full, bare});
  ASSERT_TRUE(saved) << saved.error();
  const std::string created = saved->run.created_at;
  // The 19-character length, together with the datetime() query below, pins the stored timestamp
  // to SQLite's own text format.
  ASSERT_EQ(created.size(), 19u);
  EXPECT_EQ(sql_value("SELECT created_at = datetime(created_at) FROM runs"), "1");  // UTC "YYYY-MM-DD HH:MM:SS"
  // `bare` comes first because, having no index, it takes its list position 1, which sorts below
  // 7. updated_at equals created_at on a fresh insert, raw_input's keys come back sorted, and the
  // maximum count reads back as unsigned.
  const std::string expected =
      R"({"run":{"id":1,"title":"Checkout agent","status":"failed","summary":"line\n\"quoted\"",)"
      R"("started_at":"2024-05-01T10:00:00Z","ended_at":"yesterday","wall_time_ms":18446744073709551615,)"
      R"("total_tokens":300,"total_tokens_in":100,"total_tokens_out":200,"total_cost":0.25,)"
      R"("source_schema":"native","adapter_name":"native","support_level":"full",)"
      R"("import_warnings":["first","zweite )"
      "\xC3\xA4"
      R"("],"raw_payload_text":"{\"id\":1}","payload_sha256":")" +
      std::string(64, 'a') + R"(","provenance_status":"unsigned","provenance_signer":"signer","created_at":")" +
      created + R"(","updated_at":")" + created +
      R"("},"steps":[{"id":2,"run_id":1,"step_index":1,"step_type":null,"display_name":null,"summary":null,)"
      R"("status":null,"duration_ms":null,"error_message":null,"raw_input":null,"raw_output":null,"metadata":null},)"
      R"({"id":1,"run_id":1,"step_index":7,"step_type":"tool","display_name":"Search","summary":"looked up",)"
      R"("status":"error","duration_ms":18446744073709551615,"error_message":"timed out",)"
      R"("raw_input":{"a":[true,null,-2,1.5],"b":1},"raw_output":"text","metadata":{"k":{}}}]})";
  EXPECT_EQ(detail_text(*saved), expected);

  auto loaded = load_run_detail(1);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(detail_text(*loaded), expected);
  // value_or turns a load failure into a mismatch with "failed" instead of stopping the test.
  EXPECT_EQ(load_run_detail_text(1).value_or("failed"), expected);

  // What the columns hold: counts as the i64 with the same bits, the
  // sensitive values encrypted, absent values as NULL, warnings as JSON.
  EXPECT_EQ(sql_value("SELECT wall_time_ms, typeof(total_cost), import_warnings, substr(raw_payload_text, 1, 7) "
                      "FROM runs"),
            "-1|real|[\"first\",\"zweite \xC3\xA4\"]|enc:v1:");
  // Only the step with values has encrypted columns; the bare step stores plain NULLs, so absent
  // values are not encrypted.
  EXPECT_EQ(sql_rows("SELECT duration_ms, substr(raw_input, 1, 7), substr(raw_output, 1, 7), "
                     "substr(metadata, 1, 7) FROM steps ORDER BY id"),
            (std::vector<std::string>{"-1|enc:v1:|enc:v1:|enc:v1:", "NULL|NULL|NULL|NULL"}));
}

TEST_F(RunStoreTest, StepsComeBackByIndexThenInsertionOrder) {
  // A step without an index is stored with its position in the list.
  const std::vector<NativeStep> steps{step(5, "A"), step(std::nullopt, "B"), step(-2, "C"), step(1, "D"),
                                      step(std::nullopt, "E")};
  // Indexes are 5, none, -2, 1 and none, so the unindexed B and E take their list positions 1 and
  // 4.
  auto saved = insert_run_with_steps(RunValues{}, steps);
  ASSERT_TRUE(saved) << saved.error();
  std::vector<std::string> order;
  for (const StoredStep& s : saved->steps) order.push_back(*s.display_name + std::to_string(s.step_index));
  // Sorting by index gives C at -2, then B and D tied at 1 in insertion order, then E at 4 and A
  // at 5; the negative index is kept as given.
  EXPECT_EQ(order, (std::vector<std::string>{"C-2", "B1", "D1", "E4", "A5"}));
  // An empty warning list is written as "[]", both in the reply and in the column, not as NULL.
  EXPECT_EQ(detail_text(*saved).find(R"("import_warnings":[])") != std::string::npos, true);
  EXPECT_EQ(sql_value("SELECT import_warnings FROM runs"), "[]");
}

TEST_F(RunStoreTest, FailedSaveLeavesNoRowBehind) {
  struct Case {
    const char* name;
    void (*arrange)(const RunStoreTest& t);
    const char* error_prefix;
  };
  const Case cases[] = {
      {"step insert refused by the database",
       [](const RunStoreTest&) {
         sql_exec(
             "CREATE TRIGGER refuse BEFORE INSERT ON steps WHEN NEW.display_name = 'bad' "
             "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
       },
       "Failed to insert step: refused"},
      {"key file unreadable when the first step value is encrypted",
       [](const RunStoreTest& t) { std::filesystem::create_directories(t.store_folder() / "storage.key"); },
       "Failed to read encryption key: "},
  };
  NativeStep with_input = step(0, "good");
  with_input.raw_input = Json("secret");
  // The first step carries a value that needs encrypting and the second is named "bad", so each
  // case fails partway through the save.
  const std::vector<NativeStep> steps{with_input, step(1, "bad")};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange(*this);
    auto saved = insert_run_with_steps(RunValues{}, steps);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().rfind(c.error_prefix, 0), 0u) << saved.error();
    // Both counts at zero show that the rows written before the failure were undone, not merely
    // left incomplete.
    EXPECT_EQ(sql_value("SELECT (SELECT count(*) FROM runs) || '/' || (SELECT count(*) FROM steps)"), "0/0");
    // Removing the folder drops the database along with the trigger, so the second case runs
    // against a fresh schema.
    std::filesystem::remove_all(store_folder());
  }
}

TEST_F(RunStoreTest, MissingRunIsNotFoundAndNotDeleted) {
  auto loaded = load_run_detail(999);
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error(), "Run 999 not found");
  auto text = load_run_detail_text(999);
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error(), "Run 999 not found");
  // Deleting an unknown id is not an error: it succeeds and reports false, meaning no row was
  // removed.
  auto deleted = delete_stored_run(999);
  ASSERT_TRUE(deleted) << deleted.error();
  EXPECT_FALSE(*deleted);
  auto list = load_run_list();
  ASSERT_TRUE(list) << list.error();
  EXPECT_TRUE(list->empty());
}

TEST_F(RunStoreTest, DeleteTakesTheStepsAlongOnceAndIdsAreNeverReused) {
  ASSERT_TRUE(insert_run_with_steps(RunValues{}, std::vector<NativeStep>{step(0, "a"), step(1, "b")}));
  ASSERT_TRUE(insert_run_with_steps(RunValues{}, std::vector<NativeStep>{step(0, "c")}));
  // The bool result tells whether a run was removed: true the first time, false when the delete is
  // repeated.
  auto first = delete_stored_run(2);
  ASSERT_TRUE(first) << first.error();
  EXPECT_TRUE(*first);
  auto second = delete_stored_run(2);
  ASSERT_TRUE(second) << second.error();
  EXPECT_FALSE(*second);
  // Run 2's step went with it, while run 1's two steps remain.
  EXPECT_EQ(sql_rows("SELECT run_id, display_name FROM steps ORDER BY id"), (std::vector<std::string>{"1|a", "1|b"}));
  // Id 2 was freed by the delete, yet the next run gets 3.
  auto next = insert_run_with_steps(RunValues{}, {});
  ASSERT_TRUE(next) << next.error();
  EXPECT_EQ(next->run.id, 3);
}

TEST_F(RunStoreTest, ListIsNewestFirstThenHigherId) {
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(insert_run_with_steps(RunValues{}, {}));
  // Runs 1 and 3 share the later day and run 2 has the earlier one.
  sql_exec(
      "UPDATE runs SET updated_at = CASE id WHEN 2 THEN '2024-01-01 00:00:00' "
      "ELSE '2024-01-02 00:00:00' END");
  auto list = load_run_list();
  ASSERT_TRUE(list) << list.error();
  std::vector<std::int64_t> ids;
  for (const StoredRun& run : *list) ids.push_back(run.id);
  // Run 3 precedes run 1 because ties on updated_at go to the higher id, and run 2, the oldest,
  // comes last.
  EXPECT_EQ(ids, (std::vector<std::int64_t>{3, 1, 2}));
  EXPECT_EQ(to_json_text(std::vector<StoredRun>()), "[]");
}

TEST_F(RunStoreTest, UnreadableStoredValueFailsTheWholeQuery) {
  RunValues run;
  run.raw_payload_text = "payload";
  NativeStep s = step(0, "s");
  s.raw_input = json(R"({"x":1})");
  struct Case {
    const char* name;
    const char* corrupt;  // SQL applied to a freshly saved run 1, or the
                          // "table.column" whose ciphertext gets one letter changed
    const char* load_error;
    const char* list_error;  // nullptr: the list still loads
  };
  // Column numbers in these messages count from zero in the fresh runs order: id is 0, title 1,
  // wall_time_ms 6 and import_warnings 14.
  const Case cases[] = {
      {"corrupted raw payload", "runs.raw_payload_text",
       "Failed to query run 1: Encrypted payload integrity verification failed",
       "Failed to collect runs: Encrypted payload integrity verification failed"},
      {"corrupted step value", "steps.raw_input",
       "Failed to collect steps for run 1: Encrypted payload integrity verification failed", nullptr},
      {"malformed encrypted value", "UPDATE runs SET raw_payload_text = 'enc:v1:abc'",
       "Failed to query run 1: Encrypted payload format is invalid",
       "Failed to collect runs: Encrypted payload format is invalid"},
      {"plain step value that is not JSON", "UPDATE steps SET raw_input = 'not json'",
       "Failed to collect steps for run 1: Failed to parse stored JSON value: ", nullptr},
      {"warnings missing", "UPDATE runs SET import_warnings = NULL",
       "Failed to query run 1: column 14 (`import_warnings`) holds NULL, expected TEXT",
       "Failed to collect runs: column 14 (`import_warnings`) holds NULL, expected TEXT"},
      {"warnings not a list of texts", "UPDATE runs SET import_warnings = '[1]'",
       "Failed to query run 1: Failed to parse import warnings JSON: invalid type: integer `1`, expected a string",
       "Failed to collect runs: Failed to parse import warnings JSON: "},
      {"count of another storage class", "UPDATE runs SET wall_time_ms = 'long'",
       "Failed to query run 1: column 6 (`wall_time_ms`) holds TEXT, expected INTEGER",
       "Failed to collect runs: column 6 (`wall_time_ms`) holds TEXT, expected INTEGER"},
      {"text that is not UTF-8", "UPDATE runs SET title = CAST(X'C328' AS TEXT)",
       "Failed to query run 1: column 1 (`title`) holds text that is not UTF-8: ",
       "Failed to collect runs: column 1 (`title`) holds text that is not UTF-8: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case ends by removing the folder, so every save lands in an empty database and the run
    // is always id 1.
    ASSERT_TRUE(insert_run_with_steps(run, std::vector<NativeStep>{s}));
    // Strings starting with "UPDATE" are run as SQL; the others name the column whose ciphertext
    // gets one letter changed.
    if (std::string_view(c.corrupt).starts_with("UPDATE")) {
      sql_exec(c.corrupt);
    } else {
      change_one_ciphertext_letter(c.corrupt);
    }
    auto loaded = load_run_detail(1);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().substr(0, std::string_view(c.load_error).size()), c.load_error) << loaded.error();
    auto text = load_run_detail_text(1);
    ASSERT_FALSE(text);
    // The text loader must fail with exactly the same message as the structured load.
    EXPECT_EQ(text.error(), loaded.error());
    auto list = load_run_list();
    // Step values are not part of the list, so a damaged step leaves the list loading, and those
    // cases carry a null list_error.
    if (c.list_error == nullptr) {
      EXPECT_TRUE(list) << list.error();
    } else {
      ASSERT_FALSE(list);
      EXPECT_EQ(list.error().substr(0, std::string_view(c.list_error).size()), c.list_error) << list.error();
    }
    std::filesystem::remove_all(store_folder());
  }
}

TEST_F(RunStoreTest, TextReadBackIsTheWholeRunWrittenOnce) {
  // Steps of very different sizes, so that the reply outgrows the room made
  // from the steps before it.
  const std::size_t sizes[] = {0, 1, 3, 40};
  // A count of 0 covers a run with no steps at all.
  for (std::size_t count : sizes) {
    SCOPED_TRACE(count);
    std::vector<NativeStep> steps;
    for (std::size_t i = 0; i < count; ++i) {
      // Quotes and a newline in each name force escaping in the written text.
      NativeStep s = step(static_cast<std::int64_t>(i), "step \"" + std::to_string(i) + "\"\n");
      // Every step with i % 7 == 6 (i = 6, 13, 20, 27 and 34 out of 40) holds 200,000 bytes; the
      // others hold i × 13 bytes.
      s.raw_input = Json(std::string(i % 7 == 6 ? 200'000 : i * 13, 'x'));
      if (i % 2 == 0) s.metadata = json(R"({"b":[1,2],"a":"\u00e9"})");
      steps.push_back(std::move(s));
    }
    RunValues run;
    run.raw_payload_text = "payload";
    auto text = insert_run_with_steps_text(run, std::vector<NativeStep>(steps));
    ASSERT_TRUE(text) << text.error();
    // The id is read from the returned text; the folder is never cleared here, so ids grow from
    // one count to the next.
    auto id = parse_json(*text).value()["run"]["id"].get<std::int64_t>();
    auto whole = load_run_detail(id);
    ASSERT_TRUE(whole) << whole.error();
    // The reply written at insert must equal the serialized loaded run, and the text loader must
    // return the same text.
    EXPECT_EQ(*text, detail_text(*whole));
    EXPECT_EQ(load_run_detail_text(id).value_or("failed"), *text);
  }
}

TEST_F(RunStoreTest, LongRunsReportTheFirstFaultInStepOrder) {
  // Steps are encrypted, stored, read and decrypted in batches of a few
  // hundred; faults in different batches are reported by step order.
  std::vector<NativeStep> steps;
  for (int i = 0; i < 700; ++i) {
    // Step 450 lies beyond the first batch, so the refusal comes after earlier steps were already
    // written.
    NativeStep s = step(i, i == 450 ? "refused" : "s");
    s.raw_input = Json(std::string(100, 'x'));
    steps.push_back(std::move(s));
  }
  sql_exec(
      "CREATE TRIGGER refuse BEFORE INSERT ON steps WHEN NEW.display_name = 'refused' "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  auto refused = insert_run_with_steps_text(RunValues{}, std::vector<NativeStep>(steps));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Failed to insert step: refused");
  // Nothing from the refused save remains, not even the rows of batches written before the
  // refusal.
  EXPECT_EQ(sql_value("SELECT (SELECT count(*) FROM runs) || '/' || (SELECT count(*) FROM steps)"), "0/0");
  sql_exec("DROP TRIGGER refuse");

  // With the trigger gone the same steps save, and the run becomes id 1, as the messages below
  // expect.
  auto saved = insert_run_with_steps_text(RunValues{}, std::vector<NativeStep>(steps));
  ASSERT_TRUE(saved) << saved.error();
  const std::string not_json = "Failed to collect steps for run 1: Failed to parse stored JSON value: ";
  const std::string tampered = "Failed to collect steps for run 1: Encrypted payload integrity verification failed";
  struct Case {
    int plain_step;     // its raw_input replaced by text that is not JSON
    int tampered_step;  // its raw_input's tag no longer matches
    std::string error;
  };
  // Each case plants two faults: {300, 650} and {10, 20} expect the not-JSON fault because it has
  // the lower step index, while {650, 300} expects the tampered one.
  const Case cases[] = {{300, 650, not_json}, {650, 300, tampered}, {10, 20, not_json}};
  // The value is read before any case changes it, so every case alters one letter of the same
  // untouched ciphertext.
  const std::string original = sql_value("SELECT raw_input FROM steps WHERE step_index = 300");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plain_step);
    // Copying step 0's ciphertext into every step undoes the previous case's faults; the expected
    // errors show that this copied value reads back fine at any step, or step 1 would fault first.
    sql_exec("UPDATE steps SET raw_input = (SELECT raw_input FROM steps WHERE step_index = 0)");
    sql_exec("UPDATE steps SET raw_input = 'not json' WHERE step_index = " + std::to_string(c.plain_step));
    std::string value = original;
    const std::size_t cipher = value.find(':', 7) + 1;
    value[cipher] = value[cipher] == 'A' ? 'B' : 'A';
    sql_exec("UPDATE steps SET raw_input = '" + value + "' WHERE step_index = " + std::to_string(c.tampered_step));
    auto text = load_run_detail_text(1);
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().substr(0, c.error.size()), c.error) << text.error();
    auto whole = load_run_detail(1);
    ASSERT_FALSE(whole);
    // Both loaders stop at the same first fault in step order.
    EXPECT_EQ(whole.error(), text.error());
  }
}

TEST_F(RunStoreTest, PlainStoredValuesReadBackUnchanged) {
  NativeStep s = step(0, "s");
  s.raw_input = Json(1);
  ASSERT_TRUE(insert_run_with_steps(RunValues{}, std::vector<NativeStep>{s}));
  // Values without the "enc:v1:" prefix are read as plain: the payload as text, and the step value
  // parsed as JSON despite its surrounding whitespace.
  sql_exec("UPDATE runs SET raw_payload_text = 'plain text'; UPDATE steps SET raw_input = ' {\"b\":2,\"a\":1} \n'");
  auto loaded = load_run_detail(1);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(loaded->run.raw_payload_text, "plain text");
  // The parsed value is written back compact, with its keys sorted.
  EXPECT_EQ(loaded->steps.at(0).raw_input.value().text, R"({"a":1,"b":2})");
}

}  // namespace
}  // namespace quorvel
