/*
 * Exercises the run commands through invoke: save_imported_run, get_run_detail, list_runs and
 * delete_run. Each fixture derives from DataHomeTest, which gives it a data home whose store
 * folder and database file the tests inspect. sql_value and sql_exec read and change the database
 * directly, either to check what a command wrote or to plant rows that a command then reads.
 * Requests start from minimal_request and have single keys replaced through with, so each case
 * differs from an accepted request in one field. The refusal tests also assert that the store
 * folder was never created.
 */
#include "commands/runs.h"

#include <gtest/gtest.h>

#include "store/save_run_request.h"
#include "support/data_home.h"

namespace quorvel {
namespace {

using testing::DataHomeTest;
using testing::invoke;
using testing::sql_value;

// Takes value() directly, so every text passed here must be valid JSON written by the test itself.
Json json(std::string_view text) { return parse_json(text).value(); }

// The smallest request the reader takes.
Json minimal_request() { return json(R"({"import_warnings":[],"steps":[]})"); }

// Takes the request by value and returns the changed copy, so calls nest: with(with(r, "title",
// ...), "steps", ...) sets two keys on one request.
Json with(Json request, std::string_view key, Json value) {
  request[std::string(key)] = std::move(value);
  return request;
}

// Nests the request under the key "request", which is the argument name save_imported_run reads
// and names in its errors.
Reply save(Json request) { return invoke("save_imported_run", Json{{"request", std::move(request)}}); }

// Builds `times` copies of a multi-byte unit. For example, 101 copies of a two-byte unit are 202
// bytes but only 101 characters, which lets the title cases tell bytes from characters.
std::string utf8_repeat(std::string_view unit, std::size_t times) {
  std::string out;
  out.reserve(unit.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += unit;
  return out;
}

// An array of `count` empty step objects, for cases where only the number of steps matters.
Json steps_of(std::size_t count) {
  Json steps = Json::array();
  for (std::size_t i = 0; i < count; ++i) steps.push_back(Json::object());
  return steps;
}

class RunCommandsTest : public DataHomeTest {};

// Each case breaks one limit by one unit, or breaks two limits to show which check runs first.
// Every case must fail before the store exists.
TEST_F(RunCommandsTest, SizeLimitsRefuseBeforeTheStoreIsTouched) {
  // Builds 32 warnings at 512 bytes and a 33rd of 600 bytes. The expected error is about the
  // count, so the count check runs before each warning's length is checked.
  Json warnings_33 = Json::array();
  for (int i = 0; i < 32; ++i) warnings_33.push_back(std::string(512, 'w'));
  warnings_33.push_back(std::string(600, 'w'));
  // 5,000 steps is accepted as a count, so only the last step's duration of 86,400,001 ms can
  // fail. This shows the check reaches every step, not just the first.
  Json long_step_last = steps_of(5000);
  long_step_last.back()["duration_ms"] = 86'400'001;
  struct Case {
    const char* name;
    Json request;
    const char* error;
  };
  // "two-byte characters count twice" shows that the limit is in bytes: 101 characters take 202
  // bytes, which is over 200. "title before steps" shows that the title is checked before the step
  // count.
  const Case cases[] = {
      {"title over 200 bytes", with(minimal_request(), "title", std::string(201, 't')),
       "Run title exceeds the allowed size limit"},
      {"two-byte characters count twice", with(minimal_request(), "title", utf8_repeat("\xC3\xA9", 101)),
       "Run title exceeds the allowed size limit"},
      {"title before steps", with(with(minimal_request(), "title", std::string(201, 't')), "steps", steps_of(5001)),
       "Run title exceeds the allowed size limit"},
      {"status", with(minimal_request(), "status", std::string(65, 's')), "Run status exceeds the allowed size limit"},
      {"summary", with(minimal_request(), "summary", std::string(4097, 's')),
       "Run summary exceeds the allowed size limit"},
      {"source schema", with(minimal_request(), "source_schema", std::string(129, 's')),
       "Source schema exceeds the allowed size limit"},
      {"adapter name", with(minimal_request(), "adapter_name", std::string(129, 'a')),
       "Adapter name exceeds the allowed size limit"},
      {"support level", with(minimal_request(), "support_level", std::string(65, 'l')),
       "Support level exceeds the allowed size limit"},
      {"33 warnings, one too long", with(minimal_request(), "import_warnings", warnings_33),
       "Too many import warnings supplied"},
      {"warning over 512 bytes", with(minimal_request(), "import_warnings", Json::array({std::string(513, 'w')})),
       "Import warning exceeds the allowed size limit"},
      {"5,001 steps", with(minimal_request(), "steps", steps_of(5001)), "Run contains too many steps"},
      {"last of 5,000 steps too long", with(minimal_request(), "steps", long_step_last),
       "Step duration exceeds the allowed limit"},
  };
  // ASSERT_FALSE ends the test at the first case that is accepted. An accepted save would create
  // the store and spoil the check after the loop.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reply reply = save(c.request);
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), c.error);
  }
  EXPECT_FALSE(std::filesystem::exists(store_folder()));  // neither database nor key file

