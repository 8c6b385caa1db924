// The provenance claim of an import: who signed the payload and an
// HMAC-SHA256 signature over its compact JSON text, checked against the key
// in QUORVEL_IMPORT_HMAC_KEY. The key is never logged, shown or stored.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"

namespace quorvel {

struct ImportProvenance {
  std::optional<std::string> signer;     // echoed, never verified
  std::optional<std::string> algorithm;  // absent means "hmac-sha256"
  std::optional<std::string> signature;  // standard base64
};

// The record reader conventions, under the name "ImportProvenance"; JSON
// null reads as no provenance.
[[nodiscard]] std::expected<std::optional<ImportProvenance>, std::string> read_import_provenance(const Json& value);

struct ProvenanceCheck {
  // "unverified", "unsupported", "verified" or "invalid".
  std::string_view status;
  std::optional<std::string> signer;
};

// The key for provenance checks, read from the environment anew on every
// call: nullopt when the variable is unset or its value is not UTF-8. A set
// but empty value is an empty key.
[[nodiscard]] std::optional<std::string> configured_import_hmac_key();

// Rates `provenance` for the payload whose compact JSON text is
// `signed_text`:
//   no provenance                                   -> "unverified"
//   algorithm (ASCII-lowered) other than hmac-sha256 -> "unsupported"
//   no signature, or no key                         -> "unverified"
//   signature equal to the HMAC (all 32 bytes)      -> "verified"
//   otherwise                                       -> "invalid"
// Fails only when a key is set and the signature is not strict base64:
// "Invalid provenance signature encoding: {decoder message}".
[[nodiscard]] std::expected<ProvenanceCheck, std::string> check_provenance(
    const std::optional<ImportProvenance>& provenance, std::string_view signed_text,
    const std::optional<std::string>& hmac_key);

}  // namespace quorvel
