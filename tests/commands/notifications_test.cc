/*
 * Tests the two notification commands against a fake HTTP backend. Each case starts a FakeBackend
 * with a canned status and body, points BackendEnv at it, and invokes the command through the
 * dispatcher. It then checks both the answer text and the requests the server recorded. Together
 * the cases pin four things: how request values become a query or body, how replies are reshaped,
 * which checks run before any network call, and the exact wording of every failure.
 */
#include "commands/notifications.h"

#include <gtest/gtest.h>

#include "backend/backend_env.h"
#include "backend/fake_backend.h"
#include "commands/backend_failure_cases.h"
#include "commands/invoke_command.h"

namespace quorvel {
namespace {

using testing::BackendEnv;
using testing::FakeBackend;
using testing::invoke_command;

// The canned reply has an unknown top-level key and an unknown item key. Its second item lists
// keys in reverse order and has no ctaUrl. The expected answer below shows items rewritten in one
// fixed key order, unknown keys dropped, the missing ctaUrl answered as null, and message placed
// after items.
constexpr const char* kOneItemReply =
    R"({"message":"hi","extra":1,"items":[)"
    R"({"id":"n1","kind":"banner","title":"T","body":"B","severity":"critical","ctaLabel":"Go","ctaUrl":"https://x.test/","dismissible":true,"more":{}},)"
    R"({"dismissible":false,"severity":"info","body":"b2","title":"t2","kind":"k2","id":"n2","ctaLabel":null}]})";

// The payload may be an object or an array of four positional values. A null plan is left out of
// the query, while an empty plan is sent as "plan=". Values are percent-encoded: "1 & 2" becomes
// "1%20%26%202". Upper-case platform and channel pass through unchanged.
TEST(NotificationsCommandTest, FetchSendsTheTripleAndThePlanAndAnswersEveryKey) {
  struct Case {
    const char* payload;
    const char* query;
  };
  const Case cases[] = {
      {R"({"payload":{"version":"0.2.1","platform":"windows","channel":"stable"}})",
       "version=0.2.1&platform=windows&channel=stable"},
      {R"({"payload":{"version":"0.2.1","platform":"LINUX","channel":"Beta","plan":null}})",
       "version=0.2.1&platform=LINUX&channel=Beta"},
      {R"({"payload":{"version":"0.2.1","platform":"linux","channel":"beta","plan":""}})",
       "version=0.2.1&platform=linux&channel=beta&plan="},
      {R"({"payload":["1 & 2","macos","stable","pro #1"]})",
       "version=1%20%26%202&platform=macos&channel=stable&plan=pro%20%231"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payload);
    FakeBackend server;
    server.reply(200, kOneItemReply);
    // The base URL ends in "//", yet the target below starts with a single "/get-notifications",
    // so extra trailing slashes on the base are dropped.
    BackendEnv env(server.url() + "//");
    auto reply = invoke_command("get_in_app_notifications", std::string_view(c.payload));
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ(
        *reply,
        R"({"items":[)"
        R"({"id":"n1","kind":"banner","title":"T","body":"B","severity":"critical","ctaLabel":"Go","ctaUrl":"https://x.test/","dismissible":true},)"
        R"({"id":"n2","kind":"k2","title":"t2","body":"b2","severity":"info","ctaLabel":null,"ctaUrl":null,"dismissible":false}],)"
        R"("message":"hi"})");
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, std::string("/get-notifications?") + c.query);
    // Each header appears exactly once, and the GET still carries a JSON content type.
    EXPECT_EQ(requests[0].header_values("Content-Type"), std::vector<std::string>{"application/json"});
    EXPECT_EQ(requests[0].header_values("Authorization"), std::vector<std::string>{"Bearer test.anon-key.0123456789"});
  }
}

// An empty items list is kept as an empty array, and an absent message is answered as null rather
// than omitted.
TEST(NotificationsCommandTest, FetchAnswersAnEmptyListAndAbsentMessageAsNull) {
  FakeBackend server;
  server.reply(200, R"({"items":[]})");
  BackendEnv env(server.url());
  auto reply = invoke_command("get_in_app_notifications",
                              R"({"payload":{"version":"0.2.1","platform":"windows","channel":"stable"}})");
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(*reply, R"({"items":[],"message":null})");
}

// The cases show the check order. A missing payload comes first, then missing fields, then wrong
// types. Next comes the platform size, checked before the plan size: case 5 has both oversized and
// reports Platform. Then the plan size, checked before platform membership: case 4 has "beos" with
// a long plan and reports Plan. Last are platform membership and channel membership. One server
// serves every case, and its zero request count proves none reached it.
TEST(NotificationsCommandTest, FetchRefusesBadRequestsBeforeCallingTheBackend) {
  const std::string p33(33, 'p');
  struct Case {
    std::string payload;
    std::string message;
  };
  const Case cases[] = {
      {R"({})",
       "invalid args `payload` for command `get_in_app_notifications`: command get_in_app_notifications "
       "missing required key payload"},
      {R"({"payload":{"version":"1","platform":"linux"}})",
       "invalid args `payload` for command `get_in_app_notifications`: missing field `channel`"},
      {R"({"payload":{"version":"1","platform":"linux","channel":"beta","plan":5}})",
       "invalid args `payload` for command `get_in_app_notifications`: invalid type: integer `5`, expected a string"},
      {R"({"payload":{"version":"1","platform":"beos","channel":"beta","plan":")" + p33 + R"("}})",
       "Plan exceeds the allowed size limit"},
      {R"({"payload":{"version":"1","platform":")" + p33 + R"(","channel":"beta","plan":")" + p33 + R"("}})",
       "Platform exceeds the allowed size limit"},
      {R"({"payload":{"version":"1","platform":"beos","channel":"beta","plan":"pro"}})",
       "Platform must be one of windows, macos, or linux"},
      {R"({"payload":{"version":"1","platform":"linux","channel":"alpha"}})", "Channel must be either stable or beta"},
  };
  FakeBackend server;
  server.reply(200, R"({"items":[]})");
  BackendEnv env(server.url());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payload);
    auto reply = invoke_command("get_in_app_notifications", std::string_view(c.payload));
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), c.message);
  }
  EXPECT_EQ(server.request_count(), 0u);
}

