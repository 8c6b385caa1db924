// OpenSSL 3 marks its plain SHA-256 functions deprecated but keeps them; the
// keystream needs them (see xor_keystream).
#define OPENSSL_SUPPRESS_DEPRECATED

#include "base/digest.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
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

}  // namespace

Digest sha256(std::string_view data) {
  MdCtx ctx = new_sha256_ctx();
  update(ctx.get(), data.data(), data.size());
  return finish(ctx.get());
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