  // The same fields exactly at their limits must be accepted: 100 two-byte characters (200 bytes),
  // a status of 64, a summary of 4,096, and 32 warnings of 512 bytes each. This save comes last
  // because it creates the store folder that the line above expects to be absent.
  Json at_limits = minimal_request();
  at_limits["title"] = utf8_repeat("\xC3\xA9", 100);
  at_limits["status"] = std::string(64, 's');
  at_limits["summary"] = std::string(4096, 's');
  at_limits["import_warnings"] = Json::array();
  for (int i = 0; i < 32; ++i) at_limits["import_warnings"].push_back(std::string(512, 'w'));
  Reply accepted = save(at_limits);
  ASSERT_TRUE(accepted) << accepted.error();
}

// When store_raw_payload is true, the reply returns the text cut to at most 65,536 characters, and
// the column holds a differently prefixed form. When the flag is absent or false, both are null.
TEST_F(RunCommandsTest, RawPayloadIsKeptOnlyOnRequestAndCutAtACharacter) {
  struct Case {
    const char* name;
    Json store_flag;  // null: absent
    std::string text;
    std::optional<std::string> kept;
  };
  // 70,000 one-byte characters are cut to the first 65,536.
  const std::string ascii_70k(70'000, 'x');
  // 40,000 characters in 80,000 bytes are kept whole, so the cut counts characters, not bytes.
  const std::string two_byte_40k = utf8_repeat("\xC3\xA9", 40'000);
  // 65,535 ASCII characters and then four-byte ones: the cut falls after the
  // first four-byte character, never inside one.
  const std::string mixed = std::string(65'535, 'a') + utf8_repeat("\xF0\x9F\x98\x80", 3);
  // The mixed text has 65,538 characters. Keeping 65,536 of them gives the 65,535 ASCII ones plus
  // one four-byte character, which is 65,539 bytes.
  const Case cases[] = {
      {"flag absent", Json(), "kept?", std::nullopt},
      {"flag false", Json(false), "kept?", std::nullopt},
      {"short text", Json(true), "kept", "kept"},
      {"70,000 ASCII characters", Json(true), ascii_70k, ascii_70k.substr(0, 65'536)},
      {"80,000 bytes in 40,000 characters", Json(true), two_byte_40k, two_byte_40k},
      {"cut after a four-byte character", Json(true), mixed, mixed.substr(0, 65'535 + 4)},
  };
  // The test expects ids to run 1, 2, 3 and so on in save order in its fresh store, so this
  // counter names the row each case wrote.
  std::int64_t id = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json request = with(minimal_request(), "raw_payload_text", c.text);
    // A null store_flag leaves the key out entirely, so "flag absent" tests the default rather
    // than an explicit null.
    if (!c.store_flag.is_null()) request["store_raw_payload"] = c.store_flag;
    Reply reply = save(request);
    ASSERT_TRUE(reply) << reply.error();
    ++id;
    const Json run = json(*reply)["run"];
    if (c.kept) {
      EXPECT_EQ(run["raw_payload_text"], Json(*c.kept));
      // Only the first seven characters of the column are compared, with the prefix the stored
      // form starts with. The column is not expected to equal the returned text.
      EXPECT_EQ(sql_value("SELECT substr(raw_payload_text, 1, 7) FROM runs WHERE id = " + std::to_string(id)),
                "enc:v1:");
    } else {
      EXPECT_TRUE(run["raw_payload_text"].is_null());
      // For a column left null, sql_value is expected to give the text "NULL".
      EXPECT_EQ(sql_value("SELECT raw_payload_text FROM runs WHERE id = " + std::to_string(id)), "NULL");
    }
  }
}

// Covers cases the argument reader refuses: missing fields, a wrong type, -1 for an unsigned
// count, an array or string in place of the request object, and a missing request key. Run ids 0
// and -5 parse but fail the positivity check.
TEST_F(RunCommandsTest, ArgumentsTheReaderRefuses) {
  struct Case {
    const char* command;
    Json payload;
    const char* error;
  };
  const Case cases[] = {
      {"save_imported_run", Json{{"request", Json::object()}},
       "invalid args `request` for command `save_imported_run`: missing field `import_warnings`"},
      {"save_imported_run", Json{{"request", json(R"({"import_warnings":[]})")}},
       "invalid args `request` for command `save_imported_run`: missing field `steps`"},
      {"save_imported_run", Json{{"request", with(minimal_request(), "store_raw_payload", "true")}},
       "invalid args `request` for command `save_imported_run`: invalid type: string \"true\", expected a boolean"},
      {"save_imported_run", Json{{"request", with(minimal_request(), "total_tokens", -1)}},
       "invalid args `request` for command `save_imported_run`: invalid value: integer `-1`, expected u64"},
      {"save_imported_run", Json{{"request", with(minimal_request(), "import_warnings", Json::array({1}))}},
       "invalid args `request` for command `save_imported_run`: invalid type: integer `1`, expected a string"},
      {"save_imported_run", Json{{"request", Json::array({nullptr, nullptr})}},
       "invalid args `request` for command `save_imported_run`: invalid length 2, expected struct "
       "SaveRunRequest with 20 elements"},
      {"save_imported_run", Json{{"request", "text"}},
       "invalid args `request` for command `save_imported_run`: invalid type: string \"text\", expected struct "
       "SaveRunRequest"},
      {"save_imported_run", Json::object(),
       "invalid args `request` for command `save_imported_run`: command save_imported_run missing required key "
       "request"},
      {"get_run_detail", Json{{"runId", "1"}},
       "invalid args `runId` for command `get_run_detail`: invalid type: string \"1\", expected i64"},
      {"get_run_detail", Json{{"runId", 0}}, "Run id must be positive"},
      {"get_run_detail", Json{{"runId", -5}}, "Run id must be positive"},
  };
  for (const Case& c : cases) {
    // Cases repeat the same command, so the trace is labelled with the expected error instead.
    SCOPED_TRACE(c.error);
    Reply reply = invoke(c.command, c.payload);
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), c.error);
  }
  // Even the get_run_detail cases leave the store uncreated, so the id check comes before the
  // database is opened.
  EXPECT_FALSE(std::filesystem::exists(store_folder()));
}

// The reply of a save must equal, text for text, what get_run_detail later returns for the new id.
TEST_F(RunCommandsTest, SaveAnswersWhatGetRunDetailAnswersLater) {
  // Uses edge values: the largest u64 wall time, a tiny cost, raw_input keys out of order with a
  // null, and a second step with step_index -1.
  Json request = json(R"({"title":"t","status":"completed","wall_time_ms":18446744073709551615,
      "total_cost":1e-7,"import_warnings":["w"],"provenance_status":"unsigned",
      "steps":[{"id":"x","step_type":"llm","raw_input":{"b":null,"a":1},"metadata":null},{"step_index":-1}]})");
  Reply saved = save(request);
  ASSERT_TRUE(saved) << saved.error();
  const Json detail = json(*saved);
  // The id is read from the reply because the later calls address the run by it.
  const std::int64_t id = detail["run"]["id"].get<std::int64_t>();
  Reply loaded = invoke("get_run_detail", Json{{"runId", id}});
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(*loaded, *saved);
  EXPECT_EQ(detail["run"]["wall_time_ms"], Json(std::numeric_limits<std::uint64_t>::max()));
  // The detail lists the step with step_index -1 first. The request's first step, which carries
  // raw_input, therefore comes back second, with its keys as a then b and the null kept.
  EXPECT_EQ(to_json_text(detail["steps"][1]["raw_input"]), R"({"a":1,"b":null})");
  EXPECT_EQ(detail["steps"][0]["step_index"], Json(-1));

  // After delete_run, the same id reads as not found, and the id appears in the message.
  ASSERT_TRUE(invoke("delete_run", Json{{"runId", id}}));
  Reply gone = invoke("get_run_detail", Json{{"runId", id}});
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error(), "Run " + std::to_string(id) + " not found");
}

// Empty warnings and empty steps are stored and come back as empty arrays, not as null.
TEST_F(RunCommandsTest, EmptyListsAreAccepted) {
  Reply saved = save(minimal_request());
  ASSERT_TRUE(saved) << saved.error();
  const Json detail = json(*saved);
  EXPECT_EQ(detail["steps"], Json::array());
  EXPECT_EQ(detail["run"]["import_warnings"], Json::array());
}

}  // namespace
}  // namespace quorvel

