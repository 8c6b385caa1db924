// The adapter for the system's own trace shape: a root object with a `run`
// value and a `steps` array. Lenient: counts and durations may be numbers or
// digit texts, costs numbers or number texts; fields of the wrong type are
// dropped. Each step's token and cost figures are gathered into its metadata
// under "prompt_tokens", "completion_tokens", "token_count" and
// "estimated_cost"; source metadata that is not an object is kept under
// "original_metadata".
#pragma once

#include "ingest/adapters/import_adapter.h"

namespace quorvel {

class NativeAdapter final : public ImportAdapter {
 public:
  [[nodiscard]] std::string_view name() const override { return "native"; }
  [[nodiscard]] std::string_view support_level() const override { return "native"; }
  // nullopt when the payload is not an object with a `run` key and a `steps`
  // array. The source name is not used.
  [[nodiscard]] std::optional<NativeRun> parse(Json&& payload,
                                               const std::optional<std::string>& source_name) const override;
  [[nodiscard]] std::optional<std::size_t> step_count(const Json& payload) const override;
};

}  // namespace quorvel
