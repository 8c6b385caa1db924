/*
 * Holds the fixed table of import schemas that the page lists, and writes each row as one JSON
 * object. supported_schemas hands out a view of the static array, so the rows live for the whole
 * program and their order is the page's order.
 */
#include "ingest/supported_schemas.h"

namespace quorvel {
namespace {

// Fields follow SupportedSchema's order: display name, schema, support level, adapter name,
// description. In every row the schema and the adapter name are equal.
constexpr SupportedSchema kSupportedSchemas[] = {
    {"Native", "native", "native", "native", "Canonical run plus steps payload used by the desktop app."},
    {"Messages", "messages", "high", "messages", "Chat-style transcript import."},
    {"Trace Events", "trace_events", "high", "trace_events", "Structured trace or event payloads."},
    {"OTEL / OpenInference", "otel_openinference", "partial", "otel_openinference",
     "OpenTelemetry or OpenInference spans parsed on a best-fit basis."},
    {"Generic JSON", "generic_json", "best_effort", "generic_json",
     "Unknown JSON parsed heuristically when no stronger adapter matches."},
};

}  // namespace

std::span<const SupportedSchema> supported_schemas() { return kSupportedSchemas; }

// Members are written in a fixed order under camelCase keys.
void write_json(JsonWriter& w, const SupportedSchema& row) {
  w.begin_object();
  w.member("name", row.name);
  w.member("schema", row.schema);
  w.member("supportLevel", row.support_level);
  w.member("adapterName", row.adapter_name);
  w.member("description", row.description);
  w.end_object();
}

}  // namespace quorvel
