// Digests, the strict base64 codec and the at-rest encryption of text columns.
//
// sha256, sha256_hex, hmac_sha256, apply_keystream and the base64 encoder
// cannot fail. The storage key lives in `storage.key` beside the database and
// is read again on every call that needs it; it never appears in a message.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

using Bytes = std::vector<std::uint8_t>;
using Digest = std::array<std::uint8_t, 32>;
using StorageKey = std::array<std::uint8_t, 32>;

[[nodiscard]] Digest sha256(std::string_view data);
// 64 lower-case hexadecimal digits.
[[nodiscard]] std::string sha256_hex(std::string_view data);
[[nodiscard]] Digest hmac_sha256(std::string_view key, std::string_view message);
// Compares all bytes without stopping at the first difference.
[[nodiscard]] bool constant_time_equal(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

// Standard base64 (RFC 4648 section 4) with padding.
[[nodiscard]] std::string base64_encode(std::span<const std::uint8_t> data);
// Strict decoding: the standard alphabet only, canonical padding, zero unused
// bits. Errors: "Invalid symbol {}, offset {}.", "Invalid input length: {}",
// "Invalid last symbol {}, offset {}.", "Invalid padding".
[[nodiscard]] std::expected<Bytes, std::string> base64_decode(std::string_view text);

// The SHA-256 counter-mode keystream XORed over `data`; encrypts and decrypts.
[[nodiscard]] Bytes apply_keystream(std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
                                    std::span<const std::uint8_t> data);

// The 32-byte key of this user profile, created on first use.
[[nodiscard]] std::expected<StorageKey, std::string> load_or_create_storage_key();

// "enc:v1:<nonce>:<ciphertext>:<tag>".
[[nodiscard]] std::expected<std::string, std::string> encrypt_text(std::string_view text);
// A text without the "enc:v1" prefix comes back unchanged.
[[nodiscard]] std::expected<std::string, std::string> decrypt_text(std::string_view stored);

// The same with a key the caller already loaded, so that one store operation
// reads the key file once however many values it encrypts.
[[nodiscard]] std::expected<std::string, std::string> encrypt_text_with(const StorageKey& key,
                                                                        std::string_view text);
// `key` is only loaded when the text carries the prefix; pass a loader.
class KeyCache {
 public:
  // The key, loaded at the first call and kept for this object's lifetime.
  [[nodiscard]] std::expected<StorageKey, std::string> get();

 private:
  bool loaded_ = false;
  StorageKey key_{};
};
[[nodiscard]] std::expected<std::string, std::string> encrypt_text(KeyCache& keys, std::string_view text);
[[nodiscard]] std::expected<std::string, std::string> decrypt_text(KeyCache& keys, std::string_view stored);

}  // namespace quorvel
