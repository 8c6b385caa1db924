/*
 * Converts Ed25519 update-signing keys to and from their text form, derives public keys and ids,
 * and signs and verifies messages through OpenSSL's EVP interface. Writing puts the tag, id and
 * key bytes in one line, base64s that line under a comment line, then base64s the whole text
 * again. read_key_line undoes both layers for both key kinds, which differ only in the KeyKind
 * passed. generate_update_key must fill the seed before public_key_of can give the id. Buffers
 * that held a seed are wiped with OPENSSL_cleanse.
 */
#include "updates/signing_key.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "base/base64.h"
#include "base/digest.h"
#include "platform/platform.h"

namespace quorvel {
namespace {

struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

constexpr std::string_view kAlgorithmTag = "Ed";
// 2 tag bytes, 8 id bytes and 32 key bytes make 42, the only inner-line length read_key_line
// accepts. The readers copy the id from offset 2 and the key from offset 10.
constexpr std::size_t kKeyLineBytes = 2 + 8 + 32;

// The two kinds of key text differ only in their comment and their label in
// messages.
struct KeyKind {
  std::string_view comment;  // followed by the key id
  std::string_view label;
};
constexpr KeyKind kPublicKind{"quorvel update signature public key, id ", "public key"};
constexpr KeyKind kSecretKind{"quorvel update signature secret key, id ", "secret key"};

std::string bytes_text(std::span<const std::uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

// Both base64 layers pass through temporaries, and each is wiped once it has been used, because
// for a secret key they hold the seed.
std::string write_key_text(const KeyKind& kind, const UpdateKeyId& id, std::span<const std::uint8_t, 32> material) {
  Bytes line;
  line.reserve(kKeyLineBytes);
  line.insert(line.end(), kAlgorithmTag.begin(), kAlgorithmTag.end());
  line.insert(line.end(), id.begin(), id.end());
  line.insert(line.end(), material.begin(), material.end());
  std::string text = std::string(kind.comment) + key_id_text(id) + "\n" + base64_encode(line) + "\n";
  Bytes raw(text.begin(), text.end());
  OPENSSL_cleanse(text.data(), text.size());
  OPENSSL_cleanse(line.data(), line.size());
  std::string out = base64_encode(raw);
  OPENSSL_cleanse(raw.data(), raw.size());
  return out;
}

// The tag, the key id and the 32 key bytes of a key text.
std::expected<Bytes, std::string> read_key_line(const KeyKind& kind, std::string_view text) {
  // Every failure path below wipes the decoded text first, since for a secret key it contains the
  // seed.
  const std::string label(kind.label);
  auto decoded = base64_decode(text);
  if (!decoded) return std::unexpected("the " + label + " is not base64: " + decoded.error());
  std::string_view whole(reinterpret_cast<const char*>(decoded->data()), decoded->size());
  const std::size_t first_end = whole.find('\n');
  // Requires exactly two newline-terminated lines. For "c\nL\n", first_end is 1 and the next
  // newline is at 3, the last index. A third line or a missing final newline fails.
  if (first_end == std::string_view::npos || whole.back() != '\n' ||
      whole.find('\n', first_end + 1) != whole.size() - 1) {
    OPENSSL_cleanse(decoded->data(), decoded->size());
    return std::unexpected("the " + label + " is not a two-line key text");
  }
  // Only the comment prefix is checked; the id written after it is not compared with the id bytes
  // in the second line.
  if (!whole.starts_with(kind.comment)) {
    OPENSSL_cleanse(decoded->data(), decoded->size());
    return std::unexpected("the " + label + " is not marked as a " + label);
  }
  // Takes the text between the two newlines, leaving out the last one: for "c\nL\n", substr(2, 4 -
  // 1 - 2) is "L".
  auto line = base64_decode(whole.substr(first_end + 1, whole.size() - first_end - 2));
  OPENSSL_cleanse(decoded->data(), decoded->size());
  // The size is checked before the tag, so std::equal never reads past a short line.
  if (!line || line->size() != kKeyLineBytes ||
      !std::equal(kAlgorithmTag.begin(), kAlgorithmTag.end(), line->begin())) {
    if (line) OPENSSL_cleanse(line->data(), line->size());
    return std::unexpected("the " + label + " is not an Ed25519 key of " + std::to_string(kKeyLineBytes) + " bytes");
  }
  return line;
}

}  // namespace

UpdateSecretKey::~UpdateSecretKey() { OPENSSL_cleanse(seed.data(), seed.size()); }

std::string key_id_text(const UpdateKeyId& id) {
  // High nibble first: byte 0x3A gives "3A", so the 8 id bytes give 16 digits.
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (std::uint8_t b : id) {
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0x0F]);
  }
  return out;
}

