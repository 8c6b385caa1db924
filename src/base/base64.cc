#include "base/base64.h"

#include <array>

namespace quorvel {
namespace {

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kPad = '=';
constexpr std::uint8_t kNoSymbol = 0xff;

constexpr std::array<std::uint8_t, 256> make_decode_table() {
  std::array<std::uint8_t, 256> table{};
  table.fill(kNoSymbol);
  for (std::uint8_t i = 0; i < 64; ++i) table[static_cast<unsigned char>(kBase64Alphabet[i])] = i;
  return table;
}
constexpr std::array<std::uint8_t, 256> kDecodeTable = make_decode_table();

std::string invalid_symbol(std::size_t offset, std::uint8_t byte) {
  return "Invalid symbol " + std::to_string(byte) + ", offset " + std::to_string(offset) + ".";
}

}  // namespace

void append_base64(std::span<const std::uint8_t> data, std::string& out) {
  const std::size_t start = out.size();
  out.resize(start + (data.size() + 2) / 3 * 4);
  char* p = out.data() + start;
  std::size_t i = 0;
  for (; i + 3 <= data.size(); i += 3, p += 4) {
    const std::uint32_t n = (std::uint32_t{data[i]} << 16) | (std::uint32_t{data[i + 1]} << 8) | data[i + 2];
    p[0] = kBase64Alphabet[(n >> 18) & 63];
    p[1] = kBase64Alphabet[(n >> 12) & 63];
    p[2] = kBase64Alphabet[(n >> 6) & 63];
    p[3] = kBase64Alphabet[n & 63];
  }
  const std::size_t rest = data.size() - i;
  if (rest == 0) return;
  const std::uint32_t n = (std::uint32_t{data[i]} << 16) | (rest == 2 ? std::uint32_t{data[i + 1]} << 8 : 0);
  p[0] = kBase64Alphabet[(n >> 18) & 63];
  p[1] = kBase64Alphabet[(n >> 12) & 63];
  p[2] = rest == 2 ? kBase64Alphabet[(n >> 6) & 63] : kPad;
  p[3] = kPad;
}

std::string base64_encode(std::span<const std::uint8_t> data) {
  std::string out;
  append_base64(data, out);
  return out;
}

// The checks run in this order, and the first failure is the one reported:
//  1. when the length leaves one character over a multiple of four and that
//     last character is neither a symbol nor "=", it is reported first (a
//     stray line break at the end is the usual case);
//  2. every quad but the last, front to back: any byte outside the alphabet,
//     "=" included, is an invalid symbol at its offset;
//  3. the last one to four characters, front to back: "=" in the first two
//     places of the quad is an invalid symbol; a symbol after "=" reports the
//     first "=" as the invalid symbol; any other foreign byte is an invalid
//     symbol;
//  4. a last quad with a single symbol: "Invalid input length" with the
//     number of symbols read;
//  5. symbols plus "=" not a multiple of four: "Invalid padding";
//  6. the last symbol carrying bits that hold no data: "Invalid last symbol".
namespace {

// base64_decode's work, writing the bytes into `out` (a byte vector or a
// string), which it resizes.
template <typename Out>
std::expected<void, std::string> decode_into(std::string_view text, Out& out) {
  const auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::size_t rem = text.size() % 4;
  if (rem == 1) {
    const std::uint8_t last = at(text.size() - 1);
    if (last != kPad && kDecodeTable[last] == kNoSymbol) {
      return std::unexpected(invalid_symbol(text.size() - 1, last));
    }
  }
  // Every complete quad except the last; the last may hold padding.
  std::size_t body = text.size() - rem;
  if (rem == 0 && body >= 4) body -= 4;

  out.reserve(body / 4 * 3 + 3);  // the last quad's bytes too, without growing again
  out.resize(body / 4 * 3);
  auto* p = reinterpret_cast<std::uint8_t*>(out.data());
  for (std::size_t i = 0; i < body; i += 4, p += 3) {
    std::uint32_t n = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      const std::uint8_t sym = kDecodeTable[at(i + j)];
      if (sym == kNoSymbol) return std::unexpected(invalid_symbol(i + j, at(i + j)));
      n = (n << 6) | sym;
    }
    p[0] = static_cast<std::uint8_t>(n >> 16);
    p[1] = static_cast<std::uint8_t>(n >> 8);
    p[2] = static_cast<std::uint8_t>(n);
  }

  std::array<std::uint8_t, 4> symbols{};
  std::size_t symbol_count = 0;
  std::size_t pad_count = 0;
  std::size_t first_pad = 0;
  std::uint8_t last_symbol = 0;
  for (std::size_t i = body; i < text.size(); ++i) {
    const std::uint8_t byte = at(i);
    if (byte == kPad) {
      if (i - body < 2) return std::unexpected(invalid_symbol(i, byte));
      if (pad_count == 0) first_pad = i;
      ++pad_count;
      continue;
    }
    if (pad_count > 0) return std::unexpected(invalid_symbol(first_pad, kPad));
    const std::uint8_t sym = kDecodeTable[byte];
    if (sym == kNoSymbol) return std::unexpected(invalid_symbol(i, byte));
    last_symbol = byte;
    symbols[symbol_count++] = sym;
  }
  if (!text.empty() && symbol_count < 2) {
    return std::unexpected("Invalid input length: " + std::to_string(body + symbol_count));
  }
  if ((symbol_count + pad_count) % 4 != 0) return std::unexpected(std::string("Invalid padding"));

  const std::uint32_t n = (std::uint32_t{symbols[0]} << 18) | (std::uint32_t{symbols[1]} << 12) |
                          (std::uint32_t{symbols[2]} << 6) | symbols[3];
  const std::size_t tail_bytes = symbol_count * 6 / 8;
  const std::uint32_t unused = tail_bytes == 3 ? 0 : (0xffffffu >> (tail_bytes * 8));
  if ((n & unused) != 0) {
    return std::unexpected("Invalid last symbol " + std::to_string(last_symbol) + ", offset " +
                           std::to_string(body + symbol_count - 1) + ".");
  }
  for (std::size_t k = 0; k < tail_bytes; ++k) out.push_back(static_cast<std::uint8_t>(n >> (16 - 8 * k)));
  return {};
}

}  // namespace

std::expected<Bytes, std::string> base64_decode(std::string_view text) {
  Bytes out;
  if (auto decoded = decode_into(text, out); !decoded) return std::unexpected(decoded.error());
  return out;
}

std::expected<void, std::string> base64_decode_into(std::string_view text, std::string& out) {
  return decode_into(text, out);
}

}  // namespace quorvel
