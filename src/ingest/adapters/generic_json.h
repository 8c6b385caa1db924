// The adapter of last resort: any JSON array becomes one step per element,
// any JSON object one step for the whole object. Each step keeps its piece of
// the payload as raw output and gets a one-line summary from
// describe_json_value.
#pragma once

#include <string>

#include "ingest/adapters/import_adapter.h"

namespace quorvel {

class GenericJsonAdapter final : public ImportAdapter {
 public:
  [[nodiscard]] std::string_view name() const override { return "generic_json"; }
  [[nodiscard]] std::string_view support_level() const override { return "best_effort"; }
  // nullopt for every payload that is neither an array nor an object.
  [[nodiscard]] std::optional<NativeRun> parse(Json&& payload,
                                               const std::optional<std::string>& source_name) const override;
  [[nodiscard]] std::optional<std::size_t> step_count(const Json& payload) const override;
};

// A one-line description of a value, by its kind: "null", "boolean: true",
// "number: 12.5" (the compact JSON number form), "string: <text>" (the text
// unquoted, cut after 180 bytes at a character boundary and followed by
// "..."), "array with N items", "object with keys: a, b" (at most the first
// eight keys in byte order). Nested values are not described.
[[nodiscard]] std::string describe_json_value(const Json& value);

}  // namespace quorvel
