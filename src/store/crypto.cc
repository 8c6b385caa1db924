// OpenSSL 3 marks its plain SHA-256 functions deprecated but keeps them; the
// keystream uses them (see xor_keystream).
#define OPENSSL_SUPPRESS_DEPRECATED

#include "store/crypto.h"

#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>

#include "base/quoted_text.h"
#include "base/utf8.h"
#include "platform/files.h"
#include "platform/platform.h"

namespace quorvel {

namespace {

constexpr std::string_view kKeyFolder = "quorvel-desktop";
constexpr std::string_view kKeyFile = "storage.key";
// The key is 44 characters of base64; a page leaves room for white space
// around it and stops a key file that never ends (a link to /dev/zero).
constexpr std::size_t kMaxKeyFileBytes = 4096;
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
    auto content = platform::read_regular_file_if_exists(path, kMaxKeyFileBytes);
    if (!content) {
      return std::unexpected("Failed to read encryption key: " + quoted_text(path.string()) + ": " + content.error());
    }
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
  std::lock_guard lock(mu_);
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
  // The ciphertext is decoded into the text it becomes, and decrypted there.
  std::string text;
  if (auto decoded = base64_decode_into(parts[3], text); !decoded) {
    return std::unexpected("Failed to decode encrypted payload: " + decoded.error());
  }
  auto tag = base64_decode(parts[4]);
  if (!tag) return std::unexpected("Failed to decode encryption tag: " + tag.error());
  // The nonce and the ciphertext are authenticated as one byte string, so a
  // nonce of any other length would let bytes move between the two unnoticed.
  if (nonce->size() != kNonceSize) return std::unexpected(format_error);

  auto key = keys.get();
  if (!key) return std::unexpected(key.error());
  const Digest expected = hmac_sha256_parts(as_chars(*key), {as_chars(*nonce), text});
  if (!constant_time_equal(*tag, expected)) {
    return std::unexpected(std::string("Encrypted payload integrity verification failed"));
  }
  xor_keystream(*key, *nonce, reinterpret_cast<std::uint8_t*>(text.data()), text.size());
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

std::expected<std::optional<std::string>, std::string> decrypt_optional_text(KeyCache& keys,
                                                                             const std::optional<std::string>& stored) {
  if (!stored) return std::optional<std::string>();
  auto plain = decrypt_text(keys, *stored);
  if (!plain) return std::unexpected(std::move(plain.error()));
  return std::optional<std::string>(std::move(*plain));
}

void xor_keystream(std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce, std::uint8_t* data,
                   std::size_t size) {
  // The state after key and nonce is computed once and copied for every
  // block: a plain copy, where copying a digest context allocates.
  SHA256_CTX prefix;
  SHA256_Init(&prefix);
  SHA256_Update(&prefix, key.data(), key.size());
  SHA256_Update(&prefix, nonce.data(), nonce.size());
  std::array<std::uint8_t, SHA256_DIGEST_LENGTH> block;
  for (std::size_t offset = 0, k = 0; offset < size; offset += block.size(), ++k) {
    std::array<std::uint8_t, 8> counter;
    for (std::size_t b = 0; b < counter.size(); ++b) counter[b] = static_cast<std::uint8_t>(k >> (56 - 8 * b));
    SHA256_CTX ctx = prefix;
    SHA256_Update(&ctx, counter.data(), counter.size());
    SHA256_Final(block.data(), &ctx);
    OPENSSL_cleanse(&ctx, sizeof ctx);
    const std::size_t n = std::min(block.size(), size - offset);
    for (std::size_t i = 0; i < n; ++i) data[offset + i] ^= block[i];
  }
  OPENSSL_cleanse(&prefix, sizeof prefix);
  OPENSSL_cleanse(block.data(), block.size());
}

Bytes apply_keystream(std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
                      std::span<const std::uint8_t> data) {
  Bytes out(data.begin(), data.end());
  xor_keystream(key, nonce, out.data(), out.size());
  return out;
}

}  // namespace quorvel
