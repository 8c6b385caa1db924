#include "backend/client.h"

#include <gtest/gtest.h>

#include <chrono>

#include "backend/backend_env.h"
#include "backend/fake_backend.h"
#include "base/quoted_text.h"
#include "base/record_text_reader.h"

namespace quorvel {
namespace {

using testing::BackendEnv;
using testing::FakeBackend;
using testing::ScriptedReply;

struct Pong {
  bool ok = false;
  std::optional<std::string> note;
};
// The second member of each entry marks the field as required: a body without "ok" is refused
// below, while {"ok":true} with no "note" is read.
constexpr RecordField<Pong> kPongFields[] = {
    {"ok", true, [](const Json& v, Pong& p) { return read_bool(v, p.ok); }},
    {"note", false, [](const Json& v, Pong& p) { return read_opt_text(v, p.note); }},
};
std::expected<Pong, std::string> read_pong(JsonCursor& reply) {
  return read_record_text<Pong>(reply, "Pong", kPongFields);
}

// Each template's {} placeholders are filled in order by fill_message. For returned_text, the
// status with its reason phrase comes first, then the quoted body, as the status cases below show.
BackendCall get_call(std::vector<QueryPair> query = {}) {
  return BackendCall{.method = HttpMethod::kGet,
                     .path = "/ping",
                     .query = std::move(query),
                     .body = {},
                     .reach_text = "Failed to reach ping backend: {}",
                     .returned_text = "Ping backend returned {}: {}",
                     .parse_text = "Failed to parse ping response: {}"};
}

// Starts from get_call so that only the method and the body differ, while the path and all three
// templates stay the same.
BackendCall post_call(std::string body) {
  BackendCall call = get_call();
  call.method = HttpMethod::kPost;
  call.body = std::move(body);
  return call;
}

// A GET still carries the JSON Content-Type and an empty body, and sends no Expect header.
TEST(BackendClientTest, GetCarriesTheQueryTheContentTypeAndTheBearerKey) {
  FakeBackend server;
  server.reply(200, R"({"ok":true})");
  BackendEnv env(server.url());

  auto reply = call_backend(
      get_call({{"version", "1.0&x=#y z"}, {"platform", "Windows"}, {"plan", ""}, {"note", "\xC3\xA9+/~._-"}}),
      read_pong);
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_TRUE(reply->ok);

  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& r = requests[0];
  EXPECT_EQ(r.method, "GET");
  // Query values are percent-encoded byte by byte: in "1.0&x=#y z" the characters '&', '=', '#'
  // and ' ' become %26, %3D, %23 and %20. '~', '.', '_' and '-' stay as they are, and an empty
  // value still leaves "plan=".
  EXPECT_EQ(r.target, "/ping?version=1.0%26x%3D%23y%20z&platform=Windows&plan=&note=%C3%A9%2B%2F~._-");
  EXPECT_EQ(r.header_values("Content-Type"), std::vector<std::string>{"application/json"});
  EXPECT_EQ(r.header_values("Authorization"), std::vector<std::string>{"Bearer test.anon-key.0123456789"});
  EXPECT_TRUE(r.header_values("Expect").empty());
  EXPECT_EQ(r.body, "");
}

TEST(BackendClientTest, PostSendsTheBodyWithOneContentType) {
  FakeBackend server;
  server.reply(201, R"({"ok":false,"note":null})");
  BackendEnv env(server.url());

  auto reply = call_backend(post_call(R"({"b":"\u0001","a":"é"})"), read_pong);
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_FALSE(reply->ok);
  EXPECT_FALSE(reply->note);

  auto r = server.requests().at(0);
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.target, "/ping");
  EXPECT_EQ(r.body, R"({"b":"\u0001","a":"é"})");
  EXPECT_EQ(r.header_values("Content-Type"), std::vector<std::string>{"application/json"});
  // Content-Type comes before Authorization.
  std::size_t type_at = 0, auth_at = 0;
  // The last match of each name is kept; with exactly one header of each name, the two indices
  // give their order.
  for (std::size_t i = 0; i < r.headers.size(); ++i) {
    if (testing::equals_ignoring_case(r.headers[i].first, "content-type")) type_at = i;
    if (testing::equals_ignoring_case(r.headers[i].first, "authorization")) auth_at = i;
  }
  EXPECT_LT(type_at, auth_at);
}

// Trailing slashes of the base URL are dropped before "/ping" is joined, while a path in the base
// URL is kept: "/api///" gives "/api/ping?k=v". One server answers every pass, because its last
// scripted reply repeats.
TEST(BackendClientTest, TrailingSlashesOfTheBaseUrlGiveTheSameUrl) {
  FakeBackend server;
  server.reply(200, R"({"ok":true})");
  for (const char* suffix : {"", "/", "///", "/api/", "/api///"}) {
    SCOPED_TRACE(suffix);
    BackendEnv env(server.url() + suffix);
    ASSERT_TRUE(call_backend(get_call({{"k", "v"}}), read_pong));
    std::string prefix = std::string(suffix).find("api") != std::string::npos ? "/api" : "";
    EXPECT_EQ(server.requests().back().target, prefix + "/ping?k=v");
  }
}

// An empty key still sends exactly one Authorization header, holding "Bearer" and a space.
TEST(BackendClientTest, AnEmptyKeySendsTheWordBearerAlone) {
  FakeBackend server;
  server.reply(200, R"({"ok":true})");
  BackendEnv env(server.url(), "");
  ASSERT_TRUE(call_backend(get_call(), read_pong));
  auto values = server.requests().at(0).header_values("Authorization");
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0], "Bearer ");
}

