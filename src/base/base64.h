// Standard base64 (RFC 4648 section 4) with padding, and its strict decoder.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "base/bytes.h"

namespace quorvel {

[[nodiscard]] std::string base64_encode(std::span<const std::uint8_t> data);
// Appends the base64 text of `data` to `out`, writing in place.
void append_base64(std::span<const std::uint8_t> data, std::string& out);
// Strict decoding: the standard alphabet only, canonical padding, zero unused
// bits. Errors: "Invalid symbol {}, offset {}.", "Invalid input length: {}",
// "Invalid last symbol {}, offset {}.", "Invalid padding".
[[nodiscard]] std::expected<Bytes, std::string> base64_decode(std::string_view text);
// The same, writing the bytes into `out` (replacing what it held).
[[nodiscard]] std::expected<void, std::string> base64_decode_into(std::string_view text, std::string& out);

}  // namespace quorvel
