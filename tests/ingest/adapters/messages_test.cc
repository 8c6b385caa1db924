/*
 * Tests MessagesAdapter, which reads the "messages" array of an object and makes one "message"
 * step per entry, named by the upper-cased role and a 1-based position. Steps and runs are
 * compared as written text, so the expectations fix every field's value and order.
 */
#include "ingest/adapters/messages.h"

#include <gtest/gtest.h>

#include "adapter_fixtures.h"

namespace quorvel {
namespace {

using testing::json;
using testing::parse_run;
using testing::run_text;
using testing::step_text;

const MessagesAdapter kAdapter;

// The id and title come from the source name or fixed defaults. The payload's own title is
// ignored, and an empty name is kept.
TEST(MessagesAdapterTest, NamesTheRunAfterTheSource) {
  struct Case {
    std::optional<std::string> source_name;
    const char* run;
  };
  const Case cases[] = {
      {std::nullopt,
       R"({"id":"messages-run","status":"completed","summary":"Imported from message transcript",)"
       R"("title":"Messages Import","steps":[],)"
       R"("metrics":{"total_duration_ms":0,"total_tokens_in":null,"total_tokens_out":null,"estimated_cost":null}})"},
      {"chat.json",
       R"({"id":"chat.json","status":"completed","summary":"Imported from message transcript",)"
       R"("title":"chat.json","steps":[],)"
       R"("metrics":{"total_duration_ms":0,"total_tokens_in":null,"total_tokens_out":null,"estimated_cost":null}})"},
      {"",
       R"({"id":"","status":"completed","summary":"Imported from message transcript","title":"","steps":[],)"
       R"("metrics":{"total_duration_ms":0,"total_tokens_in":null,"total_tokens_out":null,"estimated_cost":null}})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source_name.value_or("(none)"));
    EXPECT_EQ(run_text(parse_run(kAdapter, R"({"messages":[],"title":"ignored"})", c.source_name)), c.run);
  }
}

// Non-string roles and non-object entries fall back to "MESSAGE", with role "message" in metadata.
// Upper-casing maps ß to SS, and an empty role leaves only the number. The summary is string
// content, else a string "text" field, else null. Here only the exact role "assistant" gets status
// "success".
TEST(MessagesAdapterTest, EachMessageBecomesAStepNamedAfterItsRole) {
  NativeRun run = parse_run(kAdapter, R"({"messages":[
      {"role":"user","content":"hi"},
      {"role":"assistant","content":"hello"},
      {"role":"Assistant","content":"again"},
      {"role":"tool","content":[{"type":"text"}],"text":"done"},
      {"role":"tool","content":[{"type":"text"}]},
      "plain",
      {"role":5,"text":"t"},
      {"role":"straße","content":null},
      {"role":"","content":""}]})");
  // raw_output is the whole entry with keys sorted, while metadata keeps only the role as written.
  const char* expected[] = {
      R"({"id":0,"step_index":0,"step_type":"message","display_name":"USER 1","summary":"hi","status":null,)"
      R"("duration_ms":null,"error_message":null,"raw_input":null,)"
      R"("raw_output":{"content":"hi","role":"user"},"metadata":{"role":"user"}})",
      R"({"id":1,"step_index":1,"step_type":"message","display_name":"ASSISTANT 2","summary":"hello",)"
      R"("status":"success","duration_ms":null,"error_message":null,"raw_input":null,)"
      R"("raw_output":{"content":"hello","role":"assistant"},"metadata":{"role":"assistant"}})",
      R"({"id":2,"step_index":2,"step_type":"message","display_name":"ASSISTANT 3","summary":"again",)"
      R"("status":null,"duration_ms":null,"error_message":null,"raw_input":null,)"
      R"("raw_output":{"content":"again","role":"Assistant"},"metadata":{"role":"Assistant"}})",
      R"({"id":3,"step_index":3,"step_type":"message","display_name":"TOOL 4","summary":"done",)"
      R"("status":null,"duration_ms":null,"error_message":null,"raw_input":null,)"
      R"("raw_output":{"content":[{"type":"text"}],"role":"tool","text":"done"},"metadata":{"role":"tool"}})",
      R"({"id":4,"step_index":4,"step_type":"message","display_name":"TOOL 5","summary":null,)"
      R"("status":null,"duration_ms":null,"error_message":null,"raw_input":null,)"
      R"("raw_output":{"content":[{"type":"text"}],"role":"tool"},"metadata":{"role":"tool"}})",
      R"({"id":5,"step_index":5,"step_type":"message","display_name":"MESSAGE 6","summary":null,)"
      R"("status":null,"duration_ms":null,"error_message":null,"raw_input":null,)"
      R"("raw_output":"plain","metadata":{"role":"message"}})",
      R"({"id":6,"step_index":6,"step_type":"message","display_name":"MESSAGE 7","summary":"t",)"
      R"("status":null,"duration_ms":null,"error_message":null,"raw_input":null,)"
      R"("raw_output":{"role":5,"text":"t"},"metadata":{"role":"message"}})",
      R"({"id":7,"step_index":7,"step_type":"message","display_name":"STRASSE 8","summary":null,)"
      R"("status":null,"duration_ms":null,"error_message":null,"raw_input":null,)"
      R"("raw_output":{"content":null,"role":"straße"},"metadata":{"role":"straße"}})",
      R"({"id":8,"step_index":8,"step_type":"message","display_name":" 9","summary":"",)"
      R"("status":null,"duration_ms":null,"error_message":null,"raw_input":null,)"
      R"("raw_output":{"content":"","role":""},"metadata":{"role":""}})",
  };
  // The counts must match before indexing, so a missing or extra step stops the test here.
  ASSERT_EQ(run.steps.size(), std::size(expected));
  for (std::size_t i = 0; i < run.steps.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(step_text(run.steps[i]), expected[i]);
  }
  // Messages carry no timing, so the run's duration total is 0.
  EXPECT_EQ(run.metrics->total_duration_ms, 0u);
}

// The "messages" value must be an array inside an object. An object value, null, a missing key or
// a bare top-level array are all refused.
TEST(MessagesAdapterTest, GivesNoRunWithoutAMessagesArray) {
  testing::expect_no_run(kAdapter,
                         {R"({"messages":{}})", R"({"messages":null})", "{}", R"([{"role":"user"}])", "null"});
}

}  // namespace
}  // namespace quorvel