// FakeBackend always sends "Scripted" as its reason, so each phrase here comes from the status
// code, and 599 has none. Bad bytes become the replacement character, the key is replaced by
// "[redacted]", and each CR LF or lone LF becomes one space. A 301 is reported, not followed.
TEST(BackendClientTest, StatusesOutsideSuccessGiveTheReturnedText) {
  struct Case {
    int status;
    std::string body;
    std::string message;
  };
  const Case cases[] = {
      {503, "", "Ping backend returned 503 Service Unavailable: "},
      {404, "no such function", "Ping backend returned 404 Not Found: no such function"},
      {599, "x", "Ping backend returned 599 <unknown status code>: x"},
      {301, "", "Ping backend returned 301 Moved Permanently: "},
      {500, "bad \xFF byte", "Ping backend returned 500 Internal Server Error: bad \xEF\xBF\xBD byte"},
      {401, R"({"error":"key test.anon-key.0123456789 refused"})",
       R"(Ping backend returned 401 Unauthorized: {"error":"key [redacted] refused"})"},
      {502, "<html>\r\n<body>Bad\ngateway</body>\r\n</html>\n",
       "Ping backend returned 502 Bad Gateway: <html> <body>Bad gateway</body> </html> "},
      // The key is hidden before the body is cut, so no start of it is left.
      {500, std::string(kMaxQuotedBytes - 5, 'k') + "test.anon-key.0123456789",
       "Ping backend returned 500 Internal Server Error: " + std::string(kMaxQuotedBytes - 5, 'k') +
           "[reda\xE2\x80\xA6"},
  };
  // Each case gets its own server, so each scripted status answers exactly one call.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    FakeBackend server;
    server.reply(c.status, c.body);
    BackendEnv env(server.url());
    auto reply = call_backend(get_call(), read_pong);
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), c.message);
  }
}

// The body is made 5000 bytes longer than kMaxErrorBodyBytes. The error must equal the quoted form
// of the whole body, hold no newline, and keep at most kMaxQuotedBytes plus a three-byte mark
// after the prefix.
TEST(BackendClientTest, AnErrorBodyIsQuotedOnOneLineAndCut) {
  std::string body;
  while (body.size() < kMaxErrorBodyBytes + 5000) body += "error line\n";
  FakeBackend server;
  server.reply(500, body);
  BackendEnv env(server.url());
  auto reply = call_backend(get_call(), read_pong);
  ASSERT_FALSE(reply);
  const std::string prefix = "Ping backend returned 500 Internal Server Error: ";
  EXPECT_EQ(reply.error(), prefix + quoted_text(body));
  EXPECT_EQ(reply.error().find('\n'), std::string::npos);
  EXPECT_LE(reply.error().size(), prefix.size() + kMaxQuotedBytes + 3);
}

// The server announces 100 bytes, sends the 7 bytes of "partial" and closes. The partial text is
// not quoted; a fixed sentence takes its place.
TEST(BackendClientTest, AnErrorBodyCutShortIsReplacedByAFixedText) {
  FakeBackend server;
  server.script(ScriptedReply::cut_short(502, "partial", 100));
  BackendEnv env(server.url());
  auto reply = call_backend(get_call(), read_pong);
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), "Ping backend returned 502 Bad Gateway: Unable to read error response body");
}

