/*
 * Decides, in one left-to-right pass that allows no white space anywhere, whether a JSON text is
 * exactly the bytes the writer would give for its value. value() looks at the next byte and hands
 * off to the object, array, string, literal or number check. Each check advances the shared
 * position pos_ and returns false at the first byte that breaks the form. Keys must rise strictly
 * in byte order, strings may use only the writer's escapes, numbers must come back unchanged from
 * a read and rewrite, and nesting is capped at kMaxJsonDepth.
 */
#include "base/json_compact.h"

#include <charconv>
#include <cstdint>
#include <string>
#include <system_error>

#include "base/json.h"
#include "base/json_scan.h"

namespace quorvel {
namespace {

class CompactCheck {
 public:
  explicit CompactCheck(std::string_view text) : text_(text) {}

  // The top value must end exactly at the end of the text, so a trailing space or newline fails.
  bool document() { return value(0) && pos_ == text_.size(); }

 private:
  // `depth` counts the containers entered so far, so a top-level object is checked at depth 1. Any
  // byte not named in the switch goes to number(), which refuses anything that cannot start a
  // number.
  bool value(std::size_t depth) {
    if (pos_ >= text_.size()) return false;
    switch (text_[pos_]) {
      case '{': return object(depth + 1);
      case '[': return array(depth + 1);
      case '"': return string();
      case 't': return word("true");
      case 'f': return word("false");
      case 'n': return word("null");
      default: return number();
    }
  }

  bool word(std::string_view w) {
    if (text_.substr(pos_, w.size()) != w) return false;
    pos_ += w.size();
    return true;
  }

  bool object(std::size_t depth) {
    if (depth > kMaxJsonDepth) return false;
    ++pos_;  // '{'
    if (next_is('}')) return true;
    // previous.data() is null only before the first key. An empty key still points into text_, so
    // it takes part in the order check. Strict less-than also refuses a repeated key.
    std::string_view previous;
    bool previous_escaped = false;
    while (true) {
      if (pos_ >= text_.size() || text_[pos_] != '"') return false;
      const std::size_t start = pos_ + 1;
      if (!string()) return false;
      const std::string_view key = text_.substr(start, pos_ - 1 - start);
      // Saved now, because checking the member's value reads more strings and overwrites escapes_.
      const bool escaped = escapes_;
      if (previous.data() != nullptr && !ascending(previous, previous_escaped, key, escaped)) return false;
      previous = key;
      previous_escaped = escaped;
      if (!next_is(':') || !value(depth)) return false;
      if (next_is('}')) return true;
      if (!next_is(',')) return false;
    }
  }

  bool array(std::size_t depth) {
    if (depth > kMaxJsonDepth) return false;
    ++pos_;  // '['
    if (next_is(']')) return true;
    while (true) {
      if (!value(depth)) return false;
      if (next_is(']')) return true;
      if (!next_is(',')) return false;
    }
  }

  bool next_is(char c) {
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  // Keys compare by the bytes they stand for; only a key with escapes needs
  // decoding for that.
  static bool ascending(std::string_view a, bool a_escaped, std::string_view b, bool b_escaped) {
    // Without escapes the raw text is the key's bytes, so the views compare directly with no
    // allocation.
    if (!a_escaped && !b_escaped) return a < b;
    return decoded(a) < decoded(b);
  }

  // The bytes of a string's text that passed the checks below.
  static std::string decoded(std::string_view raw) {
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] != '\\') {
        out.push_back(raw[i]);
        continue;
      }
      switch (raw[++i]) {
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u':
          out.push_back(static_cast<char>(hex(raw[i + 3]) * 16 + hex(raw[i + 4])));
          i += 4;
          break;
        default: out.push_back(raw[i]);  // '"' or '\\'
      }
    }
    return out;
  }

  static int hex(char c) { return c >= 'a' ? c - 'a' + 10 : c - '0'; }
  static bool lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

