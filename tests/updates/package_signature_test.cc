/*
 * Checks the update package signature format end to end: the exact statement message, signing with
 * a fresh key, writing the signature as base64 text, reading it back, and verifying it against the
 * matching public key. Further cases show that a change to any signed field fails verification.
 * They also show that statements which could not be read back are refused before signing, and that
 * malformed texts are refused with a specific error.
 */
#include "updates/package_signature.h"

#include <gtest/gtest.h>

#include "base/base64.h"
#include "base/digest.h"

namespace quorvel {
namespace {

// A well-formed SHA-256 field: 64 lower-case hexadecimal digits.
const std::string kDigest(64, 'a');

// Plain text of a written signature. .value() throws, failing the test, when the text is not
// base64.
std::string decoded(const std::string& base64) {
  Bytes raw = base64_decode(base64).value();
  return std::string(raw.begin(), raw.end());
}

// Re-encodes edited plain text, so that tampered signatures reach read_package_signature as
// base64.
std::string encoded(std::string_view text) {
  return base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

class PackageSignatureTest : public ::testing::Test {
 protected:
  // Each test gets a fresh key pair. key_ is declared first because pub_ is derived from it during
  // member initialisation.
  UpdateSecretKey key_ = generate_update_key().value();
  UpdatePublicKey pub_ = public_key_of(key_).value();
};

TEST_F(PackageSignatureTest, SignsTheStatementAndReadsItBack) {
  const PackageStatement statement{"0.3.0-beta.1", "linux", 1048576, kDigest};
  // One header line, then version, platform, size and sha256 as `name: value` lines, each ending
  // in a newline.
  EXPECT_EQ(statement_message(statement),
            "quorvel update package\nversion: 0.3.0-beta.1\nplatform: linux\nsize: 1048576\nsha256: " + kDigest + "\n");
  auto signature = sign_statement(key_, statement);
  ASSERT_TRUE(signature) << signature.error();

  const std::string text = write_package_signature(*signature);
  const std::string lines = decoded(text);
  // The decoded text carries a header, the signer's key id and the signature, followed by the same
  // statement lines as the message.
  EXPECT_TRUE(lines.starts_with("quorvel update signature\nkey id: " + key_id_text(key_.id) + "\nsignature: "));
  EXPECT_TRUE(lines.ends_with("version: 0.3.0-beta.1\nplatform: linux\nsize: 1048576\nsha256: " + kDigest + "\n"));

  auto read = read_package_signature(text);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->key_id, key_.id);
  EXPECT_EQ(read->signature, signature->signature);
  EXPECT_EQ(read->statement.version, "0.3.0-beta.1");
  EXPECT_EQ(read->statement.size, 1048576u);
  EXPECT_TRUE(verify_package_signature(pub_, *read));
}

TEST_F(PackageSignatureTest, AnyChangeToTheSignedStatementBreaksTheSignature) {
  const PackageSignature good = sign_statement(key_, {"0.3.0", "linux", 100, kDigest}).value();
  // The unary + turns each captureless lambda into a plain function pointer, so all four share one
  // type in the initializer list.
  const auto changes = {
      +[](PackageStatement& s) { s.version = "0.3.1"; },
      +[](PackageStatement& s) { s.platform = "macos"; },
      +[](PackageStatement& s) { s.size = 101; },
      +[](PackageStatement& s) { s.sha256[63] = 'b'; },
  };
  for (auto change : changes) {
    PackageSignature altered = good;
    change(altered.statement);
    // Written out and read back as a publisher's tampered text would be.
    auto read = read_package_signature(write_package_signature(altered));
    // Each change keeps the statement well formed (the digest's last digit becomes another
    // lower-case digit), so reading succeeds and only verification fails.
    ASSERT_TRUE(read) << read.error();
    auto verified = verify_package_signature(pub_, *read);
    ASSERT_FALSE(verified);
    EXPECT_EQ(verified.error(), "the package signature does not verify against the update key");
  }
}

TEST_F(PackageSignatureTest, RefusesStatementsItCouldNotReadBack) {
  struct Case {
    PackageStatement statement;
    std::string error;
  };
  // Each statement is refused by sign_statement itself. The second would slip a platform line into
  // the message, and its error shows the newline as a space.
  const Case cases[] = {
      {{"v1", "linux", 1, kDigest}, "the signed version `v1` is not a valid release version"},
      {{"0.3.0\nplatform: windows", "linux", 1, kDigest},
       "the signed version `0.3.0 platform: windows` is not a valid release version"},
      {{"0.3.0", "Linux", 1, kDigest}, "the signed platform `Linux` is not windows, macos or linux"},
      {{"0.3.0", "linux", 1, std::string(64, 'A')}, "the signed SHA-256 is not 64 lower-case hexadecimal digits"},
      {{"0.3.0", "linux", 1, std::string(63, 'a')}, "the signed SHA-256 is not 64 lower-case hexadecimal digits"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    auto signature = sign_statement(key_, c.statement);
    ASSERT_FALSE(signature);
    EXPECT_EQ(signature.error(), c.error);
  }
}

TEST_F(PackageSignatureTest, RefusesMalformedSignatureTexts) {
  // Decoded so that the cases below can edit its plain lines.
  const std::string good =
      decoded(write_package_signature(sign_statement(key_, {"0.3.0", "linux", 5, kDigest}).value()));
  // Replaces the first occurrence of `from` and re-encodes the result.
  auto replace = [&](std::string_view from, std::string_view to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return encoded(text);
  };
  struct Case {
    const char* name;
    std::string text;
    std::string error;
  };
  // The size must be plain decimal with no sign or leading zero, fields must come in order, and
  // nothing may follow sha256. Dropping the final newline leaves the sha256 line incomplete.
  const Case cases[] = {
      {"not base64", "%%%", "the package signature is not base64: Invalid symbol 37, offset 0."},
      {"other header", replace("quorvel update signature", "some signature"),
       "the package signature is malformed: it does not begin with `quorvel update signature`"},
      {"short key id", replace("key id: " + key_id_text(key_.id), "key id: 00"),
       "the package signature is malformed: its key id is not valid"},
      {"lines swapped", replace("version: 0.3.0\nplatform: linux", "platform: linux\nversion: 0.3.0"),
       "the package signature is malformed: expected the line `version`"},
      {"size with a sign", replace("size: 5", "size: +5"), "the package signature is malformed: its size is not valid"},
      {"size with a leading zero", replace("size: 5", "size: 05"),
       "the package signature is malformed: its size is not valid"},
      {"trailing text", encoded(good + "extra: 1\n"),
       "the package signature is malformed: text follows the sha256 line"},
      {"unknown platform", replace("platform: linux", "platform: beos"),
       "the package signature is malformed: the signed platform `beos` is not windows, macos or linux"},
      {"cut short", encoded(good.substr(0, good.size() - 1)),
       "the package signature is malformed: expected the line `sha256`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = read_package_signature(c.text);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), c.error);
  }
}

}  // namespace
}  // namespace quorvel