// Errors name the fault and where it was met. For "{}", column 2 is the closing brace, where the
// missing "ok" is noticed. For the duplicate "ok", column 15 is the closing quote of the second
// key. In [true,"n",3], column 11 is the third element, which the two-field array form does not
// allow. Unknown keys such as "zz" are skipped even when repeated, so the fault named is the bad
// "note". A second value or any text after the first one is refused.
TEST(BackendClientTest, SuccessBodiesThatAreNotTheRecordGiveTheParseText) {
  struct Case {
    std::string body;
    std::string description;  // empty: only the prefix is checked
  };
  const Case cases[] = {
      {"{}", "missing field `ok` at line 1 column 2"},
      {R"({"note":"x"})", "missing field `ok` at line 1 column 12"},
      {R"({"ok":"yes"})", "invalid type: string \"yes\", expected a boolean at line 1 column 11"},
      // The text is read front to back: the first fault in it is the one named.
      {R"({"ok":"yes","note":5})", "invalid type: string \"yes\", expected a boolean at line 1 column 11"},
      {R"({"ok":true,"note":5,"more":)", "invalid type: integer `5`, expected a string at line 1 column 19"},
      {R"({"ok":true,"zz":1,"zz":2,"note":3})", "invalid type: integer `3`, expected a string at line 1 column 33"},
      {R"({"ok":true}{"ok":true})", ""},
      {R"({"ok":true} x)", ""},
      {"", ""},
      {"not json", ""},
      {R"({"ok":true,"ok":false})", "duplicate field `ok` at line 1 column 15"},
      {R"([true,"n",3])", "trailing characters at line 1 column 11"},
  };
  // One server and one environment serve all cases. Each case queues one body and makes one
  // request, so the queue stays in step.
  FakeBackend server;
  BackendEnv env(server.url());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    server.reply(200, c.body);
    auto reply = call_backend(get_call(), read_pong);
    ASSERT_FALSE(reply);
    const std::string prefix = "Failed to parse ping response: ";
    ASSERT_EQ(reply.error().substr(0, prefix.size()), prefix);
    if (!c.description.empty()) {
      EXPECT_EQ(reply.error(), prefix + c.description);
    }
  }
}

// Either an object, with keys in any order and whitespace around it, or an array holding the
// fields in kPongFields order. An "ok" nested inside an unknown key's value is not read as the
// record's field.
TEST(BackendClientTest, RecordsAreReadInEitherForm) {
  FakeBackend server;
  BackendEnv env(server.url());
  // Keys the record does not know are skipped, repeated or not.
  for (const char* body : {R"( {"ok":true,"note":"n","extra":[1,{"ok":1}]} )", R"([true,"n"])",
                           "\n{\"note\":\"n\",\"ok\":true}\n", R"({"x":1,"ok":true,"x":{"y":1,"y":2},"note":"n"})"}) {
    SCOPED_TRACE(body);
    server.reply(200, body);
    auto reply = call_backend(get_call(), read_pong);
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_TRUE(reply->ok);
    EXPECT_EQ(reply->note, "n");
  }
}

// A body larger than kMaxReplyBytes is refused under the parse template, not the reach one.
TEST(BackendClientTest, AnOversizedSuccessBodyIsRefused) {
  FakeBackend server;
  std::string body = R"({"ok":true,"note":")" + std::string(kMaxReplyBytes, 'n') + "\"}";
  server.reply(200, body);
  BackendEnv env(server.url());
  auto reply = call_backend(get_call(), read_pong);
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), "Failed to parse ping response: the response body exceeds 8388608 bytes");
}

TEST(BackendClientTest, RequestsThatCannotBeBuiltOrSentGiveTheReachText) {
  // closed_loopback_port binds a port and closes it at once, so connecting to it is refused rather
  // than left to wait.
  const std::string closed = "http://127.0.0.1:" + std::to_string(testing::closed_loopback_port());
  struct Case {
    std::optional<std::string> base_url;
    std::optional<std::string> key;
    std::string description;  // empty: only the prefix is checked
  };
  // These cases cover an empty base URL, a port nothing listens on, an unsupported scheme, CR LF
  // in the URL or the key, and a DEL byte in the key. The key with a control character is never
  // echoed into the error, as the final check shows.
  const Case cases[] = {
      {"", testing::kTestAnonKey, ""},
      {closed, testing::kTestAnonKey, ""},
      {"ftp://127.0.0.1:1", testing::kTestAnonKey, "unsupported URL scheme `ftp`"},
      {"http://127.0.0.1:1\r\nX-Injected: 1", testing::kTestAnonKey, "the backend URL holds a control character"},
      {closed, "secret-key-123456\r\nX-Injected: 1", "the backend key holds a control character"},
      {closed, "secret-key-123456\x7f", "the backend key holds a control character"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base_url.value_or("(unset)"));
    BackendEnv env(c.base_url, c.key);
    auto started = std::chrono::steady_clock::now();
    auto reply = call_backend(get_call(), read_pong);
    // A refused or invalid request must fail well under 5 s, not wait for a time limit.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    ASSERT_FALSE(reply);
    const std::string prefix = "Failed to reach ping backend: ";
    ASSERT_EQ(reply.error().substr(0, prefix.size()), prefix) << reply.error();
    // The description after the prefix may not be empty, even where the case leaves its wording
    // open.
    EXPECT_GT(reply.error().size(), prefix.size());
    if (!c.description.empty()) {
      EXPECT_EQ(reply.error(), prefix + c.description);
    }
    EXPECT_EQ(reply.error().find("secret-key"), std::string::npos);
  }
}

