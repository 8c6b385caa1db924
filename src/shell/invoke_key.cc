/*
 * The invoke key is made and checked here: draw_invoke_key fills kInvokeKeyBytes from the
 * platform's random source and turns them into text with z85_encode, and invoke_key_matches
 * compares a call's key with the drawn one.
 */
#include "shell/invoke_key.h"

#include <array>

#include "platform/platform.h"

namespace quorvel {
namespace {

constexpr std::string_view kZ85Alphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
static_assert(kZ85Alphabet.size() == 85);

}  // namespace

std::string z85_encode(std::span<const std::uint8_t> bytes) {
  if (bytes.size() % 4 != 0) return {};
  std::string out;
  out.reserve(bytes.size() / 4 * 5);
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    std::uint32_t value = (std::uint32_t{bytes[i]} << 24) | (std::uint32_t{bytes[i + 1]} << 16) |
                          (std::uint32_t{bytes[i + 2]} << 8) | std::uint32_t{bytes[i + 3]};
    char group[5];
    // Filling from the last position backwards puts the most significant base-85 digit first; 85^5
    // exceeds 2^32, so five digits hold any 32-bit group.
    for (int k = 4; k >= 0; --k) {
      group[k] = kZ85Alphabet[value % 85];
      value /= 85;
    }
    out.append(group, 5);
  }
  return out;
}

std::expected<std::string, std::string> draw_invoke_key() {
  std::array<std::uint8_t, kInvokeKeyBytes> bytes{};
  if (auto filled = platform::fill_random(std::as_writable_bytes(std::span(bytes))); !filled) {
    return std::unexpected(filled.error());
  }
  return z85_encode(bytes);
}

bool invoke_key_matches(std::string_view expected, std::string_view given) {
  // An empty expected key matches nothing, so a key that was never drawn admits no call; only a
  // length difference returns early.
  if (expected.empty() || expected.size() != given.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    diff |= static_cast<unsigned char>(expected[i] ^ given[i]);
  }
  return diff == 0;
}

}  // namespace quorvel
