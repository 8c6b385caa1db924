// The Ed25519 keys that sign update packages, and their text forms.
//
// A key text is standard base64 of a two-line text. The public key text (the
// updater's `pubkey`, 152 characters) decodes to
//
//   quorvel update signature public key, id 0123456789ABCDEF\n
//   <base64 of: "Ed" | 8-byte key id | 32-byte Ed25519 public key>\n
//
// and the secret key text, kept by whoever publishes releases, to the same
// with "secret" in the comment and the 32-byte private seed in place of the
// public key. The first line is for people; readers check only that it
// begins as above, so that one kind of key is not taken for the other. The key id is the first 8 bytes of the public
// key's SHA-256, so a signature names the key that made it.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace quorvel {

using UpdateKeyId = std::array<std::uint8_t, 8>;
using Ed25519Signature = std::array<std::uint8_t, 64>;

struct UpdatePublicKey {
  UpdateKeyId id{};
  std::array<std::uint8_t, 32> key{};
};

// The private seed is wiped when the object goes away.
struct UpdateSecretKey {
  UpdateKeyId id{};
  std::array<std::uint8_t, 32> seed{};
  ~UpdateSecretKey();
};

// 16 upper-case hexadecimal digits.
[[nodiscard]] std::string key_id_text(const UpdateKeyId& id);

// Reads a public key text. Errors name what is wrong: "the public key is not
// base64: {}", "the public key is not a two-line key text", "the public key
// is not marked as a public key", "the public key is not an Ed25519 key of
// 42 bytes".
[[nodiscard]] std::expected<UpdatePublicKey, std::string> read_update_public_key(std::string_view text);
[[nodiscard]] std::string write_update_public_key(const UpdatePublicKey& key);

// The same for secret key texts ("the secret key ...").
[[nodiscard]] std::expected<UpdateSecretKey, std::string> read_update_secret_key(std::string_view text);
[[nodiscard]] std::string write_update_secret_key(const UpdateSecretKey& key);

// A new key from the system's random source.
[[nodiscard]] std::expected<UpdateSecretKey, std::string> generate_update_key();
// The public half of `key`.
[[nodiscard]] std::expected<UpdatePublicKey, std::string> public_key_of(const UpdateSecretKey& key);

// The Ed25519 signature of `message`.
[[nodiscard]] std::expected<Ed25519Signature, std::string> sign_message(const UpdateSecretKey& key,
                                                                        std::string_view message);
// Whether `signature` is `key`'s signature of `message`.
[[nodiscard]] bool verify_message(const UpdatePublicKey& key, std::string_view message,
                                  const Ed25519Signature& signature);

}  // namespace quorvel
