// The detached signature of an update package.
//
// The publisher signs a short statement, not the package bytes: which
// release the package is, for which platform, its size and its SHA-256.
// Because the version is part of what is signed, the package of an older
// release cannot be offered again as a newer one. The signed bytes are
//
//   quorvel update package\n
//   version: 0.3.0\n
//   platform: linux\n
//   size: 1048576\n
//   sha256: <64 lower-case hexadecimal digits>\n
//
// The signature text (the manifest's `signature`) is standard base64 of
//
//   quorvel update signature\n
//   key id: <16 upper-case hexadecimal digits>\n
//   signature: <standard base64 of the 64-byte Ed25519 signature>\n
//   version: ...\n  platform: ...\n  size: ...\n  sha256: ...\n
//
// with the statement's four lines exactly as signed.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "updates/signing_key.h"

namespace quorvel {

struct PackageStatement {
  std::string version;   // a release version
  std::string platform;  // "windows", "macos" or "linux"
  std::uint64_t size = 0;
  std::string sha256;  // lower-case hexadecimal
};

struct PackageSignature {
  UpdateKeyId key_id{};
  Ed25519Signature signature{};
  PackageStatement statement;
};

// Whether a statement can be signed and read back: a valid release version,
// a platform word in lower case and a 64-digit lower-case SHA-256; else the
// first fault, such as "the signed platform `Linux` is not windows, macos or
// linux".
[[nodiscard]] std::expected<void, std::string> check_statement(const PackageStatement& statement);

// The exact bytes the signature covers.
[[nodiscard]] std::string statement_message(const PackageStatement& statement);

// Signs a statement that check_statement accepts.
[[nodiscard]] std::expected<PackageSignature, std::string> sign_statement(const UpdateSecretKey& key,
                                                                          PackageStatement statement);

[[nodiscard]] std::string write_package_signature(const PackageSignature& signature);
// Errors: "the package signature is not base64: {}", "the package signature
// is malformed: {}" naming the first line that is not as above.
[[nodiscard]] std::expected<PackageSignature, std::string> read_package_signature(std::string_view text);

// Whether `key` made `signature`: "the package was signed with key {}, but
// this program trusts only key {}" or "the package signature does not verify
// against the update key".
[[nodiscard]] std::expected<void, std::string> verify_package_signature(const UpdatePublicKey& key,
                                                                        const PackageSignature& signature);

}  // namespace quorvel
