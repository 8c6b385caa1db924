// The at-rest encryption of text columns, over the digests and base64 codec
// of base/. The storage key lives in `storage.key` beside the database and
// is read again on every call that needs it (a KeyCache reads it once for a
// whole store operation); it never appears in a message.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/base64.h"
#include "base/digest.h"

namespace quorvel {

using StorageKey = std::array<std::uint8_t, 32>;

// The 32-byte key of this user profile, kept as base64 text in
// <local data folder>/quorvel-desktop/storage.key and created on first use:
// new folders are 0700, the file is 0600, written completely under a
// temporary name and linked into place, so an existing key is never replaced
// (when another process creates it first, its key is read and returned).
// Only a regular file of at most 4 KiB is read as the key.
// Errors: "Could not resolve local data directory", "Failed to create key
// directory: {}", "Failed to generate encryption key: {}", "Failed to persist
// encryption key: {}", "Failed to read encryption key: {}" (the file's path
// and why it cannot be read, or the fault of text that is not UTF-8),
// "Failed to decode encryption key: {}", "Stored encryption key has an
// invalid length".
[[nodiscard]] std::expected<StorageKey, std::string> load_or_create_storage_key();

// "enc:v1:<nonce>:<ciphertext>:<tag>", each part standard base64: a fresh
// 12-byte nonce, the keystream-encrypted UTF-8 bytes and the HMAC-SHA256 of
// nonce and ciphertext. Fails with the key's message, or "Failed to generate
// encryption nonce: {}" when the random source fails.
[[nodiscard]] std::expected<std::string, std::string> encrypt_text(std::string_view text);
// A text without the "enc:v1" prefix comes back unchanged. Otherwise, the
// first failing check: "Encrypted payload format is invalid" (not five
// colon-separated parts), "Failed to decode encryption nonce: {}",
// "Failed to decode encrypted payload: {}", "Failed to decode encryption
// tag: {}", "Encrypted payload format is invalid" (a nonce of other than 12
// bytes), the key's message, "Encrypted payload integrity verification
// failed", "Failed to decode decrypted payload: {}". Never partial text.
[[nodiscard]] std::expected<std::string, std::string> decrypt_text(std::string_view stored);

// The same with a key the caller already loaded, so that one store operation
// reads the key file once however many values it encrypts.
[[nodiscard]] std::expected<std::string, std::string> encrypt_text_with(const StorageKey& key, std::string_view text);
// The storage key for one store operation: loaded with
// load_or_create_storage_key at the first get() that succeeds, then kept until
// the object goes away (its memory is wiped then). A failed load is not kept:
// the next get() tries again. Not copyable, so the key is not spread around.
// Threads may share one.
class KeyCache {
 public:
  KeyCache() = default;
  ~KeyCache();
  KeyCache(const KeyCache&) = delete;
  KeyCache& operator=(const KeyCache&) = delete;

  [[nodiscard]] std::expected<StorageKey, std::string> get();

 private:
  std::mutex mu_;
  bool loaded_ = false;
  StorageKey key_{};
};
// encrypt_text and decrypt_text with the key taken from `keys`; decrypt_text
// only asks for the key when the text carries the "enc:v1" prefix and is well
// formed up to its tag.
[[nodiscard]] std::expected<std::string, std::string> encrypt_text(KeyCache& keys, std::string_view text);
[[nodiscard]] std::expected<std::string, std::string> decrypt_text(KeyCache& keys, std::string_view stored);
// A nullable column: NULL gives absent; otherwise decrypt_text, whose error
// is returned unchanged.
[[nodiscard]] std::expected<std::optional<std::string>, std::string> decrypt_optional_text(
    KeyCache& keys, const std::optional<std::string>& stored);

// The cipher of encrypt_text: the SHA-256 counter-mode keystream XORed over
// `data`; encrypts and decrypts. Block k of 32 bytes is the SHA-256 of key,
// nonce and k as eight big-endian bytes.
[[nodiscard]] Bytes apply_keystream(std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
                                    std::span<const std::uint8_t> data);
// The same over `size` bytes at `data`, in place.
void xor_keystream(std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce, std::uint8_t* data,
                   std::size_t size);

}  // namespace quorvel
