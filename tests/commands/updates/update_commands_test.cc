/*
 * Tests the check_for_updates and record_release_install commands end to end against a
 * FakeBackend, whose address BackendEnv installs as the backend base URL. Each case queues one
 * canned reply and invokes the command with JSON arguments. It then compares the command's answer
 * string and the one request the server recorded. The update check sends version, platform and
 * channel as a GET query and answers a fixed nine-key object; the install record is POSTed as a
 * JSON body and answered with three keys. Failure cases compare the exact error text, or only its
 * leading part where the detail depends on the environment.
 */
#include "commands/updates/update_commands.h"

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

// Well-formed arguments for the failure cases that exercise the backend rather than argument
// checking.
constexpr const char* kCheckPayload = R"({"payload":{"version":"0.2.1","platform":"windows","channel":"stable"}})";

// Each case gets a fresh FakeBackend, so requests() holds only that one invocation's traffic.
TEST(CheckForUpdatesCommandTest, SendsTheTripleAsTheQueryAndAnswersAllNineKeys) {
  struct Case {
    std::string payload;
    std::string query;
    std::string reply_body;
    std::string answer;
  };
  // The first reply has only the two required keys, and the other seven come back as null. The
  // second shows a space and an ampersand in the version percent-encoded into the query,
  // mixed-case platform and channel accepted and sent as given, an extra top-level argument key
  // ignored and an unknown reply key dropped. The third shows both the arguments and the reply
  // accepted as positional arrays, read in the answer's key order.
  const Case cases[] = {
      {kCheckPayload, "version=0.2.1&platform=windows&channel=stable", R"({"mandatory":false,"updateAvailable":false})",
       R"({"updateAvailable":false,"latestVersion":null,"minimumSupportedVersion":null,"mandatory":false,)"
       R"("downloadUrl":null,"signature":null,"releaseNotes":null,"publishedAt":null,"message":null})"},
      {R"({"payload":{"version":"0.2.1 beta&x","platform":"Windows","channel":"BETA"},"other":1})",
       "version=0.2.1%20beta%26x&platform=Windows&channel=BETA",
       R"({"updateAvailable":true,"latestVersion":"0.3.0","minimumSupportedVersion":"0.1.0","mandatory":true,)"
       R"("downloadUrl":"https://d.test/q.msi","signature":"sig","releaseNotes":"Notes\n\"quoted\"",)"
       R"("publishedAt":"2026-01-02T03:04:05Z","message":null,"unknown":{"a":[1,2]}})",
       R"({"updateAvailable":true,"latestVersion":"0.3.0","minimumSupportedVersion":"0.1.0","mandatory":true,)"
       R"("downloadUrl":"https://d.test/q.msi","signature":"sig","releaseNotes":"Notes\n\"quoted\"",)"
       R"("publishedAt":"2026-01-02T03:04:05Z","message":null})"},
      {R"({"payload":["0.2.1","macos","beta"]})", "version=0.2.1&platform=macos&channel=beta",
       R"([false,null,null,false,null,null,null,null,"Up to date"])",
       R"({"updateAvailable":false,"latestVersion":null,"minimumSupportedVersion":null,"mandatory":false,)"
       R"("downloadUrl":null,"signature":null,"releaseNotes":null,"publishedAt":null,"message":"Up to date"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payload);
    FakeBackend server;
    server.reply(200, c.reply_body);
    // Three trailing slashes are appended, yet the target below must still begin with a single
    // "/update-check", so the command must not pass the extra slashes through into the path.
    BackendEnv env(server.url() + "///");
    auto reply = invoke_command("check_for_updates", std::string_view(c.payload));
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ(*reply, c.answer);
    // Asserting exactly one request means the command makes no retry or preliminary call before
    // the real one.
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/update-check?" + c.query);
    // The GET is expected to carry a JSON content type and the bearer key even though its body is
    // empty; the same key string is expected in every test here.
    EXPECT_EQ(requests[0].header_values("Content-Type"), std::vector<std::string>{"application/json"});
    EXPECT_EQ(requests[0].header_values("Authorization"), std::vector<std::string>{"Bearer test.anon-key.0123456789"});
    EXPECT_EQ(requests[0].body, "");
  }
}

TEST(CheckForUpdatesCommandTest, ReportsEachFailureInItsOwnForm) {
  // A loopback address whose port comes from closed_loopback_port, used as a base URL where
  // connecting is expected to fail.
  const std::string closed = "http://127.0.0.1:" + std::to_string(testing::closed_loopback_port());
  struct Case {
    std::optional<std::string> base_url;  // nullopt: the fake backend
    std::string payload;
    int status;
    std::string body;
    std::string message;  // ending in "..." : only the beginning is checked
  };
  // HTTP errors report the status with its reason phrase and then the raw body, even an empty one.
  // Parse errors name the missing, mistyped or duplicate field with a line and column, and data
  // trailing a valid object is also rejected. An empty base URL and a closed port both fail with
  // the reach prefix. Bad channel, bad platform and a missing payload key produce their own
  // messages with no backend prefix.
  const Case cases[] = {
      {std::nullopt, kCheckPayload, 503, "", "Update backend returned 503 Service Unavailable: "},
      {std::nullopt, kCheckPayload, 404, "Not here", "Update backend returned 404 Not Found: Not here"},
      {std::nullopt, kCheckPayload, 200, R"({"updateAvailable":true,"latestVersion":"1"})",
       "Failed to parse update backend response: missing field `mandatory` at line 1 column 44"},
      {std::nullopt, kCheckPayload, 200, R"({"mandatory":true})",
       "Failed to parse update backend response: missing field `updateAvailable` at line 1 column 18"},
      {std::nullopt, kCheckPayload, 200, R"({"updateAvailable":true,"mandatory":true,"latestVersion":3})",
       "Failed to parse update backend response: invalid type: integer `3`, expected a string at line 1 column 58"},
      {std::nullopt, kCheckPayload, 200, R"({"updateAvailable":"yes","mandatory":1})",
       "Failed to parse update backend response: invalid type: string \"yes\", expected a boolean at line 1 "
       "column 24"},
      {std::nullopt, kCheckPayload, 200, R"({"updateAvailable":true,"mandatory":true,"mandatory":false})",
       "Failed to parse update backend response: duplicate field `mandatory` at line 1 column 52"},
      {std::nullopt, kCheckPayload, 200, R"({"updateAvailable":true,"mandatory":true} [])",
       "Failed to parse update backend response: ..."},
      {"", kCheckPayload, 200, "", "Failed to reach update backend: ..."},
      {closed, kCheckPayload, 200, "", "Failed to reach update backend: ..."},
      {std::nullopt, R"({"payload":{"version":"0.2.1","platform":"windows","channel":"nightly"}})", 200, "",
       "Channel must be either stable or beta"},
      {std::nullopt, R"({"payload":{"version":"0.2.1","platform":"Win","channel":"stable"}})", 200, "",
       "Platform must be one of windows, macos, or linux"},
      {std::nullopt, R"({"request":{}})", 200, "",
       "invalid args `payload` for command `check_for_updates`: command check_for_updates missing required key "
       "payload"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payload + " " + c.body);
    FakeBackend server;
    server.reply(c.status, c.body);
    // value_or picks the fake server unless the case supplies its own base URL, which includes the
    // empty string.
    BackendEnv env(c.base_url.value_or(server.url()));
    auto started = std::chrono::steady_clock::now();
    auto reply = invoke_command("check_for_updates", std::string_view(c.payload));
    // Every failure, including both unreachable addresses, must come back within five seconds, so
    // a stalled connection attempt fails the test instead of hanging it.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    ASSERT_FALSE(reply);
    // For a message ending in "...", the reply must start with the text before the dots and carry
    // more after it; for example "Failed to reach update backend: ..." requires that prefix plus a
    // non-empty detail.
    if (c.message.ends_with("...")) {
      const std::string start = c.message.substr(0, c.message.size() - 3);
      EXPECT_TRUE(reply.error().starts_with(start) && reply.error().size() > start.size()) << reply.error();
    } else {
      EXPECT_EQ(reply.error(), c.message);
    }
  }
}

TEST(RecordReleaseInstallCommandTest, PostsTheRecordInKeyOrderAndAnswersTheReply) {
  struct Case {
    std::string device;
    std::string reply_body;
    std::string answer;
  };
  // Cases cover an ordinary id, an empty id, a 300-character id and one with a tab, quotes and a
  // two-byte UTF-8 sequence. Replies come with a key missing, keys out of order plus an extra key,
  // and a positional array. Missing reply fields come back as null, and the answer always lists
  // ok, countedInstall, message in that order.
  const Case cases[] = {
      {"quorvel-device-abc", R"({"ok":true})", R"({"ok":true,"countedInstall":null,"message":null})"},
      {"", R"({"ok":true,"countedInstall":null,"message":"seen"})",
       R"({"ok":true,"countedInstall":null,"message":"seen"})"},
      {std::string(300, 'd'), R"({"countedInstall":false,"ok":false,"x":[]})",
       R"({"ok":false,"countedInstall":false,"message":null})"},
      {"tab\there \"q\" \xC3\xA9", R"([true,true,"counted"])",
       R"({"ok":true,"countedInstall":true,"message":"counted"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply_body);
    FakeBackend server;
    server.reply(200, c.reply_body);
    // Two trailing slashes this time; the target must still be exactly "/record-release-install".
    BackendEnv env(server.url() + "//");
    // The arguments go through CommandPayload rather than a string. The body check below expects
    // version, platform, channel, deviceIdHash in that order, whatever order the payload holds,
    // with "Stable" and "Windows" sent unchanged.
    Json payload = {
        {"payload",
         {{"deviceIdHash", c.device}, {"channel", "Stable"}, {"platform", "Windows"}, {"version", "0.2.1"}}}};
    auto reply = testing::invoke_command_with("record_release_install", CommandPayload(payload));
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ(*reply, c.answer);
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/record-release-install");
    std::string device_json;
    // The expected body embeds the device id in the form write_json_string produces, so escaping
    // of the tab, quotes and UTF-8 bytes must match that function.
    write_json_string(c.device, device_json);
    EXPECT_EQ(requests[0].body,
              R"({"version":"0.2.1","platform":"Windows","channel":"Stable","deviceIdHash":)" + device_json + "}");
    EXPECT_EQ(requests[0].header_values("Content-Type"), std::vector<std::string>{"application/json"});
    EXPECT_EQ(requests[0].header_values("Authorization"), std::vector<std::string>{"Bearer test.anon-key.0123456789"});
  }
}

TEST(RecordReleaseInstallCommandTest, RefusesBadArgumentsWithoutSendingAndReportsBackendFailures) {
  // Each case lists arguments, reply status, reply body, expected error and a flag that is false
  // for the argument errors and true for the backend failures; expect_backend_failures runs them
  // all. A null deviceIdHash is reported as a type error rather than as a missing field, and the
  // 500 error includes the reply body.
  const testing::BackendFailureCase cases[] = {
      {R"({"payload":{"version":"0.2.1","platform":"linux","channel":"stable"}})", 200, "{}",
       "invalid args `payload` for command `record_release_install`: missing field `deviceIdHash`", false},
      {R"({"payload":{"deviceIdHash":"d"}})", 200, "{}",
       "invalid args `payload` for command `record_release_install`: missing field `version`", false},
      {R"({"payload":{"version":"0.2.1","platform":"linux","channel":"stable","deviceIdHash":null}})", 200, "{}",
       "invalid args `payload` for command `record_release_install`: invalid type: null, expected a string", false},
      {R"({"payload":{"version":"0.2.1","platform":"dos","channel":"stable","deviceIdHash":"d"}})", 200, "{}",
       "Platform must be one of windows, macos, or linux", false},
      {R"({"payload":{"version":"0.2.1","platform":"linux","channel":"stable","deviceIdHash":"d"}})", 500, "boom",
       "Release install backend returned 500 Internal Server Error: boom", true},
      {R"({"payload":{"version":"0.2.1","platform":"linux","channel":"stable","deviceIdHash":"d"}})", 200,
       R"({"countedInstall":true})", "Failed to parse release install response: missing field `ok` at line 1 column 23",
       true},
  };
  testing::expect_backend_failures("record_release_install", cases);
  // The empty base URL is checked on its own because the reach error carries variable detail, so
  // only its prefix is compared.
  BackendEnv env("");
  auto reply =
      invoke_command("record_release_install",
                     R"({"payload":{"version":"0.2.1","platform":"linux","channel":"stable","deviceIdHash":"d"}})");
  ASSERT_FALSE(reply);
  EXPECT_TRUE(reply.error().starts_with("Failed to reach release install backend: ")) << reply.error();
}

}  // namespace
}  // namespace quorvel
