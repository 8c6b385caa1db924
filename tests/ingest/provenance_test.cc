/*
 * Exercises the import provenance helpers: read_import_provenance parses a provenance record from
 * JSON, check_provenance rates its signature claim against the fixed signed text and an optional
 * HMAC key, and configured_import_hmac_key reads that key from the environment. Each rating case
 * first parses its record and then passes it to check_provenance, so a parse failure stops the
 * case before any rating. A rating reports one of unverified, verified, invalid or unsupported,
 * and carries the signer through as given. A base64 signature that can't be decoded is an error
 * only when a key is supplied.
 */
#include "ingest/provenance.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "adapters/adapter_fixtures.h"

namespace quorvel {
namespace {

using testing::json;

// The compact text of {"b":1,"a":[true,null]} and its HMAC-SHA256 under "k".
constexpr std::string_view kSignedText = R"({"a":[true,null],"b":1})";
// The rows below that expect verified depend on this signature matching kSignedText under "k";
// changing either constant means computing a new signature.
constexpr const char* kSignature = "KslHQEQHA1Sa68LLHHoXZAbCdfVW65f8RNARkBmF59I=";

TEST(CheckProvenanceTest, RatesTheClaim) {
  struct Case {
    const char* provenance;  // JSON, null for none
    std::optional<std::string> key;
    const char* status;
    std::optional<std::string> signer;
  };
  const std::string good = std::string(R"({"signer":"ci","signature":")") + kSignature + R"("})";
  const std::string upper = std::string(R"({"algorithm":"HMAC-SHA256","signature":")") + kSignature + R"("})";
  const std::string blank = std::string(R"({"algorithm":" hmac-sha256","signature":")") + kSignature + R"("})";
  // Traced rules: with no key, or with no signature, the status is unverified. A wrong key or an
  // empty key gives invalid. The algorithm name is matched without regard to case, since
  // "HMAC-SHA256" verifies, but it isn't trimmed, since " hmac-sha256" is unsupported. An empty or
  // unknown algorithm is unsupported without the signature being decoded, so "!!!!" raises no
  // error there. Without a key, "!!!!" stays unverified.
  const Case cases[] = {
      {"null", "k", "unverified", std::nullopt},
      {R"({"signer":"ci"})", "k", "unverified", "ci"},
      {good.c_str(), "k", "verified", "ci"},
      {good.c_str(), std::nullopt, "unverified", "ci"},
      {good.c_str(), "other", "invalid", "ci"},
      {good.c_str(), "", "invalid", "ci"},
      {upper.c_str(), "k", "verified", std::nullopt},
      {blank.c_str(), "k", "unsupported", std::nullopt},
      {R"({"algorithm":"","signature":"!!!!"})", "k", "unsupported", std::nullopt},
      {R"({"algorithm":"ed25519","signer":"ci"})", std::nullopt, "unsupported", "ci"},
      {R"({"signature":"!!!!"})", std::nullopt, "unverified", std::nullopt},
      {R"({"signature":"eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eA=="})", "k", "invalid", std::nullopt},
      {R"({"signature":""})", "k", "invalid", std::nullopt},
  };
  for (const Case& c : cases) {
    // "(unset)" marks a key of nullopt, so a failing row shows whether it had no key or the empty
    // key "".
    SCOPED_TRACE(std::string(c.provenance) + " key " + c.key.value_or("(unset)"));
    auto provenance = read_import_provenance(json(c.provenance));
    ASSERT_TRUE(provenance) << provenance.error();
    // None of these rows should reach a decode error, so a failed expected here is a failure of
    // the case itself.
    auto check = check_provenance(*provenance, kSignedText, c.key);
    ASSERT_TRUE(check) << check.error();
    EXPECT_EQ(check->status, c.status);
    EXPECT_EQ(check->signer, c.signer);
  }
}

TEST(CheckProvenanceTest, BadBase64FailsOnlyWithAKey) {
  struct Case {
    const char* signature;
    const char* message;  // nullptr: decodes (to a wrong signature)
  };
  // Each message is a fixed prefix followed by the decoder's own text. The last row is kSignature
  // without its padding, which is refused, so the padded form is required.
  const Case cases[] = {
      {"!!!!", "Invalid provenance signature encoding: Invalid symbol 33, offset 0."},
      {"abcde", "Invalid provenance signature encoding: Invalid input length: 5"},
      {"abc", "Invalid provenance signature encoding: Invalid padding"},
      {"QR==", "Invalid provenance signature encoding: Invalid last symbol 82, offset 1."},
      {"QQ==", nullptr},
      {"KslHQEQHA1Sa68LLHHoXZAbCdfVW65f8RNARkBmF59I", "Invalid provenance signature encoding: Invalid padding"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signature);
    // With no algorithm, the default path is taken: in the first test a record without an
    // algorithm verifies under "k".
    ImportProvenance provenance{.signer = std::nullopt, .algorithm = std::nullopt, .signature = c.signature};
    auto check = check_provenance(provenance, kSignedText, "k");
    if (c.message == nullptr) {
      ASSERT_TRUE(check) << check.error();
      EXPECT_EQ(check->status, "invalid");
    } else {
      ASSERT_FALSE(check);
      EXPECT_EQ(check.error(), c.message);
    }
    // Without a key the same undecodable signatures are never decoded, so the call succeeds for
    // every row.
    EXPECT_TRUE(check_provenance(provenance, kSignedText, std::nullopt));
  }
}

// Both record forms are accepted. An object ignores unknown members and may hold null fields. An
// array is taken by position, and both the empty array and the four-element array are refused with
// the shown messages.
TEST(ReadImportProvenanceTest, FollowsTheRecordConventions) {
  struct Case {
    const char* value;
    const char* error;  // nullptr when it reads
  };
  const Case cases[] = {
      {R"({"signer":"a","algorithm":null,"extra":1})", nullptr},
      {R"(["a",null,"c"])", nullptr},
      {R"("x")", "invalid type: string \"x\", expected struct ImportProvenance"},
      {"[]", "invalid length 0, expected struct ImportProvenance with 3 elements"},
      {R"([null,null,null,null])", "invalid length 4, expected fewer elements in array"},
      {R"({"signature":5})", "invalid type: integer `5`, expected a string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    auto provenance = read_import_provenance(json(c.value));
    if (c.error == nullptr) {
      ASSERT_TRUE(provenance) << provenance.error();
      // The outer expected reports parse success, and the inner optional must hold a record for
      // each of these non-null inputs.
      EXPECT_TRUE(provenance->has_value());
    } else {
      ASSERT_FALSE(provenance);
      EXPECT_EQ(provenance.error(), c.error);
    }
  }
}

// Changes the process environment and leaves the variable unset at the end. An empty value is a
// configured empty key, distinct from unset. Valid multibyte UTF-8 is returned as is, while a
// value with a byte that isn't valid UTF-8 ("k\xff") is treated as no key.
TEST(ConfiguredImportHmacKeyTest, ReadsTheVariableOnEveryCall) {
  ::unsetenv("QUORVEL_IMPORT_HMAC_KEY");
  EXPECT_EQ(configured_import_hmac_key(), std::nullopt);
  ::setenv("QUORVEL_IMPORT_HMAC_KEY", "", 1);
  EXPECT_EQ(configured_import_hmac_key(), "");
  ::setenv("QUORVEL_IMPORT_HMAC_KEY", "k\xc3\xa9", 1);
  EXPECT_EQ(configured_import_hmac_key(), "k\xc3\xa9");
  ::setenv("QUORVEL_IMPORT_HMAC_KEY", "k\xff", 1);
  EXPECT_EQ(configured_import_hmac_key(), std::nullopt);
  ::unsetenv("QUORVEL_IMPORT_HMAC_KEY");
}

}  // namespace
}  // namespace quorvel
