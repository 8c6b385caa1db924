/*
 * Exercises detect_schema, which picks a schema name for a parsed payload, and find_adapter, which
 * maps that name to an adapter. The detection table is ordered to show which test is tried first
 * when a payload would satisfy several. The adapter test requires that the adapter found for a
 * name reports that same name, along with its fixed support level.
 */
#include "ingest/schema_detection.h"

#include <gtest/gtest.h>

#include "adapters/adapter_fixtures.h"

namespace quorvel {
namespace {

using testing::json;

TEST(DetectSchemaTest, FirstMatchingTestDecides) {
  struct Case {
    const char* payload;
    const char* schema;
  };
  // Order traced from the rows. First, both "run" and "steps" keys present gives native, whatever
  // their values, and key case matters. Next, "messages" holding an array. Next, an "events"
  // array, or "trace" as an object holding an "events" array. Next, any "spans", "openinference"
  // or "resourceSpans" key, whatever its value. Otherwise generic_json, which also covers every
  // non-object root.
  const Case cases[] = {
      {R"({"run":{},"steps":[],"messages":[]})", "native"},
      {R"({"run":null,"steps":5})", "native"},
      {R"({"run":1})", "generic_json"},
      {R"({"steps":[]})", "generic_json"},
      {R"({"Run":{},"Steps":[]})", "generic_json"},
      {R"({"messages":[]})", "messages"},
      {R"({"messages":[{"role":"user"}],"events":[]})", "messages"},
      {R"({"messages":{},"events":[]})", "trace_events"},
      {R"({"events":[]})", "trace_events"},
      {R"({"events":"x","trace":{"events":[]}})", "trace_events"},
      {R"({"trace":{"events":[]}})", "trace_events"},
      {R"({"trace":[{"events":[]}]})", "generic_json"},
      {R"({"trace":{"events":{}}})", "generic_json"},
      {R"({"events":{},"spans":[]})", "otel_openinference"},
      {R"({"spans":null})", "otel_openinference"},
      {R"({"openinference":false})", "otel_openinference"},
      {R"({"resourceSpans":3})", "otel_openinference"},
      {R"({"messages":null,"resourceSpans":[]})", "otel_openinference"},
      {R"([{"run":{},"steps":[]}])", "generic_json"},
      {"{}", "generic_json"},
      {"null", "generic_json"},
      {R"("run")", "generic_json"},
      {"42", "generic_json"},
      {"true", "generic_json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payload);
    EXPECT_EQ(detect_schema(json(c.payload)), c.schema);
  }
}

TEST(FindAdapterTest, EverySchemaNamesItsAdapter) {
  struct Case {
    const char* schema;
    const char* support_level;
  };
  const Case cases[] = {
      {"native", "native"},
      {"messages", "high"},
      {"trace_events", "high"},
      {"otel_openinference", "partial"},
      {"generic_json", "best_effort"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.schema);
    const ImportAdapter* adapter = find_adapter(c.schema);
    ASSERT_NE(adapter, nullptr);
    EXPECT_EQ(adapter->name(), c.schema);
    EXPECT_EQ(adapter->support_level(), c.support_level);
  }
  // Lookup is exact and case-sensitive, and the empty name finds nothing.
  EXPECT_EQ(find_adapter("Native"), nullptr);
  EXPECT_EQ(find_adapter(""), nullptr);
}

}  // namespace
}  // namespace quorvel
