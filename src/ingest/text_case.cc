/*
 * Maps UTF-8 text to upper or lower case. Pure ASCII takes a byte loop; anything else goes through
 * ICU's root-locale mapping. Both public functions share map_case.
 */
#include "ingest/text_case.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace quorvel {
namespace {

bool is_ascii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

std::string map_case(std::string_view utf8, bool upper) {
  std::string out;
  // For ASCII input, changing only A–Z and a–z gives the same result as the full Unicode mapping,
  // so both paths agree.
  if (is_ascii(utf8)) {  // the common case, without a round trip through UTF-16
    out.assign(utf8);
    for (char& c : out) {
      if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  }
  // Full mappings can change length, so the result is rebuilt from the UTF-16 text rather than
  // patched in place; for example, "ß" upper-cases to "SS".
  icu::UnicodeString text =
      icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<std::int32_t>(utf8.size())));
  if (upper) {
    // The root locale keeps the result independent of the process locale.
    text.toUpper(icu::Locale::getRoot());
  } else {
    text.toLower(icu::Locale::getRoot());
  }
  text.toUTF8String(out);
  return out;
}

}  // namespace

std::string unicode_upper(std::string_view utf8) { return map_case(utf8, true); }

std::string unicode_lower(std::string_view utf8) { return map_case(utf8, false); }

}  // namespace quorvel