namespace quorvel {
namespace {

using testing::DataHomeTest;
using testing::invoke;
using testing::sql_exec;
using testing::sql_value;

// The helpers record failures with EXPECT, because gtest's ASSERT cannot be used in functions that
// return a value. Callers get a 0 id or an empty list instead.
class RunListingTest : public DataHomeTest {
 protected:
  // Saves a run with the given title and `steps` empty steps, then returns the new id from the
  // reply, or 0 if the save failed.
  std::int64_t save_run(std::string_view title, int steps) {
    Json request = Json::object();
    request["title"] = std::string(title);
    request["import_warnings"] = Json::array();
    request["steps"] = Json::array();
    for (int i = 0; i < steps; ++i) request["steps"].push_back(Json::object());
    Reply reply = invoke("save_imported_run", Json{{"request", request}});
    EXPECT_TRUE(reply) << reply.error();
    return reply ? parse_json(*reply).value()["run"]["id"].get<std::int64_t>() : 0;
  }

  // Returns the titles in the order list_runs returns the runs.
  std::vector<std::string> listed_titles() {
    Reply reply = invoke("list_runs", Json::object());
    EXPECT_TRUE(reply) << reply.error();
    std::vector<std::string> titles;
    if (!reply) return titles;
    const Json runs = parse_json(*reply).value();
    for (const Json& run : runs) titles.push_back(run["title"].get<std::string>());
    return titles;
  }
};

// On an empty data home, list_runs answers [] and, unlike the refusal tests, leaves the database
// file created.
TEST_F(RunListingTest, FreshInstallationListsNothing) {
  Reply reply = invoke("list_runs", Json::object());
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(*reply, "[]");
  EXPECT_TRUE(std::filesystem::exists(database_file()));
}

TEST_F(RunListingTest, ListAnswersStoredRunsNewestFirst) {
  save_run("first", 0);
  save_run("second", 1);
  EXPECT_EQ(listed_titles(), (std::vector<std::string>{"second", "first"}));
  Reply reply = invoke("list_runs", Json::object());
  ASSERT_TRUE(reply);
  // created_at is read from the database because its value depends on the moment of saving.
  // updated_at is expected to equal it for a run that was never changed.
  const std::string created = sql_value("SELECT created_at FROM runs WHERE id = 2");
  // Compares the whole first object, up to the "},{" that separates it from the next one. This
  // fixes every key, its order and each null in the listing.
  EXPECT_EQ(reply->substr(0, reply->find("},{") + 1),
            R"([{"id":2,"title":"second","status":null,"summary":null,"started_at":null,"ended_at":null,)"
            R"("wall_time_ms":null,"total_tokens":null,"total_tokens_in":null,"total_tokens_out":null,)"
            R"("total_cost":null,"source_schema":null,"adapter_name":null,"support_level":null,)"
            R"("import_warnings":[],"raw_payload_text":null,"payload_sha256":null,"provenance_status":null,)"
            R"("provenance_signer":null,"created_at":")" +
                created + R"(","updated_at":")" + created + R"("})");
}

