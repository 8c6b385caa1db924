/*
 * Pins the supported-schema table returned by supported_schemas: its exact JSON text, and its
 * agreement with the adapters. The second test looks up each row's schema with find_adapter and
 * compares the adapter's name and support level, so the table and the adapter list can't drift
 * apart without a failure.
 */
#include "ingest/supported_schemas.h"

#include <gtest/gtest.h>

#include "ingest/schema_detection.h"

namespace quorvel {
namespace {

TEST(SupportedSchemasTest, WritesTheFiveRowsInOrder) {
  // Exact text comparison makes the row order and the member order (name, schema, supportLevel,
  // adapterName, description) part of the output format.
  EXPECT_EQ(to_json_text(supported_schemas()),
            R"([{"name":"Native","schema":"native","supportLevel":"native","adapterName":"native",)"
            R"("description":"Canonical run plus steps payload used by the desktop app."},)"
            R"({"name":"Messages","schema":"messages","supportLevel":"high","adapterName":"messages",)"
            R"("description":"Chat-style transcript import."},)"
            R"({"name":"Trace Events","schema":"trace_events","supportLevel":"high",)"
            R"("adapterName":"trace_events","description":"Structured trace or event payloads."},)"
            R"({"name":"OTEL / OpenInference","schema":"otel_openinference","supportLevel":"partial",)"
            R"("adapterName":"otel_openinference",)"
            R"("description":"OpenTelemetry or OpenInference spans parsed on a best-fit basis."},)"
            R"({"name":"Generic JSON","schema":"generic_json","supportLevel":"best_effort",)"
            R"("adapterName":"generic_json",)"
            R"("description":"Unknown JSON parsed heuristically when no stronger adapter matches."}])");
}

TEST(SupportedSchemasTest, RowsAgreeWithTheAdapters) {
  // The row struct uses snake_case fields, which the JSON form above writes as camelCase keys.
  for (const SupportedSchema& row : supported_schemas()) {
    SCOPED_TRACE(row.schema);
    const ImportAdapter* adapter = find_adapter(row.schema);
    ASSERT_NE(adapter, nullptr);
    EXPECT_EQ(adapter->name(), row.adapter_name);
    EXPECT_EQ(adapter->support_level(), row.support_level);
  }
}

}  // namespace
}  // namespace quorvel
