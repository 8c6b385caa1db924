// Whether a JSON text is already in the one compact form the writer gives.
#pragma once

#include <string_view>

namespace quorvel {

// True when `text` is exactly to_json_text(*parse_json(text)): it reads
// without error and writing its value again would give the same bytes (no
// white space, members once each in byte-wise key order, the writer's
// escapes and number forms, nesting within kMaxJsonDepth). Such text can be
// handed on as it is instead of being read into a value and written again.
// Allocates only to compare keys that hold escapes.
[[nodiscard]] bool is_compact_json(std::string_view text);

}  // namespace quorvel
