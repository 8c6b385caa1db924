/*
 * Tests how dispatch_command routes a CommandCall by its name, answers it through the call's
 * responder, and picks where the work runs. A call with an unknown name returns false and never
 * reaches its responder. A known call returns true and answers exactly once. That answer comes
 * either at once, or later from a task handed to the call's ShellHost through spawn or run_long.
 * recorded_call collects every answer into a caller-owned vector, so each test checks both the
 * return value and the number and content of replies. HoldingHost holds handed-off tasks so a test
 * can see where they went and then run them.
 */
#include "main/dispatcher.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ingest/supported_schemas.h"
#include "support/json_text.h"
#include "support/scoped_env.h"

namespace quorvel {
namespace {

using testing::json;

// A call whose answers are recorded in `answers`.
CommandCall recorded_call(std::string name, CommandPayload payload, std::vector<Reply>& answers) {
  CommandCall call;
  call.name = std::move(name);
  call.payload = std::move(payload);
  // The responder captures `answers` by reference, so the vector must outlive the call and any
  // task still holding it.
  call.responder = Responder([&answers](Reply reply) { answers.push_back(std::move(reply)); });
  return call;
}

TEST(DispatchCommandTest, MatchesNamesExactly) {
  struct Case {
    const char* name;
    bool known;
  };
  const Case cases[] = {
      {"list_supported_schemas", true}, {"List_supported_schemas", false},  {"list_supported_schemas ", false},
      {"list_supported_schema", false}, {" list_supported_schemas", false}, {"", false},
      {"plugin:dialog|save", false},    {"no_such_command", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Reply> answers;
    // The return value says only whether the name was recognised; a recognised command that fails
    // still returns true and reports through its reply.
    EXPECT_EQ(dispatch_command(recorded_call(c.name, Json::object(), answers)), c.known);
    // A known command answers once; an unknown one is left unanswered.
    EXPECT_EQ(answers.size(), c.known ? 1u : 0u);
  }
}

TEST(DispatchCommandTest, CommandsWithoutArgumentIgnoreThePayload) {
  // The payloads cover an object, an array, a JSON null, a raw byte payload and an object with an
  // unrelated key. A command that takes no argument must answer the same way for each.
  const CommandPayload payloads[] = {Json::object(), json("[1,2]"), json("null"), RawPayload{"\x01\x02"},
                                     json(R"({"request":5})")};
  for (const CommandPayload& payload : payloads) {
    std::vector<Reply> answers;
    ASSERT_TRUE(dispatch_command(recorded_call("list_supported_schemas", payload, answers)));
    ASSERT_EQ(answers.size(), 1u);
    // A Reply converts to true on success; on failure, error() holds the message shown here.
    ASSERT_TRUE(answers[0]) << answers[0].error();
    // The reply is the JSON text of supported_schemas(), so any change to that list changes this
    // answer with it.
    EXPECT_EQ(*answers[0], to_json_text(supported_schemas()));
  }
}

TEST(DispatchCommandTest, ArgumentFailuresAreWrappedWithKeyAndCommand) {
  struct Case {
    CommandPayload payload;
    const char* error;
  };
  // Each failure while reading the `request` argument gets the prefix naming the key and the
  // command. The array payload fails as a missing key, and the bytes payload gets its own message.
  // The last case reads its argument fine and fails later in the adapter, so its error carries no
  // prefix.
  const Case cases[] = {
      {Json::object(),
       "invalid args `request` for command `import_trace`: command import_trace missing required key request"},
      {json(R"([{"payload":1}])"),
       "invalid args `request` for command `import_trace`: command import_trace missing required key request"},
      {RawPayload{"{}"},
       "invalid args `request` for command `import_trace`: command import_trace expected a value for key "
       "request but the IPC call used a bytes payload"},
      {json(R"({"request":"x"})"),
       "invalid args `request` for command `import_trace`: invalid type: string \"x\", expected struct "
       "ImportTraceRequest"},
      {json(R"({"request":{}})"), "invalid args `request` for command `import_trace`: missing field `payload`"},
      {json(R"({"request":{"payload":null}})"), "Adapter generic_json could not normalize the payload"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    std::vector<Reply> answers;
    ASSERT_TRUE(dispatch_command(recorded_call("import_trace", c.payload, answers)));
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_FALSE(answers[0]);
    EXPECT_EQ(answers[0].error(), c.error);
  }
  std::vector<Reply> answers;
  // Unknown top-level keys are ignored, and an empty message list is accepted as a valid request.
  ASSERT_TRUE(dispatch_command(
      recorded_call("import_trace", json(R"({"extra":1,"request":{"payload":{"messages":[]}}})"), answers)));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_TRUE(answers[0]) << answers[0].error();
}

// Keeps what a command hands to its shell instead of running it, to show
// where each command runs.
class HoldingHost : public ShellHost {
 public:
  // Both hooks only store the task and never run it, so a test can count where each command sent
  // its work and run it later.
  void spawn(std::function<void()> task) override { spawned.push_back(std::move(task)); }
  void run_long(std::function<void()> task) override { long_work.push_back(std::move(task)); }
  void request_exit(int) override {}
  std::vector<std::function<void()>> spawned;
  std::vector<std::function<void()>> long_work;
};

TEST(DispatchCommandTest, WorkThatCanTakeLongLeavesTheMainLoop) {
  testing::TempDataHome home;
  enum class Where { kInPlace, kWorker, kLongWork };
  struct Case {
    const char* name;
    Where where;
  };
  // Commands on large runs or on the database may take seconds; commands on
  // the backend may wait for its time-out. Only quick local ones run in place.
  const Case cases[] = {
      {"analyze_run", Where::kLongWork},
      {"analyze_compare", Where::kLongWork},
      {"import_trace", Where::kLongWork},
      {"save_imported_run", Where::kLongWork},
      {"get_run_detail", Where::kLongWork},
      {"list_runs", Where::kLongWork},
      {"delete_run", Where::kLongWork},
      {"save_diagnosis_feedback", Where::kLongWork},
      {"list_diagnosis_feedback", Where::kLongWork},
      {"get_in_app_notifications", Where::kWorker},
      {"ack_notification", Where::kWorker},
      {"check_for_updates", Where::kWorker},
      {"record_release_install", Where::kWorker},
      {"submit_diagnosis_feedback_remote", Where::kWorker},
      {"list_supported_schemas", Where::kInPlace},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto host = std::make_shared<HoldingHost>();
    std::vector<Reply> answers;
    CommandCall call = recorded_call(c.name, Json::object(), answers);
    call.host = host;
    ASSERT_TRUE(dispatch_command(std::move(call)));
    // Only an in-place command has answered by the time dispatch returns; worker and long-work
    // commands answer from their tasks.
    EXPECT_EQ(answers.size(), c.where == Where::kInPlace ? 1u : 0u);
    EXPECT_EQ(host->spawned.size(), c.where == Where::kWorker ? 1u : 0u);
    // This is an ASSERT because the next step calls front(), which would be undefined on an empty
    // vector.
    ASSERT_EQ(host->long_work.size(), c.where == Where::kLongWork ? 1u : 0u);
    if (c.where == Where::kLongWork) {
      // The held task answers the call when it runs.
      host->long_work.front()();
      EXPECT_EQ(answers.size(), 1u);
    }
    host->long_work.clear();  // a held task holds the call, and the call this host
    host->spawned.clear();
  }
}

}  // namespace
}  // namespace quorvel
