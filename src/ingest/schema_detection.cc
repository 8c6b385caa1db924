/*
 * Picks a schema name for a payload by running an ordered table of key tests, then maps that name
 * to one of five static adapters by comparing it with each adapter's name(). detect_schema and
 * find_adapter share only the schema strings, so a detected name reaches an adapter only if some
 * adapter reports exactly that name. Rule order is the priority: a payload holding both `messages`
 * and `events` arrays is read as "messages".
 */
#include "ingest/schema_detection.h"

#include "ingest/adapters/generic_json.h"
#include "ingest/adapters/messages.h"
#include "ingest/adapters/native.h"
#include "ingest/adapters/otel_openinference.h"
#include "ingest/adapters/trace_events.h"
#include "ingest/adapters/value_rules.h"

namespace quorvel {
namespace {

// This tests presence only, so a key holding null still counts.
bool has_key(const Json& payload, std::string_view key) { return find_member(payload, key) != nullptr; }

bool has_array(const Json& payload, std::string_view key) {
  const Json* member = find_member(payload, key);
  return member != nullptr && member->is_array();
}

// One detection test: the schema it picks when `holds` is true.
struct DetectionRule {
  std::string_view schema;
  bool (*holds)(const Json& payload);
};

// Order decides ties. The native test runs first, so {"run":1,"steps":2,"messages":[]} detects as
// "native". Two rows map to "trace_events": one for top-level events and one for events nested
// under `trace`.
constexpr DetectionRule kDetectionRules[] = {
    {"native", [](const Json& p) { return has_key(p, "run") && has_key(p, "steps"); }},
    {"messages", [](const Json& p) { return has_array(p, "messages"); }},
    {"trace_events", [](const Json& p) { return has_array(p, "events"); }},
    {"trace_events",
     [](const Json& p) {
       const Json* trace = find_member(p, "trace");
       return trace != nullptr && has_array(*trace, "events");
     }},
    {"otel_openinference",
     [](const Json& p) { return has_key(p, "resourceSpans") || has_key(p, "spans") || has_key(p, "openinference"); }},
};
constexpr std::string_view kFallbackSchema = "generic_json";

const NativeAdapter kNative;
const MessagesAdapter kMessages;
const TraceEventsAdapter kTraceEvents;
const OtelOpenInferenceAdapter kOtel;
const GenericJsonAdapter kGeneric;
// find_adapter scans this array in order and returns the first adapter whose name() equals the
// schema.
const ImportAdapter* const kAdapters[] = {&kNative, &kMessages, &kTraceEvents, &kOtel, &kGeneric};

}  // namespace

std::string_view detect_schema(const Json& payload) {
  for (const DetectionRule& rule : kDetectionRules) {
    if (rule.holds(payload)) return rule.schema;
  }
  return kFallbackSchema;
}

const ImportAdapter* find_adapter(std::string_view schema) {
  for (const ImportAdapter* adapter : kAdapters) {
    if (adapter->name() == schema) return adapter;
  }
  return nullptr;
}

}  // namespace quorvel
