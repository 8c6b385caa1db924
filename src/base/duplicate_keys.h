// Repeated object keys in a JSON text. The value reader keeps the last of
// two equal keys; texts received from outside or read back from storage must
// not hold any, and this finds the first one in document order.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

// "duplicate field `{key}` at line L column C" for the first key that an
// object of `text` holds a second time (keys compared after unescaping), the
// position being that of the second key's closing quote; nullopt when there
// is none. `text` must be JSON that parse_json accepts.
[[nodiscard]] std::optional<std::string> find_duplicate_key(std::string_view text);

}  // namespace quorvel
