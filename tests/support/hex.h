// Lower-case hexadecimal text of bytes, for comparing digests with published
// test vectors.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace quorvel::testing {

inline std::string hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : bytes) {
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 15]);
  }
  return out;
}

}  // namespace quorvel::testing
