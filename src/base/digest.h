// SHA-256 digests, HMAC-SHA256 and a constant-time comparison. None of them
// can fail (the library's calls only fail when memory runs out, which throws
// std::bad_alloc).
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace quorvel {

using Digest = std::array<std::uint8_t, 32>;

[[nodiscard]] Digest sha256(std::string_view data);
// 64 lower-case hexadecimal digits.
[[nodiscard]] std::string sha256_hex(std::string_view data);
[[nodiscard]] Digest hmac_sha256(std::string_view key, std::string_view message);
// HMAC-SHA256 of the concatenation of `parts`, without building it.
[[nodiscard]] Digest hmac_sha256_parts(std::string_view key, std::initializer_list<std::string_view> parts);
// Compares all bytes without stopping at the first difference.
[[nodiscard]] bool constant_time_equal(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

}  // namespace quorvel
