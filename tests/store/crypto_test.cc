/*
 * Checks the store's field encryption. encrypt_text turns text into "enc:v1:" followed by the
 * base64 nonce, ciphertext and tag, joined by colons. decrypt_text reverses this and passes
 * through any text without the prefix. The ciphertext XORs the text with apply_keystream's SHA-256
 * counter stream, and the tag is an HMAC-SHA256 over nonce and ciphertext under the same 32-byte
 * key. load_or_create_storage_key creates, reads and validates storage.key in an owner-only folder
 * under the local data directory, and KeyCache holds a loaded key for repeated calls.
 */
#include "store/crypto.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/hex.h"
#include "support/scoped_env.h"
#include "support/special_files.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

// The message of a failed result, or "<ok>".
template <typename T>
std::string error_of(const std::expected<T, std::string>& r) {
  // Lets a single EXPECT_EQ compare both success and failure.
  return r ? "<ok>" : r.error();
}

using testing::file_mode;
using testing::hex;
using testing::read_whole_file;
using testing::write_whole_file;

// Splits at every colon and keeps empty parts, so "a::b" gives three parts and "" gives one.
std::vector<std::string> split_colons(const std::string& s) {
  std::vector<std::string> parts(1);
  for (char c : s) {
    if (c == ':') {
      parts.emplace_back();
    } else {
      parts.back().push_back(c);
    }
  }
  return parts;
}

// Every test here gets its own empty local data folder.
class FieldEncryptionTest : public ::testing::Test {
 protected:
  // The key lives in quorvel-desktop/storage.key under the test's own data home.
  fs::path key_dir() const { return home_.path() / "quorvel-desktop"; }
  fs::path key_path() const { return key_dir() / "storage.key"; }

  std::string encrypt(std::string_view text) {
    // Fails the test on an error but still returns the empty text, so the caller can go on.
    auto stored = encrypt_text(text);
    EXPECT_TRUE(stored) << stored.error();
    return stored.value_or("");
  }

  // An encrypted value built by hand under the current key, for payloads
  // encrypt_text would never produce.
  std::string forge(const Bytes& nonce, const Bytes& plain) {
    // Uses the same key that encrypt_text uses, creating it if needed, so decrypt_text accepts the
    // forged value.
    auto key = load_or_create_storage_key();
    EXPECT_TRUE(key) << key.error();
    const Bytes ciphertext = apply_keystream(*key, nonce, plain);
    std::string authenticated(nonce.begin(), nonce.end());
    authenticated.append(ciphertext.begin(), ciphertext.end());
    // The tag is taken over nonce then ciphertext as one byte string, keyed with the raw key
    // bytes.
    const Digest tag = hmac_sha256(std::string(key->begin(), key->end()), authenticated);
    return "enc:v1:" + base64_encode(nonce) + ":" + base64_encode(ciphertext) + ":" + base64_encode(tag);
  }

  testing::TempDataHome home_;
};

TEST_F(FieldEncryptionTest, RoundTripsAnyTextWithAFreshNonce) {
  // The texts cover empty input, one to three bytes for each base64 padding case, multi-byte
  // UTF-8, colons, a text that looks like an encrypted value, an inner NUL and 64 KiB.
  const std::string texts[] = {"",
                               "a",
                               "ab",
                               "abc",
                               "hello, world",
                               "h\xC3\xA9llo \xE2\x9C\x93 \xF0\x9F\x9A\x80",
                               "a:b:c:d:e",
                               "enc:v1:not:really:encrypted",
                               std::string("nul\0inside", 11),
                               std::string(65536, 'x')};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 40));
    const std::string stored = encrypt(text);
    // The fixed parts make 69: 7 for "enc:v1:", 16 for the 12-byte nonce, two colons, and 44 for
    // the 32-byte tag. The ciphertext is as long as the text, so base64 adds (n + 2) / 3 * 4. For
    // example, "abc" gives 69 + 4 = 73.
    EXPECT_EQ(stored.size(), 69 + (text.size() + 2) / 3 * 4);
    const auto parts = split_colons(stored);
    ASSERT_EQ(parts.size(), 5u);
    EXPECT_EQ(parts[0] + ":" + parts[1], "enc:v1");
    EXPECT_EQ(parts[2].size(), 16u);
    EXPECT_EQ(parts[4].size(), 44u);
    // The 32 tag bytes leave two in the last base64 group, so the tag ends in a single '='.
    EXPECT_EQ(parts[4].back(), '=');
    auto plain = decrypt_text(stored);
    ASSERT_TRUE(plain) << plain.error();
    EXPECT_EQ(*plain, text);

    // A fresh nonce each time makes two encryptions of the same text differ.
    const std::string again = encrypt(text);
    EXPECT_NE(again, stored);
    EXPECT_EQ(decrypt_text(again).value_or("<failed>"), text);
  }
  // The empty text: prefix, nonce, an empty ciphertext, tag.
  const std::string empty = encrypt("");
  EXPECT_EQ(empty.size(), 69u);
  // Position 23 follows the 7-character prefix and the 16-character nonce, so an empty ciphertext
  // leaves two colons side by side.
  EXPECT_EQ(empty.substr(23, 2), "::");
}

