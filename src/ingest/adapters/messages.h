// The adapter for a chat transcript: a root object whose `messages` array
// holds messages, normally objects with a `role` and a `content` (or `text`).
// Each message becomes one step named after its upper-cased role and its
// position ("USER 1", "ASSISTANT 2"); assistant messages are "success".
// A transcript has no timings, tokens or errors.
#pragma once

#include "ingest/adapters/import_adapter.h"

namespace quorvel {

class MessagesAdapter final : public ImportAdapter {
 public:
  [[nodiscard]] std::string_view name() const override { return "messages"; }
  [[nodiscard]] std::string_view support_level() const override { return "high"; }
  // nullopt when the payload is not an object with a `messages` array.
  [[nodiscard]] std::optional<NativeRun> parse(Json&& payload,
                                               const std::optional<std::string>& source_name) const override;
  [[nodiscard]] std::optional<std::size_t> step_count(const Json& payload) const override;
};

}  // namespace quorvel
