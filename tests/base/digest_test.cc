/*
 * Tests SHA-256 against known vectors, HMAC-SHA256 against its standard vectors and edge keys, and
 * a constant-time byte comparison. The edge keys include keys longer than one block, a truncated
 * tag, and an empty key. hex() renders digests in the lowercase form the expected strings use.
 */
#include "base/digest.h"

#include <gtest/gtest.h>

#include <string>

#include "support/hex.h"

namespace quorvel {
namespace {

using testing::hex;

TEST(Sha256Test, MatchesTheStandardVectors) {
  struct Case {
    std::string input;
    const char* hex;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input.substr(0, 60));
    // Both the hex-string result and the raw digest are compared, so the two entry points must
    // agree.
    EXPECT_EQ(sha256_hex(c.input), c.hex);
    EXPECT_EQ(hex(sha256(c.input)), c.hex);
  }
}

TEST(HmacSha256Test, MatchesTheRfc4231Vectors) {
  std::string key4;
  // A 25-byte key holding the byte values 1 through 25 in order.
  for (int i = 1; i <= 25; ++i) key4.push_back(static_cast<char>(i));
  struct Case {
    std::string key;
    std::string data;
    const char* hex;
  };
  // The 131-byte keys are longer than the 64-byte block, so they take the hash-the-key-first path;
  // the other keys are used as given.
  const Case cases[] = {
      {std::string(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {std::string(20, '\xaa'), std::string(50, '\xdd'),
       "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
      {key4, std::string(50, '\xcd'), "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
      {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {std::string(131, '\xaa'),
       "This is a test using a larger than block-size key and a larger than block-size data. The key "
       "needs to be hashed before being used by the HMAC algorithm.",
       "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex);
    EXPECT_EQ(hex(hmac_sha256(c.key, c.data)), c.hex);
  }
  // Truncated vector: only the first 128 bits are given.
  EXPECT_EQ(hex(hmac_sha256(std::string(20, '\x0c'), "Test With Truncation")).substr(0, 32),
            "a3b6167473100ee06e0c796c2955552b");
}

TEST(HmacSha256Test, EmptyKeyAndKeyOfExactlyOneBlock) {
  // A 64-byte key is used as it is, a 65-byte key is hashed first: the two
  // must give different tags, and hashing must equal passing the digest.
  const std::string key64(64, 'k');
  const std::string key65(65, 'k');
  const Digest hashed = sha256(key65);
  const std::string hashed_key(hashed.begin(), hashed.end());
  // A key longer than a block is replaced by its digest, so passing that digest directly must give
  // the same tag.
  EXPECT_EQ(hmac_sha256(key65, "m"), hmac_sha256(hashed_key, "m"));
  // A key of exactly 64 bytes is used unhashed, so it must not collide with the 65-byte key's
  // hashed path.
  EXPECT_NE(hmac_sha256(key64, "m"), hmac_sha256(key65, "m"));
  // An empty key and empty message still yield a defined tag.
  EXPECT_EQ(hex(hmac_sha256("", "")), "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad");
}

TEST(ConstantTimeEqualTest, ComparesLengthAndEveryByte) {
  const std::uint8_t a[] = {1, 2, 3};
  const std::uint8_t b[] = {1, 2, 4};
  const std::uint8_t c[] = {1, 2};
  EXPECT_TRUE(constant_time_equal(a, a));
  EXPECT_FALSE(constant_time_equal(a, b));
  // Differing lengths compare unequal even when one input is a prefix of the other.
  EXPECT_FALSE(constant_time_equal(a, c));
  // Two empty inputs compare equal.
  EXPECT_TRUE(constant_time_equal({}, {}));
}

}  // namespace
}  // namespace quorvel
