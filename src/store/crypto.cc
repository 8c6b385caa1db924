#include "store/crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <memory>
#include <new>

namespace quorvel {
namespace {

struct MdCtxFree {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

// SHA-256 fetched once per process; the fetch is the costly part of a digest
// on small inputs.
const EVP_MD* sha256_md() {
  static const EVP_MD* md = [] {
    const EVP_MD* fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return fetched != nullptr ? fetched : EVP_sha256();
  }();
  return md;
}

// The digest calls only fail when memory runs out.
void check(int ok) {
  if (ok != 1) throw std::bad_alloc();
}

MdCtx new_sha256_ctx() {
  MdCtx ctx(EVP_MD_CTX_new());
  if (!ctx) throw std::bad_alloc();
  check(EVP_DigestInit_ex(ctx.get(), sha256_md(), nullptr));
  return ctx;
}

void update(EVP_MD_CTX* ctx, const void* data, std::size_t size) {
  if (size != 0) check(EVP_DigestUpdate(ctx, data, size));
}

Digest finish(EVP_MD_CTX* ctx) {
  Digest out{};
  check(EVP_DigestFinal_ex(ctx, out.data(), nullptr));
  return out;
}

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

Digest sha256(std::string_view data) {
  MdCtx ctx = new_sha256_ctx();
  update(ctx.get(), data.data(), data.size());
  return finish(ctx.get());
}

std::string sha256_hex(std::string_view data) {
  static constexpr char kHex[] = "0123456789abcdef";
  const Digest digest = sha256(data);
  std::string out;
  out.reserve(digest.size() * 2);
  for (std::uint8_t b : digest) {
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0x0f]);
  }
  return out;
}

Digest hmac_sha256(std::string_view key, std::string_view message) {
  constexpr std::size_t kBlock = 64;
  std::array<std::uint8_t, kBlock> padded{};
  if (key.size() > kBlock) {
    const Digest hashed = sha256(key);
    std::copy(hashed.begin(), hashed.end(), padded.begin());
  } else {
    std::copy(key.begin(), key.end(), padded.begin());
  }
  std::array<std::uint8_t, kBlock> inner_pad;
  std::array<std::uint8_t, kBlock> outer_pad;
  for (std::size_t i = 0; i < kBlock; ++i) {
    inner_pad[i] = padded[i] ^ 0x36;
    outer_pad[i] = padded[i] ^ 0x5c;
  }
  OPENSSL_cleanse(padded.data(), padded.size());

  MdCtx ctx = new_sha256_ctx();
  update(ctx.get(), inner_pad.data(), inner_pad.size());
  update(ctx.get(), message.data(), message.size());
  const Digest inner = finish(ctx.get());

  check(EVP_DigestInit_ex(ctx.get(), sha256_md(), nullptr));
  update(ctx.get(), outer_pad.data(), outer_pad.size());
  update(ctx.get(), inner.data(), inner.size());
  OPENSSL_cleanse(inner_pad.data(), inner_pad.size());
  OPENSSL_cleanse(outer_pad.data(), outer_pad.size());
  return finish(ctx.get());
}

bool constant_time_equal(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string base64_encode(std::span<const std::uint8_t> data) {
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= data.size(); i += 3) {
    const std::uint32_t n = (std::uint32_t{data[i]} << 16) | (std::uint32_t{data[i + 1]} << 8) | data[i + 2];
    out.push_back(kBase64Alphabet[(n >> 18) & 63]);
    out.push_back(kBase64Alphabet[(n >> 12) & 63]);
    out.push_back(kBase64Alphabet[(n >> 6) & 63]);
    out.push_back(kBase64Alphabet[n & 63]);
  }
  const std::size_t rest = data.size() - i;
  if (rest == 1) {
    const std::uint32_t n = std::uint32_t{data[i]} << 16;
    out.push_back(kBase64Alphabet[(n >> 18) & 63]);
    out.push_back(kBase64Alphabet[(n >> 12) & 63]);
    out.append(2, kPad);
  } else if (rest == 2) {
    const std::uint32_t n = (std::uint32_t{data[i]} << 16) | (std::uint32_t{data[i + 1]} << 8);
    out.push_back(kBase64Alphabet[(n >> 18) & 63]);
    out.push_back(kBase64Alphabet[(n >> 12) & 63]);
    out.push_back(kBase64Alphabet[(n >> 6) & 63]);
    out.push_back(kPad);
  }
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
std::expected<Bytes, std::string> base64_decode(std::string_view text) {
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

  Bytes out;
  out.reserve(text.size() / 4 * 3 + 3);
  for (std::size_t i = 0; i < body; i += 4) {
    std::uint32_t n = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      const std::uint8_t sym = kDecodeTable[at(i + j)];
      if (sym == kNoSymbol) return std::unexpected(invalid_symbol(i + j, at(i + j)));
      n = (n << 6) | sym;
    }
    out.push_back(static_cast<std::uint8_t>(n >> 16));
    out.push_back(static_cast<std::uint8_t>(n >> 8));
    out.push_back(static_cast<std::uint8_t>(n));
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
  return out;
}

}  // namespace quorvel
