// OpenSSL 3 marks its plain SHA-256 functions deprecated but keeps them; the
// digests here use them (see Sha256).
#define OPENSSL_SUPPRESS_DEPRECATED

#include "base/digest.h"

#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <algorithm>

namespace quorvel {
namespace {

// The plain SHA-256 functions, not the digest interface: that one loads the
// library's providers and configuration on first use (milliseconds that a
// one-command process pays in full) and allocates a context per digest.
class Sha256 {
 public:
  Sha256() { SHA256_Init(&ctx_); }
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  ~Sha256() { OPENSSL_cleanse(&ctx_, sizeof ctx_); }

  void update(const void* data, std::size_t size) {
    if (size != 0) SHA256_Update(&ctx_, data, size);
  }
  Digest finish() {
    Digest out{};
    SHA256_Final(out.data(), &ctx_);
    return out;
  }

 private:
  SHA256_CTX ctx_;
};

}  // namespace

Digest sha256(std::string_view data) {
  Sha256 hash;
  hash.update(data.data(), data.size());
  return hash.finish();
}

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

  Sha256 inner_hash;
  inner_hash.update(inner_pad.data(), inner_pad.size());
  for (std::string_view part : parts) inner_hash.update(part.data(), part.size());
  const Digest inner = inner_hash.finish();

  Sha256 outer_hash;
  outer_hash.update(outer_pad.data(), outer_pad.size());
  outer_hash.update(inner.data(), inner.size());
  OPENSSL_cleanse(inner_pad.data(), inner_pad.size());
  OPENSSL_cleanse(outer_pad.data(), outer_pad.size());
  return outer_hash.finish();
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

Digest hmac_sha256(std::string_view key, std::string_view message) { return hmac_sha256_parts(key, {message}); }

bool constant_time_equal(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace quorvel
