#include "store/crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <new>
#include <optional>

#include "ingest/utf8.h"
#include "platform/files.h"
#include "platform/platform.h"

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

std::string_view as_chars(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

Digest sha256(std::string_view data) {
  MdCtx ctx = new_sha256_ctx();
  update(ctx.get(), data.data(), data.size());
  return finish(ctx.get());
}

namespace {

// HMAC-SHA256 of the concatenation of `parts`, without building it.
Digest hmac_sha256_parts(std::string_view key, std::initializer_list<std::string_view> parts) {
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
  for (std::string_view part : parts) update(ctx.get(), part.data(), part.size());
  const Digest inner = finish(ctx.get());

  check(EVP_DigestInit_ex(ctx.get(), sha256_md(), nullptr));
  update(ctx.get(), outer_pad.data(), outer_pad.size());
  update(ctx.get(), inner.data(), inner.size());
  OPENSSL_cleanse(inner_pad.data(), inner_pad.size());
  OPENSSL_cleanse(outer_pad.data(), outer_pad.size());
  return finish(ctx.get());
}

}  // namespace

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
  return hmac_sha256_parts(key, {message});
}

bool constant_time_equal(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

namespace {

// Appends the base64 text of `data` to `out`, writing in place.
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

}  // namespace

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

Bytes apply_keystream(std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
                      std::span<const std::uint8_t> data) {
  Bytes out(data.begin(), data.end());
  if (out.empty()) return out;
  // Every block hashes key, nonce and counter: hash the common prefix once
  // and continue a copy of that state for each block.
  MdCtx prefix = new_sha256_ctx();
  update(prefix.get(), key.data(), key.size());
  update(prefix.get(), nonce.data(), nonce.size());
  MdCtx block_ctx(EVP_MD_CTX_new());
  if (!block_ctx) throw std::bad_alloc();
  Digest block{};
  for (std::size_t offset = 0, k = 0; offset < out.size(); offset += block.size(), ++k) {
    std::array<std::uint8_t, 8> counter;
    for (std::size_t b = 0; b < counter.size(); ++b) counter[b] = static_cast<std::uint8_t>(k >> (56 - 8 * b));
    check(EVP_MD_CTX_copy_ex(block_ctx.get(), prefix.get()));
    update(block_ctx.get(), counter.data(), counter.size());
    check(EVP_DigestFinal_ex(block_ctx.get(), block.data(), nullptr));
    const std::size_t n = std::min(block.size(), out.size() - offset);
    for (std::size_t i = 0; i < n; ++i) out[offset + i] ^= block[i];
  }
  OPENSSL_cleanse(block.data(), block.size());
  return out;
}

namespace {

constexpr std::string_view kKeyFolder = "quorvel-desktop";
constexpr std::string_view kKeyFile = "storage.key";
constexpr std::string_view kPrefix = "enc:v1";
constexpr std::size_t kNonceSize = 12;

std::expected<StorageKey, std::string> decode_storage_key(const std::string& content) {
  if (auto fault = describe_invalid_utf8(content)) {
    return std::unexpected("Failed to read encryption key: " + *fault);
  }
  auto decoded = base64_decode(trim_white_space(content));
  if (!decoded) return std::unexpected("Failed to decode encryption key: " + decoded.error());
  StorageKey key{};
  const bool fits = decoded->size() == key.size();
  if (fits) std::copy(decoded->begin(), decoded->end(), key.begin());
  OPENSSL_cleanse(decoded->data(), decoded->size());
  if (!fits) return std::unexpected(std::string("Stored encryption key has an invalid length"));
  return key;
}

// A new random key written to `path`; nullopt when a key file appeared there
// first (another process won the race), which the caller then reads.
std::expected<std::optional<StorageKey>, std::string> create_storage_key(const std::filesystem::path& path) {
  StorageKey key{};
  if (auto r = platform::fill_random(std::as_writable_bytes(std::span(key))); !r) {
    return std::unexpected("Failed to generate encryption key: " + r.error());
  }
  std::string text = base64_encode(key);
  auto created = platform::create_private_file(path, text);
  OPENSSL_cleanse(text.data(), text.size());
  if (!created) return std::unexpected("Failed to persist encryption key: " + created.error());
  if (!*created) return std::optional<StorageKey>();
  return std::optional<StorageKey>(key);
}

}  // namespace

std::expected<StorageKey, std::string> load_or_create_storage_key() {
  auto base = platform::app_data_dir();
  if (!base) return std::unexpected(std::string("Could not resolve local data directory"));
  const std::filesystem::path dir = *base / kKeyFolder;
  if (auto r = platform::create_private_directories(dir); !r) {
    return std::unexpected("Failed to create key directory: " + r.error());
  }
  const std::filesystem::path path = dir / kKeyFile;
  // The temporary file of a key creation that was killed half-way holds a key
  // nothing was ever encrypted with.
  platform::remove_abandoned_temp_files(path);
  // Two rounds: when the file is missing and another process creates it
  // between our look and our write, the second round reads its key.
  for (int round = 0; round < 2; ++round) {
    auto content = platform::read_file_if_exists(path);
    if (!content) return std::unexpected("Failed to read encryption key: " + content.error());
    if (*content) {
      auto key = decode_storage_key(**content);
      OPENSSL_cleanse((*content)->data(), (*content)->size());
      return key;
    }
    auto created = create_storage_key(path);
    if (!created) return std::unexpected(created.error());
    if (*created) return **created;
  }
  return std::unexpected(std::string("Failed to read encryption key: the key file disappeared while it was created"));
}

KeyCache::~KeyCache() { OPENSSL_cleanse(key_.data(), key_.size()); }

std::expected<StorageKey, std::string> KeyCache::get() {
  if (!loaded_) {
    auto key = load_or_create_storage_key();
    if (!key) return std::unexpected(key.error());
    key_ = *key;
    loaded_ = true;
  }
  return key_;
}

std::expected<std::string, std::string> encrypt_text_with(const StorageKey& key, std::string_view text) {
  std::array<std::uint8_t, kNonceSize> nonce{};
  if (auto r = platform::fill_random(std::as_writable_bytes(std::span(nonce))); !r) {
    return std::unexpected("Failed to generate encryption nonce: " + r.error());
  }
  const Bytes ciphertext = apply_keystream(key, nonce, as_bytes(text));
  const Digest tag = hmac_sha256_parts(as_chars(key), {as_chars(nonce), as_chars(ciphertext)});
  std::string out;
  out.reserve(69 + (ciphertext.size() + 2) / 3 * 4);
  out.append(kPrefix);
  out += ':';
  append_base64(nonce, out);
  out += ':';
  append_base64(ciphertext, out);
  out += ':';
  append_base64(tag, out);
  return out;
}

std::expected<std::string, std::string> encrypt_text(KeyCache& keys, std::string_view text) {
  auto key = keys.get();
  if (!key) return std::unexpected(key.error());
  return encrypt_text_with(*key, text);
}

std::expected<std::string, std::string> encrypt_text(std::string_view text) {
  KeyCache keys;
  return encrypt_text(keys, text);
}

std::expected<std::string, std::string> decrypt_text(KeyCache& keys, std::string_view stored) {
  if (!stored.starts_with(kPrefix)) return std::string(stored);
  const std::string format_error = "Encrypted payload format is invalid";
  std::array<std::string_view, 5> parts;
  std::size_t count = 0;
  for (std::string_view rest = stored;;) {
    const std::size_t colon = rest.find(':');
    if (count == parts.size()) return std::unexpected(format_error);
    parts[count++] = rest.substr(0, colon);
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  if (count != parts.size()) return std::unexpected(format_error);

  auto nonce = base64_decode(parts[2]);
  if (!nonce) return std::unexpected("Failed to decode encryption nonce: " + nonce.error());
  auto ciphertext = base64_decode(parts[3]);
  if (!ciphertext) return std::unexpected("Failed to decode encrypted payload: " + ciphertext.error());
  auto tag = base64_decode(parts[4]);
  if (!tag) return std::unexpected("Failed to decode encryption tag: " + tag.error());
  // The nonce and the ciphertext are authenticated as one byte string, so a
  // nonce of any other length would let bytes move between the two unnoticed.
  if (nonce->size() != kNonceSize) return std::unexpected(format_error);

  auto key = keys.get();
  if (!key) return std::unexpected(key.error());
  const Digest expected = hmac_sha256_parts(as_chars(*key), {as_chars(*nonce), as_chars(*ciphertext)});
  if (!constant_time_equal(*tag, expected)) {
    return std::unexpected(std::string("Encrypted payload integrity verification failed"));
  }
  Bytes plain = apply_keystream(*key, *nonce, *ciphertext);
  std::string text(as_chars(plain));
  OPENSSL_cleanse(plain.data(), plain.size());
  if (auto fault = describe_invalid_utf8(text)) {
    OPENSSL_cleanse(text.data(), text.size());
    return std::unexpected("Failed to decode decrypted payload: " + *fault);
  }
  return text;
}

std::expected<std::string, std::string> decrypt_text(std::string_view stored) {
  KeyCache keys;
  return decrypt_text(keys, stored);
}

}  // namespace quorvel
