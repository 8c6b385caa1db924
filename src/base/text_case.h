// Case mapping of text. Unicode case mapping of UTF-8 text: the default full mappings of the Unicode
// character database (so "ß" upper-cases to "SS" and a word-final capital
// sigma lower-cases to "ς"), independent of any locale.
#pragma once

#include <string>
#include <string_view>

namespace quorvel {

[[nodiscard]] std::string unicode_upper(std::string_view utf8);
[[nodiscard]] std::string unicode_lower(std::string_view utf8);

// The text with the ASCII letters A-Z lowered and every other byte kept.
[[nodiscard]] std::string ascii_lower(std::string_view text);

// Equal once the ASCII letters of both texts are lowered.
[[nodiscard]] bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

}  // namespace quorvel