TEST_F(FieldEncryptionTest, TextsWithoutThePrefixPassThroughWithoutTouchingTheKey) {
  // The prefix check is exact and case-sensitive, and it must start at the first character.
  const std::string texts[] = {"", "enc:v", "ENC:v1:a:b:c", "enc:V1:a:b:c", "Enc:v1", "plain text", " enc:v1:a:b:c"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    auto plain = decrypt_text(text);
    ASSERT_TRUE(plain) << plain.error();
    EXPECT_EQ(*plain, text);
  }
  // No key folder exists afterwards, so plain texts neither load nor create the key.
  EXPECT_FALSE(fs::exists(key_dir()));
}

TEST_F(FieldEncryptionTest, RefusesMalformedOrTamperedValuesInCheckOrder) {
  const std::string good = encrypt("secret value");
  const auto p = split_colons(good);
  const auto join = [](const std::string& nonce, const std::string& ct, const std::string& tag) {
    return "enc:v1:" + nonce + ":" + ct + ":" + tag;
  };
  auto flip = [](std::string s, std::size_t i) {
    // Swaps one character for another valid base64 symbol, so decoding still succeeds and only the
    // tag can catch the change.
    s[i] = s[i] == 'A' ? 'B' : 'A';
    return s;
  };
  const std::string integrity = "Encrypted payload integrity verification failed";
  const std::string format = "Encrypted payload format is invalid";
  // 31 bytes decode fine but can never match a 32-byte tag.
  const Bytes tag31(31, 7);
  struct Case {
    std::string stored;
    std::string error;
  };
  // Checks run in this order: exactly five colon-separated parts, then the base64 of nonce,
  // ciphertext and tag in turn, then a 12-byte nonce, then the tag. A tag of the wrong length, a
  // tag cut to 40 characters (30 bytes), any changed byte, or an empty ciphertext all give the
  // integrity error, not a format error. Symbol 33 is '!' and symbol 61 is '='.
  const Case cases[] = {
      {"enc:v1", format},
      {"enc:v1:a:b:c:d", format},
      {good + ":", format},
      {"enc:v1x:" + p[2] + ":" + p[3] + ":" + p[4], ""},  // only the six-byte prefix is looked at
      {join("!!!!", "!!!!", "!!!!"), "Failed to decode encryption nonce: Invalid symbol 33, offset 0."},
      {join(p[2] + "=", p[3], p[4]), "Failed to decode encryption nonce: Invalid symbol 61, offset 16."},
      {join("", p[3], p[4]), format},
      {join(p[2] + "AAAA", p[3], p[4]), format},
      {join(p[2].substr(0, 12), p[3], p[4]), format},
      {join(p[2], "A", "!!!!"), "Failed to decode encrypted payload: Invalid input length: 1"},
      {join(p[2], p[3], "YQ"), "Failed to decode encryption tag: Invalid padding"},
      // A nonce of the wrong length is refused only once all three parts decode.
      {join("AAAA", "A", p[4]), "Failed to decode encrypted payload: Invalid input length: 1"},
      {join("", p[3], "YQ"), "Failed to decode encryption tag: Invalid padding"},
      {join(p[2], p[3], base64_encode(tag31)), integrity},
      {join(p[2], p[3], p[4].substr(0, 40)), integrity},
      {join(p[2], flip(p[3], 0), p[4]), integrity},
      {join(p[2], p[3], flip(p[4], 5)), integrity},
      {join(flip(p[2], 3), p[3], p[4]), integrity},
      {join(p[2], "", p[4]), integrity},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    auto plain = decrypt_text(c.stored);
    if (c.error.empty()) {
      ASSERT_TRUE(plain) << plain.error();
      EXPECT_EQ(*plain, "secret value");
    } else {
      ASSERT_FALSE(plain) << *plain;
      EXPECT_EQ(plain.error(), c.error);
    }
  }
}