std::expected<UpdatePublicKey, std::string> read_update_public_key(std::string_view text) {
  auto line = read_key_line(kPublicKind, text);
  if (!line) return std::unexpected(line.error());
  UpdatePublicKey key;
  std::copy_n(line->begin() + 2, 8, key.id.begin());
  std::copy_n(line->begin() + 10, 32, key.key.begin());
  return key;
}

std::string write_update_public_key(const UpdatePublicKey& key) { return write_key_text(kPublicKind, key.id, key.key); }

std::expected<UpdateSecretKey, std::string> read_update_secret_key(std::string_view text) {
  auto line = read_key_line(kSecretKind, text);
  if (!line) return std::unexpected(line.error());
  UpdateSecretKey key;
  std::copy_n(line->begin() + 2, 8, key.id.begin());
  std::copy_n(line->begin() + 10, 32, key.seed.begin());
  // The inner line held the seed, so it is wiped once the seed has been copied out.
  OPENSSL_cleanse(line->data(), line->size());
  return key;
}

std::string write_update_secret_key(const UpdateSecretKey& key) {
  return write_key_text(kSecretKind, key.id, key.seed);
}

std::expected<UpdateSecretKey, std::string> generate_update_key() {
  UpdateSecretKey key;
  // The id can only be set after the public key is derived from the fresh seed. On either failure,
  // the local key's destructor wipes the seed.
  if (auto filled = platform::fill_random(std::as_writable_bytes(std::span(key.seed))); !filled) {
    return std::unexpected(filled.error());
  }
  auto pub = public_key_of(key);
  if (!pub) return std::unexpected(pub.error());
  key.id = pub->id;
  return key;
}

std::expected<UpdatePublicKey, std::string> public_key_of(const UpdateSecretKey& key) {
  // length goes in as the buffer size and must come back as 32.
  Pkey pkey(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, key.seed.data(), key.seed.size()));
  if (!pkey) return std::unexpected(std::string("the secret key cannot be loaded"));
  UpdatePublicKey pub;
  std::size_t length = pub.key.size();
  if (EVP_PKEY_get_raw_public_key(pkey.get(), pub.key.data(), &length) != 1 || length != pub.key.size()) {
    return std::unexpected(std::string("the public key cannot be derived"));
  }
  const Digest digest = sha256(bytes_text(pub.key));
  std::copy_n(digest.begin(), pub.id.size(), pub.id.begin());
  return pub;
}

std::expected<Ed25519Signature, std::string> sign_message(const UpdateSecretKey& key, std::string_view message) {
  Pkey pkey(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, key.seed.data(), key.seed.size()));
  MdCtx ctx(EVP_MD_CTX_new());
  Ed25519Signature signature{};
  std::size_t length = signature.size();
  // The null digest is what Ed25519 takes, since it hashes the whole message itself in one call.
  // Any failure, or a length other than 64, gives the same message.
  if (!pkey || !ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1 ||
      EVP_DigestSign(ctx.get(), signature.data(), &length, reinterpret_cast<const unsigned char*>(message.data()),
                     message.size()) != 1 ||
      length != signature.size()) {
    return std::unexpected(std::string("the message cannot be signed"));
  }
  return signature;
}

bool verify_message(const UpdatePublicKey& key, std::string_view message, const Ed25519Signature& signature) {
  Pkey pkey(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.key.data(), key.key.size()));
  MdCtx ctx(EVP_MD_CTX_new());
  // Setup failures read as an invalid signature, so callers see only true or false.
  if (!pkey || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
  return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(),
                          reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

}  // namespace quorvel
