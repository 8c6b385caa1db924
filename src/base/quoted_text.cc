/*
 * Makes outside text fit for quoting in a message. quoted_text walks the text one sequence at a
 * time through sequence_at. It replaces ill-formed parts with U+FFFD and line breaks with one
 * blank, and stops with an ellipsis once the next piece would pass the byte limit. utf8_prefix
 * only cuts the text and rewrites nothing.
 */
#include "base/quoted_text.h"

#include <algorithm>

namespace quorvel {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

// Length of the well-formed sequence at `p`, or 0 with `ill` set to the
// length of the maximal ill-formed subpart there.
std::size_t sequence_at(std::string_view s, std::size_t p, std::size_t& ill) {
  // Past the end a byte reads as 0x100, outside every allowed range, so a cut-off sequence counts
  // as ill-formed.
  auto byte = [&](std::size_t i) -> unsigned { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0x100; };
  const unsigned b0 = byte(p);
  ill = 1;
  if (b0 < 0x80) return 1;
  std::size_t need = 0;
  unsigned low = 0x80;
  unsigned high = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    if (b0 == 0xE0) low = 0xA0;
    if (b0 == 0xED) high = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    const unsigned b = byte(p + k);
    if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF)) {
      // The bytes before the failing one form the ill-formed subpart. E2 82 41 fails at k = 2, so
      // E2 82 become one U+FFFD and 41 is read next.
      ill = k;
      return 0;
    }
  }
  return need + 1;
}

bool is_line_break(std::string_view sequence) {
  return sequence == "\n" || sequence == "\r" || sequence == "\v" || sequence == "\f" || sequence == "\xC2\x85" ||
         sequence == "\xE2\x80\xA8" || sequence == "\xE2\x80\xA9";
}

}  // namespace

std::string quoted_text(std::string_view text, std::size_t max_bytes) {
  std::string out;
  out.reserve(std::min(text.size(), max_bytes) + kEllipsis.size());
  std::size_t p = 0;
  while (p < text.size()) {
    std::size_t ill = 0;
    const std::size_t n = sequence_at(text, p, ill);
    std::string_view piece = n == 0 ? kReplacement : text.substr(p, n);
    p += n == 0 ? ill : n;
    if (is_line_break(piece)) {
      // CR LF collapses to a single blank.
      if (piece == "\r" && p < text.size() && text[p] == '\n') ++p;
      piece = " ";
    }
    // Pieces are whole characters, so the cut lands on a boundary. The ellipsis comes after it, so
    // the result can reach max_bytes plus three bytes.
    if (out.size() + piece.size() > max_bytes) {
      out += kEllipsis;
      return out;
    }
    out += piece;
  }
  return out;
}

std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  std::size_t end = max_bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace quorvel
