// Byte scanning shared by the JSON reader, the compact-text check and the
// writer: how many bytes of a string's text need no attention.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quorvel {

// The length of the leading run of `text` in which no byte is '"', '\\' or a
// control character (below 0x20), nor, when `kStopAtNonAscii`, 0x80 or above.
// Eight bytes are looked at per step.
template <bool kStopAtNonAscii>
[[nodiscard]] inline std::size_t plain_json_run(const char* text, std::size_t size) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  auto has_zero = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text + i, sizeof word);
    std::uint64_t stop =
        has_zero(word ^ (kOnes * '"')) | has_zero(word ^ (kOnes * '\\')) | ((word - kOnes * 0x20) & ~word & kHighs);
    if (kStopAtNonAscii) stop |= word & kHighs;
    if (stop != 0) break;
  }
  for (; i < size; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\' || c < 0x20 || (kStopAtNonAscii && c >= 0x80)) break;
  }
  return i;
}

}  // namespace quorvel
