// Text from outside (the page, a peer, a file) as a message may quote it:
// valid UTF-8, one line, and short, whatever came in. The words of the
// message around it are the caller's and are never changed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvel {

// The most bytes of quoted text a message holds, before the ellipsis.
inline constexpr std::size_t kMaxQuotedBytes = 300;

// `text` with every ill-formed UTF-8 sequence replaced by U+FFFD (one per
// maximal ill-formed subpart), every line break (CR LF, CR, LF, VT, FF, U+0085,
// U+2028, U+2029) replaced by one blank, and, when the result is longer than
// `max_bytes`, cut on a character boundary to at most `max_bytes` bytes and
// followed by "…". A text that needs none of this comes back unchanged.
[[nodiscard]] std::string quoted_text(std::string_view text, std::size_t max_bytes = kMaxQuotedBytes);

// The longest start of `text` that is at most `max_bytes` long and does not
// end inside a UTF-8 sequence. A view into `text`.
[[nodiscard]] std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes);

}  // namespace quorvel