// Any defect in the reply, even one bad item after a good one, fails the whole fetch. Parse errors
// carry the line and column where the reader stopped. A 503 with an empty body still ends its
// message with ": ".
TEST(NotificationsCommandTest, FetchFailsWholeOnAMalformedReply) {
  struct Case {
    int status;
    std::string body;
    std::string message;
  };
  const std::string item = R"({"id":"n","kind":"k","title":"t","body":"b","severity":"s","dismissible":true})";
  const Case cases[] = {
      {200, R"({"message":"x"})",
       "Failed to parse notification backend response: missing field `items` at line 1 column 15"},
      {200, R"({"items":[)" + item + R"(,{"id":"n","kind":"k","title":"t","body":"b","severity":"s"}]})",
       "Failed to parse notification backend response: missing field `dismissible` at line 1 column 148"},
      {200, R"({"items":[{"id":7,"kind":"k","title":"t","body":"b","severity":"s","dismissible":true}]})",
       "Failed to parse notification backend response: invalid type: integer `7`, expected a string at line 1 "
       "column 17"},
      {200, R"({"items":{}})",
       "Failed to parse notification backend response: invalid type: map, expected a sequence at line 1 column 10"},
      {200, R"({"message":7,"items":{}})",
       "Failed to parse notification backend response: invalid type: integer `7`, expected a string at line 1 "
       "column 12"},
      {503, "", "Notification backend returned 503 Service Unavailable: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    FakeBackend server;
    server.reply(c.status, c.body);
    BackendEnv env(server.url());
    auto reply = invoke_command("get_in_app_notifications",
                                R"({"payload":{"version":"0.2.1","platform":"windows","channel":"stable"}})");
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), c.message);
  }
}

// The request body always names notificationId before deviceIdHash, although the payload gives
// them the other way round. The escaped quote and non-ASCII text reach the body as written. A
// 128-character id is accepted.
TEST(NotificationsCommandTest, AckPostsTheTwoKeysInOrderAndAnswersTheReply) {
  struct Case {
    std::string reply_body;
    std::string answer;
  };
  // Extra reply keys are dropped, a missing message becomes null, and a two-element array reply is
  // read positionally as ok then message.
  const Case cases[] = {
      {R"({"ok":true,"message":"thanks","x":1})", R"({"ok":true,"message":"thanks"})"},
      {R"({"ok":false})", R"({"ok":false,"message":null})"},
      {R"([false,null])", R"({"ok":false,"message":null})"},
  };
  const std::string id128(128, 'i');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply_body);
    FakeBackend server;
    server.reply(200, c.reply_body);
    BackendEnv env(server.url() + "/");
    auto reply = invoke_command(
        "ack_notification",
        std::string_view(R"({"payload":{"deviceIdHash":"quorvel-device-\"é\"","notificationId":")" + id128 + R"("}})"));
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ(*reply, c.answer);
    auto r = server.requests().at(0);
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/ack-notification");
    EXPECT_EQ(r.body, R"({"notificationId":")" + id128 + R"(","deviceIdHash":"quorvel-device-\"é\""})");
    EXPECT_EQ(r.header_values("Content-Type"), std::vector<std::string>{"application/json"});
    EXPECT_EQ(r.header_values("Authorization"), std::vector<std::string>{"Bearer test.anon-key.0123456789"});
  }
}

// A 129-character value is over the limit. With both ids oversized, the notification id is
// reported first. The last check points BackendEnv at a loopback port with nothing listening; only
// the message prefix is pinned, since the rest comes from the connection error.
TEST(NotificationsCommandTest, AckRefusesOversizedTextsAndReportsBackendFailures) {
  const std::string s129(129, 'x');
  const std::string closed = "http://127.0.0.1:" + std::to_string(testing::closed_loopback_port());
  const testing::BackendFailureCase cases[] = {
      {R"({"payload":{"notificationId":")" + s129 + R"(","deviceIdHash":")" + s129 + R"("}})", 200, "{}",
       "Notification id exceeds the allowed size limit", false},
      {R"({"payload":{"notificationId":"n","deviceIdHash":")" + s129 + R"("}})", 200, "{}",
       "Device id hash exceeds the allowed size limit", false},
      {R"({"payload":{"notificationId":"n"}})", 200, "{}",
       "invalid args `payload` for command `ack_notification`: missing field `deviceIdHash`", false},
      {R"({"payload":{"notificationId":"n","deviceIdHash":"d"}})", 404, "unknown notification",
       "Notification ack backend returned 404 Not Found: unknown notification", true},
      {R"({"payload":{"notificationId":"n","deviceIdHash":"d"}})", 200, R"({"message":"m"})",
       "Failed to parse notification ack response: missing field `ok` at line 1 column 15", true},
  };
  testing::expect_backend_failures("ack_notification", cases);
  BackendEnv env(closed);
  auto reply = invoke_command("ack_notification", R"({"payload":{"notificationId":"n","deviceIdHash":"d"}})");
  ASSERT_FALSE(reply);
  EXPECT_TRUE(reply.error().starts_with("Failed to reach notification ack backend: ")) << reply.error();
}

}  // namespace
}  // namespace quorvel
