/*
 * Tests import_trace end to end. A JSON request is read with read_import_trace_request and then
 * imported, and the reply text is checked whole or member by member. The cases cover the reply's
 * key order, the payload digest, size limits and the order they are checked in, and warnings. They
 * also cover provenance rating with a key taken from the environment, payloads no adapter can
 * normalize, and the request forms the reader accepts.
 */
#include "ingest/import_trace.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "adapters/adapter_fixtures.h"
#include "base/base64.h"
#include "base/digest.h"
#include "call/command.h"

namespace quorvel {
namespace {

using testing::json;

// Environment variable holding the key used to verify provenance signatures.
constexpr const char* kKeyVariable = "QUORVEL_IMPORT_HMAC_KEY";

// Reads `request` (JSON text) and imports it.
Reply import_text(std::string_view request) {
  auto read = read_import_trace_request(json(request));
  // A read failure is prefixed, so it cannot be mistaken for an error text from the import.
  if (!read) return std::unexpected("read: " + read.error());
  return import_trace(std::move(*read));
}

// The reply's value of `key`, as compact JSON text.
std::string reply_member(const Reply& reply, const char* key) {
  // Records a test failure if the import failed, then returns an empty string so the caller's
  // comparison fails as well.
  EXPECT_TRUE(reply) << reply.error();
  if (!reply) return "";
  auto value = parse_json(*reply);
  EXPECT_TRUE(value);
  // A missing key gives "(missing)", which no expected JSON text equals.
  return value && value->contains(key) ? to_json_text((*value)[key]) : "(missing)";
}

class ImportTraceTest : public ::testing::Test {
 protected:
  // Clears the key before and after each test, so provenance results depend neither on the
  // environment nor on earlier tests.
  void SetUp() override { ::unsetenv(kKeyVariable); }
  void TearDown() override { ::unsetenv(kKeyVariable); }
};

TEST_F(ImportTraceTest, AnswersTheWholeReplyInKeyOrder) {
  // A message transcript selects the messages adapter, and the source name becomes the run id and
  // title. Neither persist nor source_text appears in the reply.
  Reply reply = import_text(R"({"payload":{"messages":[{"role":"assistant","content":"hello"}]},
      "source_name":"chat.json","source_text":"raw","persist":true,"provenance":{"signer":"ci"}})");
  ASSERT_TRUE(reply) << reply.error();
  // The digest covers the payload's compact text with object keys sorted, not the request text.
  const std::string payload_text = R"({"messages":[{"content":"hello","role":"assistant"}]})";
  EXPECT_EQ(*reply, R"({"detected_schema":"messages","adapter_name":"messages","support_level":"high",)"
                    R"("import_warnings":[],"payload_sha256":")" +
                        sha256_hex(payload_text) +
                        R"(","provenance_status":"unverified","provenance_signer":"ci",)"
                        R"("run":{"id":"chat.json","status":"completed","summary":"Imported from message transcript",)"
                        R"("title":"chat.json","steps":[{"id":0,"step_index":0,"step_type":"message",)"
                        R"("display_name":"ASSISTANT 1","summary":"hello","status":"success","duration_ms":null,)"
                        R"("error_message":null,"raw_input":null,"raw_output":{"content":"hello","role":"assistant"},)"
                        R"("metadata":{"role":"assistant"}}],"metrics":{"total_duration_ms":0,"total_tokens_in":null,)"
                        R"("total_tokens_out":null,"estimated_cost":null}}})");
  // Without provenance, the signer is null.
  EXPECT_EQ(reply_member(import_text(R"({"payload":{"messages":[]},"persist":false})"), "provenance_signer"), "null");
}

