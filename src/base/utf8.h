// UTF-8 helpers: validation that says where and how a byte string stops being
// UTF-8, and trimming of Unicode white space.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

// nullopt when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF). Otherwise a description of the first fault:
// "invalid utf-8 sequence of N bytes from index I", N being the length of the
// longest prefix of a valid sequence that was found before the fault (1 to 3),
// or "incomplete utf-8 byte sequence from index I" when the text ends inside
// a sequence that was valid so far.
[[nodiscard]] std::optional<std::string> describe_invalid_utf8(std::string_view bytes);

// `text` without the characters of the Unicode White_Space property at either
// end (ASCII blanks and line breaks, U+0085, U+00A0, U+1680, U+2000 to U+200A,
// U+2028, U+2029, U+202F, U+205F, U+3000). A view into `text`.
[[nodiscard]] std::string_view trim_white_space(std::string_view text);

}  // namespace quorvel
