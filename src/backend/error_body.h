// The text of a backend's error reply as it goes into a message.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvel {

// `bytes` decoded as UTF-8 with every ill-formed sequence replaced by U+FFFD
// (one per maximal ill-formed subpart), then, when longer than `max_bytes`,
// cut on a character boundary at or before `max_bytes` and followed by
// " [truncated]".
[[nodiscard]] std::string error_body_text(std::string_view bytes, std::size_t max_bytes);

}  // namespace quorvel
