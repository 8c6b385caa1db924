#include "store/crypto.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvel {
namespace {

std::string hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : bytes) {
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 15]);
  }
  return out;
}

std::span<const std::uint8_t> as_bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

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
    EXPECT_EQ(sha256_hex(c.input), c.hex);
    EXPECT_EQ(hex(sha256(c.input)), c.hex);
  }
}

TEST(HmacSha256Test, MatchesTheRfc4231Vectors) {
  std::string key4;
  for (int i = 1; i <= 25; ++i) key4.push_back(static_cast<char>(i));
  struct Case {
    std::string key;
    std::string data;
    const char* hex;
  };
  const Case cases[] = {
      {std::string(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"Jefe", "what do ya want for nothing?",
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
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
  EXPECT_EQ(hmac_sha256(key65, "m"), hmac_sha256(hashed_key, "m"));
  EXPECT_NE(hmac_sha256(key64, "m"), hmac_sha256(key65, "m"));
  EXPECT_EQ(hex(hmac_sha256("", "")), "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad");
}

TEST(ConstantTimeEqualTest, ComparesLengthAndEveryByte) {
  const std::uint8_t a[] = {1, 2, 3};
  const std::uint8_t b[] = {1, 2, 4};
  const std::uint8_t c[] = {1, 2};
  EXPECT_TRUE(constant_time_equal(a, a));
  EXPECT_FALSE(constant_time_equal(a, b));
  EXPECT_FALSE(constant_time_equal(a, c));
  EXPECT_TRUE(constant_time_equal({}, {}));
}

TEST(Base64Test, EncodesWithPaddingAndDecodesBack) {
  const char* const cases[][2] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
                                  {"foo", "Zm9v"},  {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
                                  {"foobar", "Zm9vYmFy"}, {"\xff\xfe", "//4="}, {"\xfb", "+w=="}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c[1]);
    EXPECT_EQ(base64_encode(as_bytes(c[0])), c[1]);
    auto decoded = base64_decode(c[1]);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(std::string(decoded->begin(), decoded->end()), c[0]);
  }
  // Every length and every byte value survives the round trip.
  Bytes data;
  for (int i = 0; i < 300; ++i) {
    auto decoded = base64_decode(base64_encode(data));
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(*decoded, data);
    data.push_back(static_cast<std::uint8_t>(i * 7 + 3));
  }
}

TEST(Base64Test, DecodingIsStrictAndReportsTheFirstFault) {
  struct Case {
    std::string text;
    const char* error;
  };
  const Case cases[] = {
      {"!!!!", "Invalid symbol 33, offset 0."},
      {"=", "Invalid symbol 61, offset 0."},
      {"A", "Invalid input length: 1"},
      {"Zm9vY", "Invalid input length: 5"},
      {"YQ", "Invalid padding"},
      {"YQ=", "Invalid padding"},
      {"YWI", "Invalid padding"},
      {"Zm9vYg", "Invalid padding"},
      {"YQ===", "Invalid symbol 61, offset 2."},
      {"YQ==YQ==", "Invalid symbol 61, offset 2."},
      {"Y===", "Invalid symbol 61, offset 1."},
      {"====", "Invalid symbol 61, offset 0."},
      {"YQ=a", "Invalid symbol 61, offset 2."},
      {"YWJ=", "Invalid last symbol 74, offset 2."},
      {"YR==", "Invalid last symbol 82, offset 1."},
      {"Zm9vYR==", "Invalid last symbol 82, offset 5."},
      // Blanks, line breaks and the URL-safe alphabet are foreign bytes.
      {"Zm 9v", "Invalid symbol 32, offset 2."},
      {"Zm9v\n", "Invalid symbol 10, offset 4."},
      {"Zm9vYg==\r\n", "Invalid symbol 61, offset 6."},
      {"Zm9v-_==", "Invalid symbol 45, offset 4."},
      {"Zm9\xff", "Invalid symbol 255, offset 3."},
      {std::string("Zm\0v", 4), "Invalid symbol 0, offset 2."},
      // A foreign last byte after a whole number of quads plus one is reported
      // before anything earlier in the text.
      {"!m9v\n", "Invalid symbol 10, offset 4."},
      // A symbol after padding names the first "=".
      {"Zm9vYg=A", "Invalid symbol 61, offset 6."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto decoded = base64_decode(c.text);
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error(), c.error);
  }
}

}  // namespace
}  // namespace quorvel
