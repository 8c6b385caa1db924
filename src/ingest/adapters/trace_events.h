// The adapter for a flat list of trace events: a root object with an
// `events` array, or with a `trace` object holding the `events` array. Each
// event becomes one step by a fixed key mapping, four fields with a fallback
// key (`type`, `name`, `message`, `error`). Durations are read from the
// events, never computed from timestamps.
#pragma once

#include "ingest/adapters/import_adapter.h"

namespace quorvel {

class TraceEventsAdapter final : public ImportAdapter {
 public:
  [[nodiscard]] std::string_view name() const override { return "trace_events"; }
  [[nodiscard]] std::string_view support_level() const override { return "high"; }
  // nullopt when the payload has neither an `events` array nor a `trace`
  // object with an `events` array.
  [[nodiscard]] std::optional<NativeRun> parse(Json&& payload,
                                               const std::optional<std::string>& source_name) const override;
  [[nodiscard]] std::optional<std::size_t> step_count(const Json& payload) const override;
};

}  // namespace quorvel
