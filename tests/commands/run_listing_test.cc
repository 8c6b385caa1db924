/*
 * Tests list_runs and delete_run against the program's store. The fixture's helpers save minimal
 * runs through save_imported_run and read the listing back as titles. Listing and deleting are
 * then checked both through command replies and through direct SQL on the database file.
 */
#include "commands/run_listing.h"

#include <gtest/gtest.h>

#include "support/data_home.h"

namespace quorvel {
namespace {

using testing::DataHomeTest;
using testing::invoke;
using testing::sql_exec;
using testing::sql_value;

class RunListingTest : public DataHomeTest {
 protected:
  // Builds the smallest request save_imported_run accepts here: a title, an empty warnings list
  // and `steps` empty step objects. It returns the new run id read from the reply's run.id. On
  // failure it records a test failure and returns 0.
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

  // Lists runs through the command and keeps only each entry's title, in reply order. A failed
  // reply records a failure and yields an empty list rather than throwing.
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

// On a fresh data home, listing alone creates the database file and answers the two-character text
// of an empty array.
TEST_F(RunListingTest, FreshInstallationListsNothing) {
  Reply reply = invoke("list_runs", Json::object());
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(*reply, "[]");
  EXPECT_TRUE(std::filesystem::exists(database_file()));
}

// The run saved second comes first. The pinned text of that first entry shows every field the
// minimal request left out answered as null. It also shows created_at and updated_at equal on a
// run never changed.
TEST_F(RunListingTest, ListAnswersStoredRunsNewestFirst) {
  save_run("first", 0);
  save_run("second", 1);
  EXPECT_EQ(listed_titles(), (std::vector<std::string>{"second", "first"}));
  Reply reply = invoke("list_runs", Json::object());
  ASSERT_TRUE(reply);
  const std::string created = sql_value("SELECT created_at FROM runs WHERE id = 2");
  // The cut ends one character past the first "},{", so it keeps the first object with its closing
  // brace.
  EXPECT_EQ(reply->substr(0, reply->find("},{") + 1),
            R"([{"id":2,"title":"second","status":null,"summary":null,"started_at":null,"ended_at":null,)"
            R"("wall_time_ms":null,"total_tokens":null,"total_tokens_in":null,"total_tokens_out":null,)"
            R"("total_cost":null,"source_schema":null,"adapter_name":null,"support_level":null,)"
            R"("import_warnings":[],"raw_payload_text":null,"payload_sha256":null,"provenance_status":null,)"
            R"("provenance_signer":null,"created_at":")" +
                created + R"(","updated_at":")" + created + R"("})");
}

// Deleting answers true once, then false for the same id and for an id never used. Steps of the
// deleted run go with it, while a feedback row naming it survives.
TEST_F(RunListingTest, DeleteAnswersTrueThenFalseAndKeepsFeedback) {
  const std::int64_t keep = save_run("keep", 1);
  const std::int64_t drop = save_run("drop", 3);
  sql_exec("INSERT INTO diagnosis_feedback (created_at, app_version, engine_version, analysis_mode, trace_format, "
           "verdict, local_run_id, payload_json) VALUES ('t', 'a', 'e', 'single', 'native', 'up', '" +
           std::to_string(drop) + "', '{}')");
  struct Case {
    std::int64_t id;
    const char* answer;
  };
  // The order matters: the second case relies on the first having already removed the run.
  const Case cases[] = {{drop, "true"}, {drop, "false"}, {4242, "false"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Reply reply = invoke("delete_run", Json{{"runId", c.id}});
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ(*reply, c.answer);
  }
  EXPECT_EQ(listed_titles(), std::vector<std::string>{"keep"});
  // Only the kept run's id remains among step owners, so all three steps of the dropped run were
  // removed.
  EXPECT_EQ(sql_value("SELECT group_concat(DISTINCT run_id) FROM steps"), std::to_string(keep));
  EXPECT_EQ(sql_value("SELECT count(*) FROM diagnosis_feedback"), "1");
  // The runs were saved as ids 1 and 2, so the next save must get 3, not the freed 2.
  EXPECT_EQ(save_run("next", 0), drop + 1);  // a deleted id is never given again
}

// Bad ids are refused before anything touches the store, so the store folder is never created.
TEST_F(RunListingTest, DeleteRefusesBadIdsWithoutOpeningTheDatabase) {
  struct Case {
    Json payload;
    const char* error;
  };
  // Zero and negative ids fail the range check. Null, fractional and absent ids fail argument
  // decoding with its own message.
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

// A single row whose encrypted column cannot be decrypted turns the whole listing into an error
// instead of a shorter list.
TEST_F(RunListingTest, OneUnreadableRowFailsTheWholeList) {
  save_run("good", 0);
  save_run("bad", 0);
  sql_exec("UPDATE runs SET raw_payload_text = 'enc:v1:broken' WHERE title = 'bad'");
  Reply reply = invoke("list_runs", Json::object());
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), "Failed to collect runs: Encrypted payload format is invalid");
}

}  // namespace
}  // namespace quorvel
