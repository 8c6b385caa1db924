/*
 * Tests the text form of update signing keys and Ed25519 signing with them. A generated secret key
 * yields a public key with the same id, and both write to base64 texts that read back to the same
 * id, key and seed. Each text decodes to two lines: a comment that marks the key kind and id, then
 * a key line that is itself base64. The tests rebuild such texts with parts changed to check each
 * refusal message, and check that a signature verifies only with its own key and exact message.
 */
#include "updates/signing_key.h"

#include <gtest/gtest.h>

#include "base/base64.h"
#include "base/digest.h"

namespace quorvel {
namespace {

// Expects valid base64 and turns the raw bytes back into text so its lines can be inspected.
std::string decoded(const std::string& base64) {
  Bytes raw = base64_decode(base64).value();
  return std::string(raw.begin(), raw.end());
}

// Reads the characters of `text` as bytes so any string can be wrapped the way key texts are.
std::string encoded(std::string_view text) {
  return base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

TEST(SigningKeyTest, KeyTextsHaveTheirFixedShapeAndReadBack) {
  const UpdateSecretKey secret = generate_update_key().value();
  const UpdatePublicKey pub = public_key_of(secret).value();
  EXPECT_EQ(pub.id, secret.id);

  const std::string pub_text = write_update_public_key(pub);
  EXPECT_EQ(pub_text.size(), 152u);
  // No `=` padding, so 152 characters decode to exactly 152 / 4 * 3 = 114 bytes.
  EXPECT_EQ(pub_text.find('='), std::string::npos);
  const std::string lines = decoded(pub_text);
  EXPECT_EQ(lines.size(), 114u);
  // The comment line ends at the first line break and names the kind of key and its id.
  EXPECT_EQ(lines.substr(0, lines.find('\n')), "quorvel update signature public key, id " + key_id_text(pub.id));

  auto pub_again = read_update_public_key(pub_text);
  ASSERT_TRUE(pub_again) << pub_again.error();
  EXPECT_EQ(pub_again->id, pub.id);
  EXPECT_EQ(pub_again->key, pub.key);

  auto secret_again = read_update_secret_key(write_update_secret_key(secret));
  ASSERT_TRUE(secret_again) << secret_again.error();
  EXPECT_EQ(secret_again->id, secret.id);
  EXPECT_EQ(secret_again->seed, secret.seed);

  // Two keys differ.
  EXPECT_NE(generate_update_key().value().seed, secret.seed);
}

TEST(SigningKeyTest, SignaturesVerifyOnlyForTheirKeyAndMessage) {
  const UpdateSecretKey secret = generate_update_key().value();
  const UpdatePublicKey pub = public_key_of(secret).value();
  const UpdatePublicKey other = public_key_of(generate_update_key().value()).value();
  Ed25519Signature signature = sign_message(secret, "release 0.3.0").value();
  EXPECT_TRUE(verify_message(pub, "release 0.3.0", signature));
  EXPECT_FALSE(verify_message(pub, "release 0.3.1", signature));
  EXPECT_FALSE(verify_message(other, "release 0.3.0", signature));
  // Flipping one bit of byte 10 must be enough to make the signature fail.
  signature[10] ^= 0x04;
  EXPECT_FALSE(verify_message(pub, "release 0.3.0", signature));
}

TEST(SigningKeyTest, RefusesTextsThatAreNotKeys) {
  const UpdateSecretKey secret = generate_update_key().value();
  const std::string pub_text = write_update_public_key(public_key_of(secret).value());
  const std::string lines = decoded(pub_text);
  // Keeps the comment together with its line break, so `comment.size()` is also where the key line
  // starts.
  const std::string comment = lines.substr(0, lines.find('\n') + 1);
  // Drops the final line break, leaving only the base64 key line.
  const std::string key_line = lines.substr(comment.size(), lines.size() - comment.size() - 1);
  std::string other_tag = decoded(key_line);
  // Changing byte 1 of the decoded key keeps its length but changes its content, and this must
  // still be refused as not an Ed25519 key.
  other_tag[1] = 'X';
  struct Case {
    const char* name;
    std::string text;
    std::string error;
  };
  // The cases fail at different steps: decoding, line count and the final line break, the comment,
  // and the key's length or content.
  const Case cases[] = {
      {"empty", "", "the public key is not a two-line key text"},
      {"not base64", "not base64!", "the public key is not base64: Invalid symbol 32, offset 3."},
      {"one line", encoded(key_line + "\n"), "the public key is not a two-line key text"},
      {"other comment", encoded("untrusted key\n" + key_line + "\n"), "the public key is not marked as a public key"},
      {"three lines", encoded(comment + key_line + "\nextra\n"), "the public key is not a two-line key text"},
      {"no final line break", encoded(comment + key_line), "the public key is not a two-line key text"},
      {"short key", encoded(comment + key_line.substr(0, 52) + "\n"),
       "the public key is not an Ed25519 key of 42 bytes"},
      {"other algorithm", encoded(comment + encoded(other_tag) + "\n"),
       "the public key is not an Ed25519 key of 42 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto key = read_update_public_key(c.text);
    ASSERT_FALSE(key);
    EXPECT_EQ(key.error(), c.error);
  }
  // One kind of key is not taken for the other.
  auto secret_from_public = read_update_secret_key(pub_text);
  ASSERT_FALSE(secret_from_public);
  // The comment line alone tells the kinds apart, so each reader refuses the other kind with its
  // own message.
  EXPECT_EQ(secret_from_public.error(), "the secret key is not marked as a secret key");
  auto public_from_secret = read_update_public_key(write_update_secret_key(secret));
  ASSERT_FALSE(public_from_secret);
  EXPECT_EQ(public_from_secret.error(), "the public key is not marked as a public key");
}

}  // namespace
}  // namespace quorvel
