/*
 * Reads the optional provenance member of an import request and rates it against an HMAC key taken
 * from the environment. read_import_provenance turns JSON into an ImportProvenance through the
 * shared record reader and the field table below. configured_import_hmac_key fetches the key anew
 * on each call. check_provenance then compares a base64-decoded signature with the HMAC-SHA256 of
 * the signed text. Beyond parsing, only check_provenance can fail, and only once both a signature
 * and a key exist.
 */
#include "ingest/provenance.h"

#include "base/base64.h"
#include "base/digest.h"
#include "base/record_reader.h"
#include "base/text_case.h"
#include "base/utf8.h"
#include "platform/platform.h"

namespace quorvel {
namespace {

constexpr std::string_view kHmacAlgorithm = "hmac-sha256";
constexpr const char* kHmacKeyVariable = "QUORVEL_IMPORT_HMAC_KEY";

using ProvenanceField = RecordField<ImportProvenance>;
// All three members are optional text, and the record reader matches them by these exact names.
constexpr ProvenanceField kProvenanceFields[] = {
    {"signer", false, [](const Json& v, ImportProvenance& p) { return read_opt_text(v, p.signer); }},
    {"algorithm", false, [](const Json& v, ImportProvenance& p) { return read_opt_text(v, p.algorithm); }},
    {"signature", false, [](const Json& v, ImportProvenance& p) { return read_opt_text(v, p.signature); }},
};

}  // namespace

std::expected<std::optional<ImportProvenance>, std::string> read_import_provenance(const Json& value) {
  // Null means no provenance rather than an error, so the record reader never sees it.
  if (value.is_null()) return std::optional<ImportProvenance>();
  auto provenance = read_record<ImportProvenance>(value, "ImportProvenance", kProvenanceFields);
  if (!provenance) return std::unexpected(provenance.error());
  return std::optional<ImportProvenance>(std::move(*provenance));
}

std::optional<std::string> configured_import_hmac_key() {
  std::optional<std::string> key = platform::env(kHmacKeyVariable);
  // A key that is not valid UTF-8 counts as unset, so check_provenance reports "unverified"
  // instead of using it.
  if (key && describe_invalid_utf8(*key)) return std::nullopt;
  return key;
}

std::expected<ProvenanceCheck, std::string> check_provenance(const std::optional<ImportProvenance>& provenance,
                                                             std::string_view signed_text,
                                                             const std::optional<std::string>& hmac_key) {
  if (!provenance) return ProvenanceCheck{"unverified", std::nullopt};
  ProvenanceCheck check{"unverified", provenance->signer};
  // An absent algorithm defaults to hmac-sha256 before lowering, so "HMAC-SHA256" and a missing
  // algorithm both pass. The signer is already copied into check, so an "unsupported" result still
  // echoes it.
  if (ascii_lower(provenance->algorithm.value_or(std::string(kHmacAlgorithm))) != kHmacAlgorithm) {
    check.status = "unsupported";
    return check;
  }
  // This returns "unverified" before any decoding, so a malformed signature fails the import only
  // when a key is configured.
  if (!provenance->signature || !hmac_key) return check;
  auto signature = base64_decode(*provenance->signature);
  if (!signature) return std::unexpected("Invalid provenance signature encoding: " + signature.error());
  const Digest expected = hmac_sha256(*hmac_key, signed_text);
  // The size test runs first, so constant_time_equal only ever sees equal lengths; a 31-byte
  // signature is "invalid" without any byte comparison.
  const bool matches = signature->size() == expected.size() && constant_time_equal(*signature, expected);
  check.status = matches ? "verified" : "invalid";
  return check;
}

}  // namespace quorvel
