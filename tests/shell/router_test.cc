/*
 * Checks ShellRouter's handling of each call. A call is refused for a wrong invoke key, for a
 * sender other than the program's own page, or for a plugin command not granted to the sending
 * window. Otherwise it goes to a plugin or to the general handler, and every call gets exactly one
 * reply. It also checks how unknown names are quoted, that headers reach plugins, how
 * decode_ipc_message turns IPC metadata and body into an IncomingCall, and the JSON envelope a
 * reply is sent back in.
 */
#include "shell/router.h"

#include <gtest/gtest.h>

#include <optional>

#include "base/quoted_text.h"

namespace quorvel {
namespace {

constexpr const char* kKey = "abcdeABCDE0123456789";
const CallOrigin kMainPage{true, "main"};

// A plugin named "echo" with one command "twice" that answers two times,
// showing that the page still receives exactly one reply.
class EchoPlugin final : public ShellPlugin {
 public:
  std::string_view name() const override { return "echo"; }
  bool handle(std::string_view command, const CallHeaders& headers, CommandCall& call) override {
    // Returning false for any other command makes the router answer not found.
    if (command != "twice") return false;
    // find_header gives null when the header is absent, hence the fallback "none".
    const std::string* tag = find_header(headers, "tag");
    call.responder.answer("\"" + (tag ? *tag : std::string("none")) + "\"");
    call.responder.answer("\"second\"");
    return true;
  }
};

// Grants both echo commands to the local window labelled main only. Any other command or window
// fails the ACL.
constexpr GrantEntry kEntry[] = {{GrantContext::kLocal, "main"}};
constexpr GrantRow kRows[] = {{"plugin:echo|twice", kEntry}, {"plugin:echo|missing", kEntry}};
const PermissionGrants kGrants{kRows, {}};

struct Outcome {
  int replies = 0;
  std::optional<Reply> reply;
};

class RouterTest : public ::testing::Test {
 protected:
  RouterTest() : router_(kKey) {
    router_.add_plugin(std::make_unique<EchoPlugin>());
    // The handler takes only the exact name known; returning false makes the router answer not
    // found. handled_ records which calls got this far.
    router_.set_command_handler([this](CommandCall call) {
      if (call.name != "known") return false;
      handled_.push_back(call.name);
      call.responder.answer("42");
      return true;
    });
  }

  // Every reply here arrives before route returns, so returning a copy of the outcome is enough.
  Outcome send(std::string command, std::string key = kKey, CallOrigin origin = kMainPage, CallHeaders headers = {}) {
    auto outcome = std::make_shared<Outcome>();
    IncomingCall call{std::move(command), std::move(key), Json::object(), std::move(headers)};
    router_.route(std::move(call), origin, kGrants, Responder([outcome](Reply r) {
                    ++outcome->replies;
                    outcome->reply = std::move(r);
                  }),
                  nullptr);
    return *outcome;
  }