  // A string as the writer writes it: raw bytes but for '"', '\\' and
  // control characters, which take their short escape or \u00xx.
  bool string() {
    ++pos_;  // opening quote
    escapes_ = false;
    while (true) {
      // Skips the run of ASCII bytes that need no attention. It stops on a quote, a backslash, a
      // control byte or any byte from 0x80 up.
      pos_ += plain_json_run<true>(text_.data() + pos_, text_.size() - pos_);
      if (pos_ >= text_.size()) return false;
      const unsigned char c = static_cast<unsigned char>(text_[pos_]);
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (c >= 0x80) {
        const std::size_t n = utf8_sequence();
        if (n == 0) return false;
        pos_ += n;
        continue;
      }
      if (c != '\\') return false;  // a raw control character
      escapes_ = true;
      if (pos_ + 1 >= text_.size()) return false;
      const char e = text_[pos_ + 1];
      if (e == '"' || e == '\\' || e == 'b' || e == 'f' || e == 'n' || e == 'r' || e == 't') {
        pos_ += 2;
        continue;
      }
      if (e != 'u' || pos_ + 6 > text_.size()) return false;
      const std::string_view digits = text_.substr(pos_ + 2, 4);
      if (digits[0] != '0' || digits[1] != '0' || (digits[2] != '0' && digits[2] != '1') || !lower_hex(digits[3])) {
        return false;
      }
      const int code = hex(digits[2]) * 16 + hex(digits[3]);
      if (code == '\b' || code == '\f' || code == '\n' || code == '\r' || code == '\t') return false;
      pos_ += 6;
    }
  }

  // Length of the valid UTF-8 sequence at pos_, or 0.
  std::size_t utf8_sequence() const {
    auto byte = [&](std::size_t i) -> unsigned {
      return pos_ + i < text_.size() ? static_cast<unsigned char>(text_[pos_ + i]) : 0;
    };
    auto cont = [&](std::size_t i) { return (byte(i) & 0xC0) == 0x80; };
    const unsigned b0 = byte(0);
    const unsigned b1 = byte(1);
    // C0, C1, and E0 or F0 with a low second byte are overlong forms. ED above 9F is a surrogate,
    // and F4 above 8F goes past U+10FFFF. A byte past the end reads as 0, so a cut-off sequence
    // gives 0.
    if (b0 >= 0xC2 && b0 <= 0xDF) return cont(1) ? 2 : 0;
    if (b0 >= 0xE0 && b0 <= 0xEF) {
      if (b0 == 0xE0 && b1 < 0xA0) return 0;
      if (b0 == 0xED && b1 > 0x9F) return 0;
      return cont(1) && cont(2) ? 3 : 0;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
      if (b0 == 0xF0 && b1 < 0x90) return 0;
      if (b0 == 0xF4 && b1 > 0x8F) return 0;
      return cont(1) && cont(2) && cont(3) ? 4 : 0;
    }
    return 0;
  }

  static bool digit(char c) { return c >= '0' && c <= '9'; }

  std::size_t digits() {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && digit(text_[pos_])) ++pos_;
    return pos_ - start;
  }

  // A number the reader takes and the writer gives back unchanged: an
  // integer that stays an integer, or a double in its shortest form.
  bool number() {
    const std::size_t start = pos_;
    const bool negative = next_is('-');
    if (pos_ >= text_.size()) return false;
    // A leading zero may not be followed by another digit: "0" and "0.5" pass, "01" fails.
    if (text_[pos_] == '0') {
      ++pos_;
      if (pos_ < text_.size() && digit(text_[pos_])) return false;
    } else if (digits() == 0) {
      return false;
    }
    bool integral = true;
    if (next_is('.')) {
      integral = false;
      if (digits() == 0) return false;
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      integral = false;
      ++pos_;
      if (!next_is('+')) next_is('-');
      if (digits() == 0) return false;
    }
    const char* first = text_.data() + start;
    const char* last = text_.data() + pos_;
    if (integral) {
      if (negative) {
        std::int64_t i = 0;
        // "-0" is refused. Any other negative integer passes only if it fits in int64, so
        // -9223372036854775809 fails on its out-of-range result.
        return last - first != 2 || first[1] != '0' ? std::from_chars(first, last, i).ec == std::errc() : false;
      }
      std::uint64_t u = 0;
      // A positive integer must fit in uint64, so 18446744073709551616 fails.
      return std::from_chars(first, last, u).ec == std::errc();
    }
    double d = 0;
    if (std::from_chars(first, last, d).ec != std::errc()) return false;
    number_text_.clear();
    write_json_double(d, number_text_);
    // Passes only if write_json_double gives back these very bytes for the parsed double. So 0.10
    // passes only when the writer writes 0.10 for it, and an out-of-range 1e999 has already failed
    // above.
    return number_text_ == std::string_view(first, last);
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  bool escapes_ = false;  // the string just read held an escape
  std::string number_text_;
};

}  // namespace

bool is_compact_json(std::string_view text) { return CompactCheck(text).document(); }

}  // namespace quorvel
