// The length of a value's compact JSON text, measured without writing it.
#pragma once

#include <cstddef>
#include <limits>

#include "base/json.h"

namespace quorvel {

// The byte length of to_json_text(value), exactly. Counting stops as soon as
// the length is known to exceed `limit`; the result is then some number above
// `limit`, so `compact_json_size(v, max) > max` tells whether the text is too
// long without walking the rest of a large value.
[[nodiscard]] std::size_t compact_json_size(const Json& value,
                                            std::size_t limit = std::numeric_limits<std::size_t>::max());

}  // namespace quorvel