TEST_F(ImportTraceTest, HashesThePayloadsCompactText) {
  struct Case {
    const char* payload;
    const char* hashed_text;
  };
  // The hashed text is compact with sorted keys, and whitespace does not matter. Floats keep a
  // fraction (1.0, 100.0), 1e16 and 0.0000001 take exponent form while 0.00001 does not, and -0
  // becomes -0.0. An integer just past the unsigned 64-bit maximum is rewritten as a float. In
  // text, the non-ASCII escape becomes raw UTF-8 bytes and the escaped slash a plain slash, while
  // the control character stays escaped.
  const Case cases[] = {
      {R"({"b":1,"a":[true,null]})", R"({"a":[true,null],"b":1})"},
      {"{ \"a\" : [ true ,\n null ], \"b\" : 1 }", R"({"a":[true,null],"b":1})"},
      {"[1.0,1e2,1e16,0.0000001,0.00001,12.50,-0,18446744073709551615,18446744073709551616]",
       "[1.0,100.0,1e+16,1e-7,0.00001,12.5,-0.0,18446744073709551615,1.8446744073709552e+19]"},
      {R"(["\u00e9\/\u0001"])", "[\"\xc3\xa9/\\u0001\"]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payload);
    Reply reply = import_text(std::string(R"({"payload":)") + c.payload + "}");
    EXPECT_EQ(reply_member(reply, "payload_sha256"), "\"" + sha256_hex(c.hashed_text) + "\"");
  }
  // A fixed digest pins the result independently of sha256_hex.
  EXPECT_EQ(reply_member(import_text(R"({"payload":{"b":1,"a":[true,null]}})"), "payload_sha256"),
            "\"51705a2c9eb3e7e410a58f696a770c3ac3885a0cf43eb7fc88f5e47c11d4d30d\"");
}

TEST_F(ImportTraceTest, ChecksSizeLimitsInOrder) {
  const std::string big_payload = "\"" + std::string(kMaxImportPayloadBytes - 1, 'x') + "\"";  // one byte over
  const std::string max_payload = "\"" + std::string(kMaxImportPayloadBytes - 2, 'x') + "\"";
  // Builds a quoted JSON string of at least `bytes` bytes from repeats of `unit`; a two-byte unit
  // makes 400 bytes from 200 characters.
  auto text = [](std::size_t bytes, const char* unit = "a") {
    std::string out;
    while (out.size() < bytes) out += unit;
    return "\"" + out + "\"";
  };
  struct Case {
    std::string request;
    const char* error;
  };
  // The payload limit is checked before the source name, the name before the text, and provenance
  // fields in signer, algorithm, signature order. The limits are 200 bytes of name, 262,144 of
  // text, 128 of signer, 64 of algorithm and 512 of signature, and each passes exactly at its
  // limit. The name counts bytes, so 200 two-byte characters are refused. A payload exactly at its
  // limit passes the size check and fails later in the adapter.
  const Case cases[] = {
      {R"({"payload":)" + big_payload + R"(,"source_name":)" + text(201) + "}",
       "Import payload exceeds the allowed size limit"},
      {R"({"payload":)" + max_payload + "}", "Adapter generic_json could not normalize the payload"},
      {R"({"payload":[],"source_name":)" + text(201) + R"(,"source_text":)" + text(262'145) + "}",
       "Source name exceeds the allowed size limit"},
      {R"({"payload":[],"source_name":)" + text(400, "\xc3\xa9") + "}", "Source name exceeds the allowed size limit"},
      {R"({"payload":[],"source_name":)" + text(200) + "}", nullptr},
      {R"({"payload":[],"source_text":)" + text(262'145) + "}", "Source text exceeds the allowed size limit"},
      {R"({"payload":[],"source_text":)" + text(262'144) + "}", nullptr},
      {R"({"payload":[],"provenance":{"signer":)" + text(129) + R"(,"algorithm":)" + text(65) + "}}",
       "Provenance signer exceeds the allowed size limit"},
      {R"({"payload":[],"provenance":{"algorithm":)" + text(65) + "}}",
       "Provenance algorithm exceeds the allowed size limit"},
      {R"({"payload":[],"provenance":{"signature":)" + text(513) + "}}",
       "Provenance signature exceeds the allowed size limit"},
      {R"({"payload":[],"provenance":{"signer":)" + text(128) + R"(,"algorithm":)" + text(64) + R"(,"signature":)" +
           text(512) + "}}",
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request.substr(0, 80));
    Reply reply = import_text(c.request);
    if (c.error == nullptr) {
      EXPECT_TRUE(reply) << reply.error();
    } else {
      ASSERT_FALSE(reply);
      EXPECT_EQ(reply.error(), c.error);
    }
  }
}

TEST_F(ImportTraceTest, CollectsWarningsInOrder) {
  const std::string partial =
      "\"This payload was imported using a partially supported adapter. Some provider-specific fields may be "
      "flattened.\"";
  const std::string best_effort =
      "\"This payload was imported using a best-effort adapter. Review raw JSON before trusting all analysis "
      "details.\"";
  const std::string heuristic =
      "\"The payload did not match a strongly supported schema and was normalized heuristically.\"";
  const std::string large =
      "\"The imported source text is large. Some fields may be condensed in the normalized view.\"";
  const std::string text_100000 = "\"" + std::string(100'000, 'a') + "\"";
  const std::string text_100001 = "\"" + std::string(100'001, 'a') + "\"";
  struct Case {
    std::string request;
    std::string warnings;
  };
  // Best-effort and heuristic warnings come from a payload that only the generic adapter reads.
  // Spans give the partial-support warning, and native and trace-events payloads give none. The
  // large-text warning starts above 100,000 characters of source text and follows the adapter
  // warnings.
  const Case cases[] = {
      {R"({"payload":{"x":1}})", "[" + best_effort + "," + heuristic + "]"},
      {R"({"payload":{"spans":[]}})", "[" + partial + "]"},
      {R"({"payload":{"run":{},"steps":[]}})", "[]"},
      {R"({"payload":{"events":[]},"source_text":)" + text_100000 + "}", "[]"},
      {R"({"payload":{"events":[]},"source_text":)" + text_100001 + "}", "[" + large + "]"},
      {R"({"payload":[1],"source_text":)" + text_100001 + "}", "[" + best_effort + "," + heuristic + "," + large + "]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request.substr(0, 60));
    EXPECT_EQ(reply_member(import_text(c.request), "import_warnings"), c.warnings);
  }
}

TEST_F(ImportTraceTest, RatesProvenanceWithTheKeyFromTheEnvironment) {
  const char* signed_request =
      R"({"payload":{"b":1,"a":[true,null]},"provenance":{"signature":"KslHQEQHA1Sa68LLHHoXZAbCdfVW65f8RNARkBmF59I="}})";
  // Without a key, the signature cannot be checked and the status is unverified. With key "k" it
  // is verified, and with the other key it is invalid.
  EXPECT_EQ(reply_member(import_text(signed_request), "provenance_status"), "\"unverified\"");
  ::setenv(kKeyVariable, "k", 1);
  EXPECT_EQ(reply_member(import_text(signed_request), "provenance_status"), "\"verified\"");
  ::setenv(kKeyVariable, "other", 1);
  EXPECT_EQ(reply_member(import_text(signed_request), "provenance_status"), "\"invalid\"");
  // A signature that does not decode fails the whole import, with the decoder's message appended.
  Reply bad = import_text(R"({"payload":{},"provenance":{"signature":"!!!!"}})");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "Invalid provenance signature encoding: Invalid symbol 33, offset 0.");
}

TEST_F(ImportTraceTest, ReportsPayloadsNoAdapterCanRead) {
  // Builds a JSON array of n zeros.
  auto zeros = [](std::size_t n) {
    std::string out = "[";
    for (std::size_t i = 0; i < n; ++i) out += i ? ",0" : "0";
    return out + "]";
  };
  struct Case {
    std::string payload;
    const char* error;
  };
  // Scalar payloads fall to generic_json, which cannot normalize them. When a chosen adapter
  // fails, the error names it. 5,001 steps exceed the step limit, whether they come from a bare
  // array or a messages list, while 5,000 pass.
  const Case cases[] = {
      {"null", "Adapter generic_json could not normalize the payload"},
      {R"("text")", "Adapter generic_json could not normalize the payload"},
      {"4.5", "Adapter generic_json could not normalize the payload"},
      {R"({"openinference":{}})", "Adapter otel_openinference could not normalize the payload"},
      {R"({"run":null,"steps":5})", "Adapter native could not normalize the payload"},
      {zeros(5'001), "Run contains too many steps"},
      {R"({"messages":)" + zeros(5'001) + "}", "Run contains too many steps"},
      {zeros(5'000), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payload.substr(0, 40));
    Reply reply = import_text(R"({"payload":)" + c.payload + "}");
    if (c.error == nullptr) {
      EXPECT_TRUE(reply) << reply.error();
    } else {
      ASSERT_FALSE(reply);
      EXPECT_EQ(reply.error(), c.error);
    }
  }
}

TEST(ReadImportTraceRequestTest, FollowsTheRecordConventions) {
  struct Case {
    const char* value;
    const char* error;  // nullptr when it reads
  };
  // The request may be an object, where null optional members are accepted and unknown members
  // ignored. It may also be an array of five members in the order payload, source_name,
  // source_text, persist, provenance. payload may be null but not missing, and the provenance
  // array form needs three members.
  const Case cases[] = {
      {R"({"payload":null})", nullptr},
      {R"({"payload":1,"source_name":null,"persist":null,"provenance":null,"other":{}})", nullptr},
      {R"([{"messages":[]},"name",null,false,null])", nullptr},
      {R"("x")", "invalid type: string \"x\", expected struct ImportTraceRequest"},
      {"7", "invalid type: integer `7`, expected struct ImportTraceRequest"},
      {"{}", "missing field `payload`"},
      {R"({"source_name":"n"})", "missing field `payload`"},
      {R"({"payload":1,"source_name":5})", "invalid type: integer `5`, expected a string"},
      {R"({"payload":1,"source_text":[]})", "invalid type: sequence, expected a string"},
      {R"({"payload":1,"persist":"yes"})", "invalid type: string \"yes\", expected a boolean"},
      {R"({"payload":1,"provenance":true})", "invalid type: boolean `true`, expected struct ImportProvenance"},
      {R"({"payload":1,"provenance":[]})", "invalid length 0, expected struct ImportProvenance with 3 elements"},
      {R"([1,"name"])", "invalid length 2, expected struct ImportTraceRequest with 5 elements"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    auto request = read_import_trace_request(json(c.value));
    if (c.error == nullptr) {
      EXPECT_TRUE(request) << request.error();
    } else {
      ASSERT_FALSE(request);
      EXPECT_EQ(request.error(), c.error);
    }
  }
  // The array form's members land in the request's fields by position.
  auto array_form = read_import_trace_request(json(R"([{"messages":[]},"name",null,false,null])"));
  ASSERT_TRUE(array_form);
  EXPECT_EQ(array_form->payload, json(R"({"messages":[]})"));
  EXPECT_EQ(array_form->source_name, "name");
  EXPECT_EQ(array_form->persist, false);
}

}  // namespace
}  // namespace quorvel
