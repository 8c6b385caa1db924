// The adapter for OpenTelemetry traces in the OTLP JSON encoding, including
// spans that carry OpenInference attributes of language-model calls. Spans are
// taken in document order, from a root `spans` array or from
// resourceSpans[].scopeSpans[].spans[]; each becomes one step whose kind comes
// from keywords in the span name, whose status from the span status code,
// whose duration from the nanosecond timestamps, and whose token counts and
// cost from the attributes, by fixed key lists.
#pragma once

#include "ingest/adapters/import_adapter.h"

namespace quorvel {

class OtelOpenInferenceAdapter final : public ImportAdapter {
 public:
  [[nodiscard]] std::string_view name() const override { return "otel_openinference"; }
  [[nodiscard]] std::string_view support_level() const override { return "partial"; }
  // nullopt when the payload is not an object or has neither a `spans` array
  // nor a `resourceSpans` array.
  [[nodiscard]] std::optional<NativeRun> parse(Json&& payload,
                                               const std::optional<std::string>& source_name) const override;
  [[nodiscard]] std::optional<std::size_t> step_count(const Json& payload) const override;
};

}  // namespace quorvel
