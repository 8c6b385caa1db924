// An import adapter reads one JSON trace shape into a NativeRun.
//
// Adapters hold no state: one instance serves every import, on any thread.
// They are lenient: a field of the wrong type is dropped or passes on to a
// fallback key; an adapter gives no run only when the payload's shape is
// wrong. Every adapter keeps the source order of steps and gives each step the
// id equal to its step_index.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "records/run.h"

namespace quorvel {

class ImportAdapter {
 public:
  virtual ~ImportAdapter() = default;

  // The adapter's fixed name, which is also the name of the schema it reads.
  [[nodiscard]] virtual std::string_view name() const = 0;
  // "native", "high", "partial" or "best_effort".
  [[nodiscard]] virtual std::string_view support_level() const = 0;

  // The normalised run, or nullopt when the payload does not have the
  // adapter's shape (the caller words the error). Big pieces of the payload
  // (raw outputs) move into the run instead of being copied; what is left of
  // the payload stays with the caller, who lets it go when convenient. The
  // run shares nothing with anything else. `source_name` is the
  // import request's source name exactly as received; an adapter may use it
  // as the run's id and title.
  [[nodiscard]] virtual std::optional<NativeRun> parse(Json&& payload,
                                                       const std::optional<std::string>& source_name) const = 0;

  // How many steps parse() would make of `payload`, without making them;
  // nullopt exactly when parse() would give nullopt. Lets the import refuse a
  // payload with too many steps before building any of them.
  [[nodiscard]] virtual std::optional<std::size_t> step_count(const Json& payload) const = 0;
};

}  // namespace quorvel