// Deleting answers true once, then false both for the same id and for an id never used. The kept
// run's steps and a feedback row naming the deleted run must survive.
TEST_F(RunListingTest, DeleteAnswersTrueThenFalseAndKeepsFeedback) {
  const std::int64_t keep = save_run("keep", 1);
  const std::int64_t drop = save_run("drop", 3);
  // The feedback row refers to the deleted run only through local_run_id, stored as text.
  sql_exec(
      "INSERT INTO diagnosis_feedback (created_at, app_version, engine_version, analysis_mode, trace_format, "
      "verdict, local_run_id, payload_json) VALUES ('t', 'a', 'e', 'single', 'native', 'up', '" +
      std::to_string(drop) + "', '{}')");
  struct Case {
    std::int64_t id;
    const char* answer;
  };
  const Case cases[] = {{drop, "true"}, {drop, "false"}, {4242, "false"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Reply reply = invoke("delete_run", Json{{"runId", c.id}});
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ(*reply, c.answer);
  }
  EXPECT_EQ(listed_titles(), std::vector<std::string>{"keep"});
  // group_concat(DISTINCT run_id) yields a single id only if every remaining step belongs to the
  // kept run, so the dropped run's three steps are gone.
  EXPECT_EQ(sql_value("SELECT group_concat(DISTINCT run_id) FROM steps"), std::to_string(keep));
  EXPECT_EQ(sql_value("SELECT count(*) FROM diagnosis_feedback"), "1");
  EXPECT_EQ(save_run("next", 0), drop + 1);  // a deleted id is never given again
}

// Bad ids fail either in argument reading or in the positivity check, and in both cases before the
// store folder is created.
TEST_F(RunListingTest, DeleteRefusesBadIdsWithoutOpeningTheDatabase) {
  struct Case {
    Json payload;
    const char* error;
  };
  const Case cases[] = {
      {Json{{"runId", 0}}, "Run id must be positive"},
      {Json{{"runId", -5}}, "Run id must be positive"},
      {Json{{"runId", nullptr}}, "invalid args `runId` for command `delete_run`: invalid type: null, expected i64"},
      {Json{{"runId", 1.5}},
       "invalid args `runId` for command `delete_run`: invalid type: floating point `1.5`, expected i64"},
      {Json::object(), "invalid args `runId` for command `delete_run`: command delete_run missing required key runId"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    Reply reply = invoke("delete_run", c.payload);
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), c.error);
  }
  EXPECT_FALSE(std::filesystem::exists(store_folder()));
}

// One row that cannot be read makes list_runs fail as a whole, with that row's error wrapped,
// instead of skipping the row.
TEST_F(RunListingTest, OneUnreadableRowFailsTheWholeList) {
  save_run("good", 0);
  save_run("bad", 0);
  // The value is written by SQL, so the row holds text that the save command did not produce.
  sql_exec("UPDATE runs SET raw_payload_text = 'enc:v1:broken' WHERE title = 'bad'");
  Reply reply = invoke("list_runs", Json::object());
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), "Failed to collect runs: Encrypted payload format is invalid");
}

}  // namespace
}  // namespace quorvel
