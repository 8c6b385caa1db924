/*
 * Builds, checks, writes and reads package signatures. check_statement validates a statement,
 * statement_message renders it into the signed bytes, and sign_statement signs them.
 * write_package_signature puts key id and signature lines ahead of the same statement lines and
 * base64-encodes the whole text. read_package_signature walks those lines in fixed order with
 * take_line, decodes each field and reruns check_statement, and verify_package_signature rebuilds
 * the statement bytes to check them against the public key.
 */
#include "updates/package_signature.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "base/base64.h"
#include "base/digest.h"
#include "base/quoted_text.h"
#include "updates/release_version.h"

namespace quorvel {
namespace {

constexpr std::string_view kStatementHeader = "quorvel update package";
constexpr std::string_view kSignatureHeader = "quorvel update signature";
// Compared case-sensitively in check_statement, so "Linux" is refused.
constexpr std::string_view kPlatforms[] = {"windows", "macos", "linux"};

// The lines of a signature text after its header, in order.
enum class Line { kKeyId, kSignature, kVersion, kPlatform, kSize, kSha256 };
// Indexed by the Line enumerators, so this table and the enum must keep the same order.
constexpr std::string_view kLabels[] = {"key id", "signature", "version", "platform", "size", "sha256"};

std::string_view label(Line line) { return kLabels[static_cast<int>(line)]; }

bool is_lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// Takes only upper-case letters, matching the key id format, so a key id written in lower case
// does not read.
std::optional<std::uint8_t> hex_value(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  return std::nullopt;
}

// Each byte comes from two digits, high one first, so "1F" gives 0x1F. The text must be exactly
// twice the id's byte count.
std::optional<UpdateKeyId> read_key_id(std::string_view text) {
  UpdateKeyId id{};
  if (text.size() != id.size() * 2) return std::nullopt;
  for (std::size_t i = 0; i < id.size(); ++i) {
    auto hi = hex_value(text[2 * i]);
    auto lo = hex_value(text[2 * i + 1]);
    if (!hi || !lo) return std::nullopt;
    id[i] = static_cast<std::uint8_t>(*hi << 4 | *lo);
  }
  return id;
}

// Refuses empty text and leading zeros such as "007". The errc and end checks then refuse
// non-digits and values beyond 64 bits, so only the form std::to_string writes reads back.
std::optional<std::uint64_t> read_size(std::string_view text) {
  std::uint64_t value = 0;
  if (text.empty() || (text.size() > 1 && text.front() == '0')) return std::nullopt;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

void append_line(std::string& out, Line line, std::string_view value) {
  out += label(line);
  out += ": ";
  out += value;
  out.push_back('\n');
}

void append_statement_lines(std::string& out, const PackageStatement& s) {
  append_line(out, Line::kVersion, s.version);
  append_line(out, Line::kPlatform, s.platform);
  append_line(out, Line::kSize, std::to_string(s.size));
  append_line(out, Line::kSha256, s.sha256);
}

// Takes the next line of `rest`, which must read "<label>: <value>".
std::expected<std::string_view, std::string> take_line(std::string_view& rest, Line line) {
  // A line with no newline after it counts as missing, so the final sha256 line must also end in
  // "\n". On success, rest moves past that newline.
  const std::size_t end = rest.find('\n');
  const std::string prefix = std::string(label(line)) + ": ";
  if (end == std::string_view::npos || !rest.starts_with(prefix)) {
    return std::unexpected("the package signature is malformed: expected the line `" + std::string(label(line)) + "`");
  }
  std::string_view value = rest.substr(prefix.size(), end - prefix.size());
  rest.remove_prefix(end + 1);
  return value;
}

std::string malformed(Line line) {
  return "the package signature is malformed: its " + std::string(label(line)) + " is not valid";
}

}  // namespace

std::expected<void, std::string> check_statement(const PackageStatement& statement) {
  if (auto version = parse_release_version(statement.version); !version) {
    return std::unexpected("the signed version " + version.error());
  }
  if (std::ranges::find(kPlatforms, statement.platform) == std::end(kPlatforms)) {
    return std::unexpected("the signed platform `" + quoted_text(statement.platform) +
                           "` is not windows, macos or linux");
  }
  // Upper-case digits are refused rather than folded because the digest text enters the signed
  // bytes exactly as written.
  if (statement.sha256.size() != 64 || !std::ranges::all_of(statement.sha256, is_lower_hex)) {
    return std::unexpected(std::string("the signed SHA-256 is not 64 lower-case hexadecimal digits"));
  }
  return {};
}

// Rebuilt from the fields both when signing and when verifying, so any change to this layout or to
// the labels stops existing signatures from verifying.
std::string statement_message(const PackageStatement& statement) {
  std::string out(kStatementHeader);
  out.push_back('\n');
  append_statement_lines(out, statement);
  return out;
}

// Checking before signing means nothing is signed that read_package_signature would later reject.
std::expected<PackageSignature, std::string> sign_statement(const UpdateSecretKey& key, PackageStatement statement) {
  if (auto valid = check_statement(statement); !valid) return std::unexpected(valid.error());
  auto signature = sign_message(key, statement_message(statement));
  if (!signature) return std::unexpected(signature.error());
  return PackageSignature{key.id, *signature, std::move(statement)};
}

std::string write_package_signature(const PackageSignature& signature) {
  std::string text(kSignatureHeader);
  text.push_back('\n');
  append_line(text, Line::kKeyId, key_id_text(signature.key_id));
  append_line(text, Line::kSignature, base64_encode(signature.signature));
  append_statement_lines(text, signature.statement);
  // The inner text spans several newline-ended lines, and its base64 form is the single value
  // placed in the manifest.
  return base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::expected<PackageSignature, std::string> read_package_signature(std::string_view text) {
  auto decoded = base64_decode(text);
  if (!decoded) return std::unexpected("the package signature is not base64: " + decoded.error());
  const std::string whole(decoded->begin(), decoded->end());
  std::string_view rest = whole;
  // The decoded text must open with exactly the header and a newline; a leading space or a
  // different line ending is refused.
  if (!rest.starts_with(std::string(kSignatureHeader) + "\n")) {
    return std::unexpected(std::string("the package signature is malformed: it does not begin with `") +
                           std::string(kSignatureHeader) + "`");
  }
  rest.remove_prefix(kSignatureHeader.size() + 1);

  PackageSignature out;
  auto key_id = take_line(rest, Line::kKeyId);
  if (!key_id) return std::unexpected(key_id.error());
  auto id = read_key_id(*key_id);
  if (!id) return std::unexpected(malformed(Line::kKeyId));
  out.key_id = *id;

  auto signature = take_line(rest, Line::kSignature);
  if (!signature) return std::unexpected(signature.error());
  auto raw = base64_decode(*signature);
  // The decoded length must equal the fixed signature size before copying, so a short or long
  // signature is reported malformed.
  if (!raw || raw->size() != out.signature.size()) return std::unexpected(malformed(Line::kSignature));
  std::ranges::copy(*raw, out.signature.begin());

  auto version = take_line(rest, Line::kVersion);
  if (!version) return std::unexpected(version.error());
  out.statement.version = *version;
  auto platform = take_line(rest, Line::kPlatform);
  if (!platform) return std::unexpected(platform.error());
  out.statement.platform = *platform;
  auto size = take_line(rest, Line::kSize);
  if (!size) return std::unexpected(size.error());
  auto bytes = read_size(*size);
  if (!bytes) return std::unexpected(malformed(Line::kSize));
  out.statement.size = *bytes;
  auto digest = take_line(rest, Line::kSha256);
  if (!digest) return std::unexpected(digest.error());
  out.statement.sha256 = *digest;

  // Text after the sha256 line is refused, so each signature reads back from one form only.
  if (!rest.empty()) {
    return std::unexpected(std::string("the package signature is malformed: text follows the sha256 line"));
  }
  // Until this point fields were only split by label; version, platform and digest are validated
  // here, and the reason is prefixed as malformed.
  if (auto valid = check_statement(out.statement); !valid) {
    return std::unexpected("the package signature is malformed: " + valid.error());
  }
  return out;
}

std::expected<void, std::string> verify_package_signature(const UpdatePublicKey& key,
                                                          const PackageSignature& signature) {
  // The key id is compared first, so a signature from another key gets a message naming both ids
  // instead of a bare verification failure.
  if (signature.key_id != key.id) {
    return std::unexpected("the package was signed with key " + key_id_text(signature.key_id) +
                           ", but this program trusts only key " + key_id_text(key.id));
  }
  if (!verify_message(key, statement_message(signature.statement), signature.signature)) {
    return std::unexpected(std::string("the package signature does not verify against the update key"));
  }
  return {};
}

}  // namespace quorvel