TEST_F(FieldEncryptionTest, MovingBytesBetweenNonceAndCiphertextIsRefused) {
  // The tag covers nonce and ciphertext as one byte string: shifting the
  // boundary keeps it valid, so only the nonce length can catch it.
  const std::string good = encrypt("abcdefghijkl");
  const auto p = split_colons(good);
  const Bytes nonce = base64_decode(p[2]).value();
  Bytes ct = base64_decode(p[3]).value();
  Bytes longer_nonce = nonce;
  // Three ciphertext bytes move to the end of the nonce, making the nonce 15 bytes while nonce
  // plus ciphertext stays the same byte string.
  longer_nonce.insert(longer_nonce.end(), ct.begin(), ct.begin() + 3);
  const Bytes shorter_ct(ct.begin() + 3, ct.end());
  auto r = decrypt_text("enc:v1:" + base64_encode(longer_nonce) + ":" + base64_encode(shorter_ct) + ":" + p[4]);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Encrypted payload format is invalid");
}

TEST_F(FieldEncryptionTest, DecryptedBytesMustBeUtf8) {
  // Any 12-byte nonce will do, since forge builds a valid tag for it.
  const Bytes nonce(12, 1);
  struct Case {
    std::string plain;
    const char* error;
  };
  // Byte 0xFF can never start a UTF-8 sequence, and E2 82 opens a three-byte sequence that ends
  // too soon.
  const Case cases[] = {
      {"abc\xFF", "Failed to decode decrypted payload: invalid utf-8 sequence of 1 bytes from index 3"},
      {"ok\xE2\x82", "Failed to decode decrypted payload: incomplete utf-8 byte sequence from index 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    auto r = decrypt_text(forge(nonce, Bytes(c.plain.begin(), c.plain.end())));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.error);
  }
}

TEST_F(FieldEncryptionTest, CreatesThePrivateKeyFileOnceAndKeepsIt) {
  auto key = load_or_create_storage_key();
  ASSERT_TRUE(key) << key.error();
  // The folder is 0700 and the file 0600. The file holds exactly the 44 base64 characters of the
  // 32-byte key, and nothing else is left in the folder.
  EXPECT_EQ(file_mode(key_dir()), 0700u);
  EXPECT_EQ(file_mode(key_path()), 0600u);
  const std::string text = read_whole_file(key_path());
  EXPECT_EQ(text.size(), 44u);
  EXPECT_EQ(text, base64_encode(*key));
  EXPECT_EQ(std::distance(fs::directory_iterator(key_dir()), fs::directory_iterator()), 1);

  // A second call reads the same key back and leaves the file as it was.
  auto again = load_or_create_storage_key();
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *key);
  EXPECT_EQ(read_whole_file(key_path()), text);
}

TEST_F(FieldEncryptionTest, ClearsAwayTheKeyOfAnInterruptedCreation) {
  fs::create_directories(key_dir());
  // The leftover, named like a temporary key file, must be gone afterwards, and storage.key must
  // hold the key returned.
  const fs::path leftover = key_dir() / ".storage.key.Zq81Pt";
  write_whole_file(leftover, base64_encode(StorageKey{}));
  auto key = load_or_create_storage_key();
  ASSERT_TRUE(key) << key.error();
  EXPECT_FALSE(fs::exists(leftover));
  EXPECT_EQ(read_whole_file(key_path()), base64_encode(*key));
}

