// Unicode case mapping of UTF-8 text: the full, context-free mappings of the
// Unicode character database (so "ß" upper-cases to "SS"), independent of
// any locale.
#pragma once

#include <string>
#include <string_view>

namespace quorvel {

[[nodiscard]] std::string unicode_upper(std::string_view utf8);
[[nodiscard]] std::string unicode_lower(std::string_view utf8);

}  // namespace quorvel
