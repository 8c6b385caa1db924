// Which of the five known trace shapes a payload has, and the import adapter
// that reads it. The schema names are the adapters' names.
#pragma once

#include <string_view>

#include "base/json.h"
#include "ingest/adapters/import_adapter.h"

namespace quorvel {

// The first test that holds decides (keys compared exactly, whatever their
// values unless said otherwise; a payload that is not an object has no keys):
//   `run` and `steps`                                   -> "native"
//   `messages` holding an array                          -> "messages"
//   `events` holding an array                            -> "trace_events"
//   `trace` holding an object whose `events` is an array -> "trace_events"
//   `resourceSpans`, `spans` or `openinference`          -> "otel_openinference"
//   anything else                                        -> "generic_json"
[[nodiscard]] std::string_view detect_schema(const Json& payload);

// The adapter whose name equals `schema`, or nullptr for a name that is none
// of the five (detect_schema never returns one). The adapters are stateless
// singletons that live as long as the program.
[[nodiscard]] const ImportAdapter* find_adapter(std::string_view schema);

}  // namespace quorvel