TEST_F(FieldEncryptionTest, NewDataFoldersAreOwnerOnly) {
  // Every folder created on the way to the key folder gets mode 0700, not just the last one.
  testing::ScopedEnv xdg("XDG_DATA_HOME", (home_.path() / "new" / "share").string());
  ASSERT_TRUE(load_or_create_storage_key());
  for (const fs::path& p :
       {home_.path() / "new", home_.path() / "new" / "share", home_.path() / "new" / "share" / "quorvel-desktop"}) {
    EXPECT_EQ(file_mode(p), 0700u) << p;
  }
}

TEST_F(FieldEncryptionTest, ConcurrentFirstUsesAgreeOnOneKey) {
  // Eight threads create the key at once. All must get the same key, a single storage.key must
  // hold it, and no temporary file may be left behind.
  constexpr int kThreads = 8;
  std::vector<std::expected<StorageKey, std::string>> keys(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) threads.emplace_back([&, i] { keys[i] = load_or_create_storage_key(); });
  for (auto& t : threads) t.join();
  for (const auto& key : keys) {
    ASSERT_TRUE(key) << key.error();
    EXPECT_EQ(*key, *keys[0]);
  }
  EXPECT_EQ(read_whole_file(key_path()), base64_encode(*keys[0]));
  EXPECT_EQ(std::distance(fs::directory_iterator(key_dir()), fs::directory_iterator()), 1);
}

