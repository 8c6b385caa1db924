/*
 * Changes the case of text: pure ASCII input is mapped byte by byte, and anything else goes
 * through ICU's UTF-8 case mapping. ascii_lower and equals_ignoring_ascii_case only ever alter A-Z
 * and copy or compare every other byte as it is.
 */
#include "base/text_case.h"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>

#include <algorithm>
#include <cstdint>

namespace quorvel {
namespace {

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The ASCII shortcut gives the same result ICU would for such text, so ICU only runs on input with
// a byte of 0x80 or above.
std::string map_case(std::string_view utf8, bool upper) {
  std::string out;
  if (is_ascii(utf8)) {  // the common case, without ICU
    if (!upper) return ascii_lower(utf8);
    out.assign(utf8);
    for (char& c : out) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
  }
  // Only a hint: the full mappings can change the byte count, and the sink appends whatever ICU
  // writes.
  out.reserve(utf8.size());
  icu::StringByteSink<std::string> sink(&out);
  UErrorCode status = U_ZERO_ERROR;
  icu::StringPiece piece(utf8.data(), static_cast<std::int32_t>(utf8.size()));
  // "" is the root locale: no language-specific mappings.
  if (upper) {
    icu::CaseMap::utf8ToUpper("", 0, piece, sink, nullptr, status);
  } else {
    icu::CaseMap::utf8ToLower("", 0, piece, sink, nullptr, status);
  }
  // On any ICU failure the input is returned unchanged, never a partly mapped output.
  if (U_FAILURE(status)) return std::string(utf8);
  return out;
}

}  // namespace

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  // Texts of different lengths are unequal at once; bytes outside A-Z must match exactly, so "É"
  // never equals "é".
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string unicode_upper(std::string_view utf8) { return map_case(utf8, true); }

std::string unicode_lower(std::string_view utf8) { return map_case(utf8, false); }

}  // namespace quorvel
