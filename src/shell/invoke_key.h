// The invoke key: a secret drawn anew at every start, placed in the page's
// bridge script and carried by every command call. The shell refuses a call
// whose key differs, so that only the page the shell itself prepared can
// reach native code. The key is never logged, shown or stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace quorvel {

// Random bytes behind one key; the text form is 20 characters.
inline constexpr std::size_t kInvokeKeyBytes = 16;

// Z85 text of `bytes`, whose length must be a multiple of four: each group of
// four bytes, read big-endian, gives five characters, most significant first.
// Returns an empty text when the length is not a multiple of four.
[[nodiscard]] std::string z85_encode(std::span<const std::uint8_t> bytes);

// A fresh key: kInvokeKeyBytes from the system's random source in Z85. Fails
// only when the random source does.
[[nodiscard]] std::expected<std::string, std::string> draw_invoke_key();

// True when `given` is exactly `expected`. Takes the same time for every
// `given` of the expected length, so the comparison reveals no prefix.
[[nodiscard]] bool invoke_key_matches(std::string_view expected, std::string_view given);

}  // namespace quorvel