TEST_F(FieldEncryptionTest, ReadsTheStoredKeyOrNamesWhatIsWrongWithIt) {
  const Bytes key32(32, 0x42);
  const Bytes key31(31, 0x42);
  struct Case {
    std::string content;
    const char* error;  // nullptr: reads key32
  };
  // Whitespace around the key is trimmed, and the decoded key must be exactly 32 bytes, so 31
  // bytes, 33 bytes and the empty text all fail. Symbol 32 is the space at offset 3. Dropping the
  // last of the 44 characters breaks the padding, and the file must be valid UTF-8.
  const Case cases[] = {
      {base64_encode(key32), nullptr},
      {base64_encode(key32) + "\n", nullptr},
      {" \t" + base64_encode(key32) + "\r\n", nullptr},
      {base64_encode(key31), "Stored encryption key has an invalid length"},
      {base64_encode(Bytes(33, 1)), "Stored encryption key has an invalid length"},
      {"", "Stored encryption key has an invalid length"},
      {"not base64!", "Failed to decode encryption key: Invalid symbol 32, offset 3."},
      {base64_encode(key32).substr(0, 43), "Failed to decode encryption key: Invalid padding"},
      {"\xFF\xFE", "Failed to read encryption key: invalid utf-8 sequence of 1 bytes from index 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    write_whole_file(key_path(), c.content);
    auto key = load_or_create_storage_key();
    if (c.error == nullptr) {
      ASSERT_TRUE(key) << key.error();
      EXPECT_TRUE(std::equal(key->begin(), key->end(), key32.begin(), key32.end()));
    } else {
      ASSERT_FALSE(key);
      EXPECT_EQ(key.error(), c.error);
      // Both operations pass the key's message on unchanged; the file stays.
      EXPECT_EQ(error_of(encrypt_text("x")), c.error);
      // The 16 'A's decode to a 12-byte nonce and the ciphertext is empty, so the value is
      // well-formed and the key's error is what stops it.
      EXPECT_EQ(error_of(decrypt_text("enc:v1:AAAAAAAAAAAAAAAA::" + base64_encode(key32))), c.error);
      EXPECT_EQ(read_whole_file(key_path()), c.content);
    }
  }
}

TEST_F(FieldEncryptionTest, ReportsAnUnusableDataFolder) {
  {
    // With neither XDG_DATA_HOME nor HOME set, there is no data directory to put the key in.
    testing::ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
    testing::ScopedEnv no_home("HOME", std::nullopt);
    EXPECT_EQ(error_of(load_or_create_storage_key()), "Could not resolve local data directory");
    EXPECT_EQ(error_of(encrypt_text("x")), "Could not resolve local data directory");
  }
  write_whole_file(home_.path() / "file", "x");
  {
    // XDG_DATA_HOME naming a regular file makes folder creation fail.
    testing::ScopedEnv xdg("XDG_DATA_HOME", (home_.path() / "file").string());
    EXPECT_EQ(error_of(load_or_create_storage_key()), "Failed to create key directory: Not a directory");
  }
  // Once the scopes end, the test's own data home applies again. A folder in the key file's place
  // cannot be read as a key.
  fs::create_directories(key_path());
  EXPECT_EQ(error_of(load_or_create_storage_key()),
            "Failed to read encryption key: " + key_path().string() + ": Is a directory");
}

TEST_F(FieldEncryptionTest, RefusesAKeyFileThatIsNotARegularFileOrNeverEnds) {
  using testing::SpecialFile;
  // Both a FIFO and an endless device are refused as not a regular file, through encrypt_text as
  // well.
  for (SpecialFile kind : {SpecialFile::kFifo, SpecialFile::kDevZero}) {
    SCOPED_TRACE(testing::special_file_name(kind));
    testing::make_special_file(key_path(), kind);
    const std::string want = "Failed to read encryption key: " + key_path().string() + ": not a regular file";
    EXPECT_EQ(error_of(testing::without_waiting_on(key_path(), [] { return load_or_create_storage_key(); })), want);
    EXPECT_EQ(error_of(testing::without_waiting_on(key_path(), [] { return encrypt_text("x"); })), want);
    fs::remove(key_path());
  }
  // A key is 44 characters; a file of megabytes is no key.
  write_whole_file(key_path(), std::string(1 << 20, ' '));
  EXPECT_EQ(error_of(load_or_create_storage_key()),
            "Failed to read encryption key: " + key_path().string() + ": larger than 4096 bytes");
}

TEST_F(FieldEncryptionTest, ReportsAKeyFolderItCannotWriteTo) {
  // Folder mode 0500 blocks writing for a normal user but not for root, so the test is skipped
  // under root.
  if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
  fs::create_directories(key_dir());
  // The folder can be read and entered but not written, so a new key cannot be saved in it.
  fs::permissions(key_dir(), fs::perms(0500));
  EXPECT_EQ(error_of(load_or_create_storage_key()), "Failed to persist encryption key: Permission denied");
}

TEST_F(FieldEncryptionTest, ANewKeyMakesOldValuesFailIntegrityButNotPlainOnes) {
  const std::string old_value = encrypt("before");
  // Removing the key file makes the next decryption create a new key, and the old tag no longer
  // matches under it.
  ASSERT_TRUE(fs::remove(key_path()));
  auto r = decrypt_text(old_value);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Encrypted payload integrity verification failed");
  EXPECT_TRUE(fs::exists(key_path()));
  EXPECT_EQ(decrypt_text("plain").value_or(""), "plain");
  EXPECT_EQ(decrypt_text(encrypt("after")).value_or(""), "after");
}

TEST_F(FieldEncryptionTest, AKeyCacheLoadsTheKeyOnceAndOnlyWhenNeeded) {
  KeyCache keys;
  // A plain text never asks for the key.
  EXPECT_EQ(decrypt_text(keys, "plain").value_or(""), "plain");
  EXPECT_FALSE(fs::exists(key_path()));

  auto first = encrypt_text(keys, "one");
  ASSERT_TRUE(first) << first.error();
  const std::string original = read_whole_file(key_path());
  // Replace the key on disk: the cache keeps using the key it loaded.
  write_whole_file(key_path(), base64_encode(Bytes(32, 9)));
  auto second = encrypt_text(keys, "two");
  ASSERT_TRUE(second);
  // The cached key still decrypts both values, including the one encrypted after the file changed.
  EXPECT_EQ(decrypt_text(keys, *first).value_or(""), "one");
  EXPECT_EQ(decrypt_text(keys, *second).value_or(""), "two");
  // Without a cache the file is read afresh, and the values fail.
  EXPECT_EQ(error_of(decrypt_text(*second)), "Encrypted payload integrity verification failed");

  // The same with a key given directly.
  write_whole_file(key_path(), original);
  auto key = load_or_create_storage_key();
  ASSERT_TRUE(key);
  // encrypt_text_with uses the key it is given, here the same as the one on disk again, so a plain
  // decrypt_text reads the value back.
  auto third = encrypt_text_with(*key, "three");
  ASSERT_TRUE(third);
  EXPECT_EQ(decrypt_text(*third).value_or(""), "three");
}

TEST_F(FieldEncryptionTest, AFailedLoadIsNotCached) {
  KeyCache keys;
  // Three characters cannot be valid base64 padding.
  write_whole_file(key_path(), "bad");
  EXPECT_EQ(error_of(encrypt_text(keys, "x")), "Failed to decode encryption key: Invalid padding");
  ASSERT_TRUE(fs::remove(key_path()));
  // The failed load left nothing in the cache, so this call tries again and creates a fresh key.
  auto stored = encrypt_text(keys, "x");
  ASSERT_TRUE(stored) << stored.error();
  EXPECT_EQ(decrypt_text(*stored).value_or(""), "x");
}

TEST(ApplyKeystreamTest, XorsCounterModeSha256BlocksAndUndoesItself) {
  const std::string key(32, 'K');
  const std::string nonce = "0123456789ab";
  // Empty data gives an empty result.
  EXPECT_TRUE(apply_keystream(as_bytes(key), as_bytes(nonce), {}).empty());

  // Over zero bytes the output is the keystream itself: SHA-256 of key,
  // nonce and the block number as eight big-endian bytes.
  const Bytes zeros(70, 0);
  const Bytes stream = apply_keystream(as_bytes(key), as_bytes(nonce), zeros);
  ASSERT_EQ(stream.size(), zeros.size());
  std::string expected;
  // 70 bytes take three 32-byte blocks, and only 6 bytes of the last one are used. k stays below
  // 256 and fits the counter's last byte, so seven zero bytes come before it.
  for (char k = 0; k < 3; ++k) {
    const Digest block = sha256(key + nonce + std::string(7, '\0') + std::string(1, k));
    expected.append(block.begin(), block.end());
  }
  EXPECT_EQ(hex(stream), hex(as_bytes(expected.substr(0, 70))));

  Bytes data;
  // i * 31 wraps to a byte.
  for (int i = 0; i < 1000; ++i) data.push_back(static_cast<std::uint8_t>(i * 31));
  const Bytes once = apply_keystream(as_bytes(key), as_bytes(nonce), data);
  EXPECT_NE(once, data);
  // Applying the same stream a second time restores the data.
  EXPECT_EQ(apply_keystream(as_bytes(key), as_bytes(nonce), once), data);
}

// The keystream against its definition, block by block through the plain
// digest, on random keys, nonces and data of every length around the block
// and digest boundaries (a key and nonce over 55 bytes take two digest blocks).
TEST(ApplyKeystreamTest, MatchesTheDigestOfKeyNonceAndCounterOnRandomInputs) {
  // A fixed seed keeps the rounds the same from run to run.
  std::mt19937_64 draw(29);
  auto random_text = [&](std::size_t size) {
    std::string out(size, '\0');
    for (char& c : out) c = static_cast<char>(draw());
    return out;
  };
  for (int round = 0; round < 300; ++round) {
    // Every third round uses a 32-byte key and a 12-byte nonce. The other rounds use random
    // lengths up to 79 and 39 bytes, which cross a digest block.
    const std::string key = random_text(round % 3 == 0 ? 32 : draw() % 80);
    const std::string nonce = random_text(round % 3 == 0 ? 12 : draw() % 40);
    // The first 200 rounds cover each data length from 0 to 199, and later rounds use random
    // lengths up to 4999.
    const std::string data = random_text(round < 200 ? static_cast<std::size_t>(round) : draw() % 5000);
    std::string expected = data;
    for (std::size_t offset = 0, k = 0; offset < data.size(); offset += 32, ++k) {
      std::string counter(8, '\0');
      // Writes k as eight big-endian bytes, most significant first.
      for (std::size_t b = 0; b < 8; ++b) counter[b] = static_cast<char>(k >> (56 - 8 * b));
      const Digest block = sha256(key + nonce + counter);
      // The last block is used only for the bytes that remain.
      for (std::size_t i = 0; i < 32 && offset + i < data.size(); ++i)
        expected[offset + i] ^= static_cast<char>(block[i]);
    }
    const Bytes got = apply_keystream(as_bytes(key), as_bytes(nonce), as_bytes(data));
    ASSERT_EQ(hex(got), hex(as_bytes(expected))) << "round " << round;
  }
}

}  // namespace
}  // namespace quorvel