// Both limits are set to 300 ms while the server holds back for 3 s. Late headers end the call
// under the reach text, and a late body ends it under the parse text. For an error status, the
// late body is replaced by the fixed sentence. The 2500 ms bound shows the call does not wait for
// the server's delay.
TEST(BackendClientTest, ATimeLimitPassingEndsTheCall) {
  using std::chrono::milliseconds;
  const BackendLimits limits{milliseconds(300), milliseconds(300)};
  struct Case {
    ScriptedReply reply;
    std::string message;
  };
  const Case cases[] = {
      {ScriptedReply::slow_headers(200, R"({"ok":true})", milliseconds(3000)),
       "Failed to reach ping backend: operation timed out after 300 ms waiting for the response"},
      {ScriptedReply::slow_body(200, R"({"ok":true})", milliseconds(3000)),
       "Failed to parse ping response: operation timed out after 300 ms reading the response body"},
      {ScriptedReply::slow_body(500, "late", milliseconds(3000)),
       "Ping backend returned 500 Internal Server Error: Unable to read error response body"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    FakeBackend server;
    server.script(c.reply);
    BackendEnv env(server.url());
    auto started = std::chrono::steady_clock::now();
    auto reply = call_backend(get_call(), read_pong, limits);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2500));
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), c.message);
  }
}

// For an http URL, HTTP_PROXY, http_proxy and ALL_PROXY send the call through the proxy, while
// HTTPS_PROXY does not. NO_PROXY bypasses the proxy for the exact host, for a CIDR range in a
// comma list with spaces, or for "*". An entry for another host still goes through the proxy.
TEST(BackendClientTest, TheProxyVariablesAreHonoured) {
  struct Case {
    std::vector<std::pair<const char*, std::string>> vars;  // "{proxy}" stands for the proxy's URL
    bool through_proxy;
  };
  const Case cases[] = {
      {{{"HTTP_PROXY", "{proxy}"}}, true},
      {{{"http_proxy", "{proxy}"}}, true},
      {{{"ALL_PROXY", "{proxy}"}}, true},
      {{{"HTTPS_PROXY", "{proxy}"}}, false},
      {{{"HTTP_PROXY", "{proxy}"}, {"NO_PROXY", "127.0.0.1"}}, false},
      {{{"HTTP_PROXY", "{proxy}"}, {"no_proxy", "example.com, 127.0.0.0/8"}}, false},
      {{{"HTTP_PROXY", "{proxy}"}, {"NO_PROXY", "*"}}, false},
      {{{"HTTP_PROXY", "{proxy}"}, {"NO_PROXY", "example.com"}}, true},
  };
  for (const Case& c : cases) {
    FakeBackend server;
    FakeBackend proxy;
    server.reply(200, R"({"ok":true,"note":"direct"})");
    proxy.reply(200, R"({"ok":true,"note":"proxied"})");
    BackendEnv env(server.url());
    std::string trace;
    for (const auto& [name, value] : c.vars) {
      // Replaces the "{proxy}" marker with this case's proxy URL, which changes each pass.
      std::string v = value == "{proxy}" ? proxy.url() : value;
      env.set(name, v);
      trace += std::string(name) + "=" + v + " ";
    }
    SCOPED_TRACE(trace);
    auto reply = call_backend(get_call({{"k", "v"}}), read_pong);
    ASSERT_TRUE(reply) << reply.error();
    if (c.through_proxy) {
      EXPECT_EQ(reply->note, "proxied");
      ASSERT_EQ(proxy.request_count(), 1u);
      EXPECT_EQ(server.request_count(), 0u);
      auto r = proxy.requests()[0];
      // Through a proxy, the target is the absolute URL, and the bearer key is still sent.
      EXPECT_EQ(r.target, server.url() + "/ping?k=v");
      EXPECT_EQ(r.header_values("Authorization"), std::vector<std::string>{"Bearer test.anon-key.0123456789"});
    } else {
      EXPECT_EQ(reply->note, "direct");
      EXPECT_EQ(proxy.request_count(), 0u);
      EXPECT_EQ(server.request_count(), 1u);
    }
  }
}

// Placeholders are filled left to right. Placeholders left over stay as "{}", extra values are
// ignored, and a value that is itself "{}" is not filled again.
TEST(BackendClientTest, FillMessageFillsPlaceholdersInOrder) {
  EXPECT_EQ(fill_message("A {} b {}: {}", {"1", "2"}), "A 1 b 2: {}");
  EXPECT_EQ(fill_message("x {}", {"{}"}), "x {}");
  EXPECT_EQ(fill_message("none", {"1"}), "none");
}

}  // namespace
}  // namespace quorvel