  ShellRouter router_;
  std::vector<std::string> handled_;
};

TEST_F(RouterTest, AnswersEveryCallOnceWithTheRightReply) {
  struct Case {
    const char* command;
    const char* key;
    CallOrigin origin;
    Reply reply;
  };
  // A key that differs in its last character, or is empty, is refused, and so is a sender not
  // flagged as the program's page. The other window and the ungranted fs command fail the ACL.
  // Names match exactly, so a change of case, a trailing space (which shows as two spaces in the
  // message) or a prefix is not found.
  const Case cases[] = {
      {"known", kKey, kMainPage, "42"},
      {"plugin:echo|twice", kKey, kMainPage, "\"none\""},
      {"known", "abcdeABCDE012345678X", kMainPage, std::unexpected("Command known refused: invalid invoke key")},
      {"known", "", kMainPage, std::unexpected("Command known refused: invalid invoke key")},
      {"known", kKey, CallOrigin{false, "main"},
       std::unexpected("Command known refused: not sent by the program's own page")},
      {"plugin:echo|twice", kKey, CallOrigin{true, "other"},
       std::unexpected("Command plugin:echo|twice not allowed by ACL")},
      {"plugin:fs|read_text_file", kKey, kMainPage,
       std::unexpected("Command plugin:fs|read_text_file not allowed by ACL")},
      // Granted, but the plugin has no such command.
      {"plugin:echo|missing", kKey, kMainPage, std::unexpected("Command plugin:echo|missing not found")},
      {"Known", kKey, kMainPage, std::unexpected("Command Known not found")},
      {"known ", kKey, kMainPage, std::unexpected("Command known  not found")},
      {"know", kKey, kMainPage, std::unexpected("Command know not found")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    Outcome outcome = send(c.command, c.key, c.origin);
    // The echo plugin's second answer is dropped, so replies stays at one.
    EXPECT_EQ(outcome.replies, 1);
    ASSERT_TRUE(outcome.reply.has_value());
    EXPECT_EQ(*outcome.reply, c.reply);
  }
  // Only the one accepted call reached the handler; no refused call did.
  EXPECT_EQ(handled_, std::vector<std::string>{"known"});
}

TEST_F(RouterTest, AnUnknownCommandNameIsQuotedShortAndOnOneLine) {
  std::string name = "line one\nline two ";
  // 6 << 20 is 6 MiB. The newline is quoted as a space, and the 18 bytes of "line one line two "
  // plus kMaxQuotedBytes - 18 x's fill exactly kMaxQuotedBytes bytes before the three-byte mark.
  name.resize(6 << 20, 'x');
  Outcome outcome = send(name);
  ASSERT_TRUE(outcome.reply.has_value());
  EXPECT_EQ(*outcome.reply, Reply(std::unexpected("Command line one line two " +
                                                  std::string(kMaxQuotedBytes - 18, 'x') + "\xE2\x80\xA6 not found")));
}

TEST_F(RouterTest, PluginsSeeTheCallsHeaders) {
  Outcome outcome = send("plugin:echo|twice", kKey, kMainPage, {{"tag", "from-page"}});
  EXPECT_EQ(outcome.reply, Reply("\"from-page\""));
}

TEST(DecodeIpcMessageTest, ReadsNameKeyHeadersAndBody) {
  // The metadata carries cmd, key and optional string headers. A base64 body is decoded into a
  // RawPayload, here the bytes of "text".
  auto call = decode_ipc_message(R"({"cmd":"plugin:fs|write_text_file","key":"k","headers":{"path":"%2Ftmp"}})",
                                 IpcBody{IpcBody::Kind::kBase64Bytes, "dGV4dA=="});
  ASSERT_TRUE(call) << call.error();
  EXPECT_EQ(call->command, "plugin:fs|write_text_file");
  EXPECT_EQ(call->key, "k");
  EXPECT_EQ(call->headers, (CallHeaders{{"path", "%2Ftmp"}}));
  EXPECT_EQ(std::get<RawPayload>(call->payload).bytes, "text");

  // A JSON body becomes a Json payload, and absent headers give an empty map.
  auto json =
      decode_ipc_message(R"({"cmd":"get_run_detail","key":"k"})", IpcBody{IpcBody::Kind::kJson, R"({"runId":7})"});
  ASSERT_TRUE(json) << json.error();
  EXPECT_TRUE(json->headers.empty());
  EXPECT_EQ(std::get<Json>(json->payload).at("runId").get<std::uint64_t>(), 7u);
}

TEST(DecodeIpcMessageTest, RefusesMalformedCalls) {
  struct Case {
    const char* meta;
    IpcBody body;
    const char* error;
  };
  const IpcBody empty{IpcBody::Kind::kJson, "{}"};
  // Each of these has its own message: a meta that is not an object, a missing or non-string cmd,
  // a missing key, a header value that is not a string, and headers that are not an object. A bad
  // body is checked by prefix only, since the rest is the parser's text. One bad body is an
  // unfinished JSON object; the other is seven base64 characters, which is not a multiple of four.
  const Case cases[] = {
      {"[]", empty, "Malformed command call: expected an object"},
      {R"({"key":"k"})", empty, "Malformed command call: missing command name"},
      {R"({"cmd":"x"})", empty, "Malformed command call: missing invoke key"},
      {R"({"cmd":1,"key":"k"})", empty, "Malformed command call: missing command name"},
      {R"({"cmd":"x","key":"k","headers":{"a":1}})", empty, "Malformed command call: header a must be a text"},
      {R"({"cmd":"x","key":"k","headers":"a"})", empty, "Malformed command call: headers must be an object"},
      {R"({"cmd":"x","key":"k"})", {IpcBody::Kind::kJson, "{"}, "Malformed command call: "},
      {R"({"cmd":"x","key":"k"})", {IpcBody::Kind::kBase64Bytes, "dGV4dA="}, "Malformed command call: Invalid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.meta);
    auto call = decode_ipc_message(c.meta, c.body);
    ASSERT_FALSE(call);
    EXPECT_TRUE(call.error().starts_with(c.error)) << call.error();
  }
}

TEST(ReplyEnvelopeTest, CarriesTheValueOrTheMessageText) {
  // A success puts the reply text under value as raw JSON. A failure puts the message under error
  // as a JSON string, with quotes and newline escaped.
  EXPECT_EQ(reply_envelope(Reply("[1,{\"a\":null}]")), R"({"ok":true,"value":[1,{"a":null}]})");
  EXPECT_EQ(reply_envelope(Reply("null")), R"({"ok":true,"value":null})");
  EXPECT_EQ(reply_envelope(std::unexpected(std::string("Run \"7\"\nnot found"))),
            R"({"ok":false,"error":"Run \"7\"\nnot found"})");
}

}  // namespace
}  // namespace quorvel
