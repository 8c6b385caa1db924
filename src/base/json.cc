/*
 * Parses JSON text into Json values with a hand-written recursive-descent Parser, and writes
 * values back in one compact form. Parser holds the text, a byte offset and the last error. Each
 * step returns false after fail() has recorded "<what> at line L column C". JsonCursor reuses the
 * same Parser through its Impl to read a document token by token, keeping one flag per open
 * container. write_json and JsonWriter share write_json_string and write_json_double, so both give
 * byte-identical text.
 */
#include "base/json.h"
#include "base/json_cursor.h"

#include "base/json_scan.h"
#include "base/json_size.h"
#include "base/quoted_text.h"

#include <locale.h>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace quorvel {
namespace {

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  // A whole document is one value with only white space around it. For "1 2", the value 1 parses,
  // then the check fails with trailing characters at the 2.
  std::expected<Json, std::string> parse_document() {
    skip_space();
    Json value;
    if (!parse_value(value, 0)) return std::unexpected(error_);
    skip_space();
    if (pos_ != text_.size()) return fail_here("trailing characters");
    return value;
  }

  // The pieces below are also driven one token at a time by JsonCursor.
  bool parse_value(Json& out, std::size_t depth) {
    // `depth` counts the containers already open around this value. Objects and arrays add one
    // before checking against kMaxJsonDepth, so a top value read at depth 0 may nest 512 levels
    // and the 513th is refused.
    if (pos_ >= text_.size()) return fail("EOF while parsing a value", pos_);
    char c = text_[pos_];
    switch (c) {
      case '{': return parse_object(out, depth + 1);
      case '[': return parse_array(out, depth + 1);
      case '"': {
        std::string s;
        if (!parse_string(s)) return false;
        out = Json(std::move(s));
        return true;
      }
      case 't': return parse_word("true", Json(true), out);
      case 'f': return parse_word("false", Json(false), out);
      case 'n': return parse_word("null", Json(nullptr), out);
      default:
        // Only the first byte chooses the kind; parse_number checks the rest, so "-x" fails there
        // as an invalid number.
        if (c == '-' || (c >= '0' && c <= '9')) return parse_number(out);
        return fail("expected value", pos_);
    }
  }

  // Matches byte by byte so that the error points at the first wrong byte: "nul" at the end of the
  // text gives EOF, and "nulx" gives expected ident at the x. `out` changes only after the whole
  // word matched.
  bool parse_word(std::string_view word, Json value, Json& out) {
    for (std::size_t i = 0; i < word.size(); ++i) {
      if (pos_ + i >= text_.size()) return fail("EOF while parsing a value", pos_ + i);
      if (text_[pos_ + i] != word[i]) return fail("expected ident", pos_ + i);
    }
    pos_ += word.size();
    out = std::move(value);
    return true;
  }

  bool parse_object(Json& out, std::size_t depth) {
    // The depth is checked before the brace is consumed, so the error points at that brace.
    if (depth > kMaxJsonDepth) return fail("recursion limit exceeded", pos_);
    ++pos_;  // '{'
    out = Json::object();
    auto& members = out.get_ref<Json::object_t&>();
    skip_space();
    // Only the empty object is closed here. A trailing comma, as in {"a":1,}, loops back and fails
    // with key must be a string.
    if (pos_ < text_.size() && text_[pos_] == '}') {
      ++pos_;
      return true;
    }
    while (true) {
      skip_space();
      if (pos_ >= text_.size()) return fail("EOF while parsing an object", pos_);
      if (text_[pos_] != '"') return fail("key must be a string", pos_);
      std::string key;
      if (!parse_string(key)) return false;
      skip_space();
      if (pos_ >= text_.size()) return fail("EOF while parsing an object", pos_);
      if (text_[pos_] != ':') return fail("expected `:`", pos_);
      ++pos_;
      skip_space();
      Json value;
      if (!parse_value(value, depth)) return false;
      // A repeated key overwrites the earlier value, so the last one wins; find_duplicate_key
      // reports such texts.
      members.insert_or_assign(std::move(key), std::move(value));
      skip_space();
      if (pos_ >= text_.size()) return fail("EOF while parsing an object", pos_);
      if (text_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (text_[pos_] == '}') {
        ++pos_;
        return true;
      }
      return fail("expected `,` or `}`", pos_);
    }
  }

  bool parse_array(Json& out, std::size_t depth) {
    if (depth > kMaxJsonDepth) return fail("recursion limit exceeded", pos_);
    ++pos_;  // '['
    out = Json::array();
    auto& items = out.get_ref<Json::array_t&>();
    skip_space();
    // Only the empty array closes here. In [1,] the value after the comma starts at `]` and fails
    // with expected value.
    if (pos_ < text_.size() && text_[pos_] == ']') {
      ++pos_;
      return true;
    }
    while (true) {
      skip_space();
      Json value;
      if (!parse_value(value, depth)) return false;
      items.push_back(std::move(value));
      skip_space();
      if (pos_ >= text_.size()) return fail("EOF while parsing a list", pos_);
      if (text_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (text_[pos_] == ']') {
        ++pos_;
        return true;
      }
      return fail("expected `,` or `]`", pos_);
    }
  }

  static int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // Accumulates four hex digits, most significant first, so "00e9" gives 0xE9. A non-hex byte
  // fails at that byte.
  bool read_hex4(std::uint32_t& out) {
    out = 0;
    for (int i = 0; i < 4; ++i) {
      if (pos_ >= text_.size()) return fail("EOF while parsing a string", pos_);
      int h = hex_value(text_[pos_]);
      if (h < 0) return fail("invalid escape", pos_);
      out = out * 16 + static_cast<std::uint32_t>(h);
      ++pos_;
    }
    return true;
  }

  // Encodes a code point of at most 0x10FFFF, which is the largest a surrogate pair can build. For
  // 0xE9 this gives the bytes 0xC3, 0xA9.
  static void append_utf8(std::uint32_t cp, std::string& out) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }

  // Length of the valid UTF-8 sequence starting at `p`, or 0.
  std::size_t utf8_sequence(std::size_t p) const {
    // Past the end this yields 0x100, which never matches a continuation byte, so a sequence cut
    // off by the end of the text gives 0 without reading out of bounds.
    auto byte = [&](std::size_t i) -> unsigned {
      return i < text_.size() ? static_cast<unsigned char>(text_[i]) : 0x100;
    };
    unsigned b0 = byte(p);
    auto cont = [&](std::size_t i) { return (byte(i) & 0xC0) == 0x80 && byte(i) < 0x100; };
    // Starting at 0xC2 excludes the overlong two-byte forms 0xC0 and 0xC1.
    if (b0 >= 0xC2 && b0 <= 0xDF) return cont(p + 1) ? 2 : 0;
    if (b0 >= 0xE0 && b0 <= 0xEF) {
      unsigned b1 = byte(p + 1);
      // The second-byte ranges exclude overlong three- and four-byte forms (E0, F0), encoded
      // surrogates (ED) and values above U+10FFFF (F4). Lead bytes F5 and above fall through to 0.
      if (b0 == 0xE0 && (b1 < 0xA0 || b1 > 0xBF)) return 0;
      if (b0 == 0xED && (b1 < 0x80 || b1 > 0x9F)) return 0;
      return cont(p + 1) && cont(p + 2) ? 3 : 0;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
      unsigned b1 = byte(p + 1);
      if (b0 == 0xF0 && (b1 < 0x90 || b1 > 0xBF)) return 0;
      if (b0 == 0xF4 && (b1 < 0x80 || b1 > 0x8F)) return 0;
      return cont(p + 1) && cont(p + 2) && cont(p + 3) ? 4 : 0;
    }
    return 0;
  }

  // Starts with `pos_` on the opening quote and appends the unescaped text to `out`. It ends just
  // past the closing quote.
  bool parse_string(std::string& out) {
    ++pos_;  // opening quote
    while (true) {
      // Copy the run of plain bytes in one go.
      std::size_t start = pos_;
      pos_ += plain_json_run<true>(text_.data() + pos_, text_.size() - pos_);
      out.append(text_.data() + start, pos_ - start);
      if (pos_ >= text_.size()) return fail("EOF while parsing a string", pos_);
      unsigned char c = static_cast<unsigned char>(text_[pos_]);
      if (c == '"') {
        ++pos_;
        return true;
      }
      // JSON requires raw control bytes inside strings to be escaped.
      if (c < 0x20) {
        return fail("control character (\\u0000-\\u001F) found while parsing a string", pos_);
      }
      // A multi-byte character is copied unchanged once its whole sequence checks out; an invalid
      // one fails at its first byte.
      if (c >= 0x80) {
        std::size_t n = utf8_sequence(pos_);
        if (n == 0) return fail("invalid UTF-8 in string", pos_);
        out.append(text_.data() + pos_, n);
        pos_ += n;
        continue;
      }
      // Backslash escape.
      ++pos_;
      if (pos_ >= text_.size()) return fail("EOF while parsing a string", pos_);
      char e = text_[pos_++];
      switch (e) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case '/': out.push_back('/'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': {
          std::uint32_t cp = 0;
          if (!read_hex4(cp)) return false;
          // A trailing surrogate with no leading one before it fails; the error points at its last
          // hex digit.
          if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return fail("lone trailing surrogate in hex escape", pos_ - 1);
          }
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (pos_ + 1 >= text_.size() || text_[pos_] != '\\' || text_[pos_ + 1] != 'u') {
              return fail("lone leading surrogate in hex escape", pos_);
            }
            pos_ += 2;
            std::uint32_t low = 0;
            if (!read_hex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) {
              return fail("lone leading surrogate in hex escape", pos_ - 1);
            }
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          append_utf8(cp, out);
          break;
        }
        default: return fail("invalid escape", pos_ - 1);
      }
    }
  }

  // Follows the JSON number grammar: an optional minus, then 0 or digits not led by 0, an optional
  // fraction and an optional exponent. "01" fails at the 1.
  bool parse_number(Json& out) {
    std::size_t start = pos_;
    bool negative = false;
    if (text_[pos_] == '-') {
      negative = true;
      ++pos_;
    }
    if (pos_ >= text_.size()) return fail("EOF while parsing a value", pos_);
    if (text_[pos_] == '0') {
      ++pos_;
      if (pos_ < text_.size() && is_digit(text_[pos_])) return fail("invalid number", pos_);
    } else if (is_digit(text_[pos_])) {
      while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
    } else {
      return fail("invalid number", pos_);
    }
    bool integral = true;
    if (pos_ < text_.size() && text_[pos_] == '.') {
      integral = false;
      ++pos_;
      if (pos_ >= text_.size()) return fail("EOF while parsing a value", pos_);
      if (!is_digit(text_[pos_])) return fail("invalid number", pos_);
      while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      integral = false;
      ++pos_;
      if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
      if (pos_ >= text_.size()) return fail("EOF while parsing a value", pos_);
      if (!is_digit(text_[pos_])) return fail("invalid number", pos_);
      while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
    }
    const char* first = text_.data() + start;
    const char* last = text_.data() + pos_;
    // Integers that do not fit fall through to double: 18446744073709551616 overflows u64, so
    // from_chars fails and the value becomes 1.8446744073709552e19.
    if (integral) {
      if (!negative) {
        std::uint64_t u = 0;
        auto r = std::from_chars(first, last, u);
        if (r.ec == std::errc() && r.ptr == last) {
          out = Json(u);
          return true;
        }
      } else if (last - first > 2 || first[1] != '0') {  // "-0" is a double
        std::int64_t i = 0;
        auto r = std::from_chars(first, last, i);
        if (r.ec == std::errc() && r.ptr == last) {
          out = Json(i);
          return true;
        }
      }
    }
    double d = 0;
    auto r = std::from_chars(first, last, d);
    // from_chars reports both overflow and underflow this way, and strtod_l separates them.
    // Infinity is refused, while "1e-400" becomes zero or a subnormal. The C locale keeps '.' as
    // the decimal point whatever the process locale is. It is created once, on first need.
    if (r.ec == std::errc::result_out_of_range) {
      // Either an overflow (refused) or an underflow to zero or a subnormal.
      static locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
      std::string copy(first, last);
      d = strtod_l(copy.c_str(), nullptr, c_locale);
      if (std::isinf(d)) return fail("number out of range", start);
    } else if (r.ec != std::errc() || r.ptr != last) {
      return fail("invalid number", start);
    }
    out = Json(d);
    return true;
  }

  static bool is_digit(char c) { return c >= '0' && c <= '9'; }

  // Only the four JSON white-space bytes are skipped; a form feed, for example, is not.
  void skip_space() {
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (c != ' ' && c != '\n' && c != '\r' && c != '\t') break;
      ++pos_;
    }
  }

  // Only the latest message is kept. Returning false lets callers write `return fail(...)`.
  bool fail(std::string_view what, std::size_t at) {
    error_ = locate(what, at);
    return false;
  }

  // `what` followed by the line and column of byte `at`.
  std::string locate(std::string_view what, std::size_t at) const {
    std::size_t line = 1;
    std::size_t column = 0;
    std::size_t end = std::min(at + 1, text_.size());
    for (std::size_t i = 0; i < end; ++i) {
      if (text_[i] == '\n') {
        ++line;
        column = 0;
      } else {
        ++column;
      }
    }
    if (at >= text_.size() && !(end > 0 && text_[end - 1] == '\n')) {
      // The position just past the text.
    }
    return std::string(what) + " at line " + std::to_string(line) + " column " + std::to_string(column);
  }

  // Both records the message and returns it as the failed result of parse_document.
  std::expected<Json, std::string> fail_here(std::string_view what) {
    fail(what, pos_);
    return std::unexpected(error_);
  }

  // Only a view: the caller's text must outlive the Parser and any JsonCursor built on it.
  std::string_view text_;
  std::size_t pos_ = 0;
  std::string error_;
};

constexpr char kHex[] = "0123456789abcdef";

}  // namespace

std::expected<Json, std::string> parse_json(std::string_view text) { return Parser(text).parse_document(); }

void write_json_string(std::string_view text, std::string& out) {
  out.push_back('"');
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Skips the bytes that need no escape. Pending bytes from `start` are copied only when a byte
    // needs escaping, and the rest are copied in one piece after the loop.
    i += plain_json_run<false>(text.data() + i, text.size() - i);
    if (i == text.size()) break;
    unsigned char c = static_cast<unsigned char>(text[i]);
    out.append(text.data() + start, i - start);
    // `start` moves past the escaped byte, so it is not copied twice.
    start = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        out += "\\u00";
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0xF]);
    }
  }
  out.append(text.data() + start, text.size() - start);
  out.push_back('"');
}

void write_json_double(double value, std::string& out) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  // Zero is handled here so its sign is kept, as "-0.0", which the reader takes back as a double.
  if (value == 0) {
    out += std::signbit(value) ? "-0.0" : "0.0";
    return;
  }
  // Shortest round-trip digits in scientific form: "d.ddde[+-]xx".
  char buf[64];
  // The shortest digits that read back to the same double, always with a signed exponent such as
  // "1.2345e+03".
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(r.ptr - buf));
  if (sci.front() == '-') {
    out.push_back('-');
    sci.remove_prefix(1);
  }
  std::size_t e_pos = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e_pos)) {
    if (c != '.') digits.push_back(c);
  }
  int exponent = 0;
  std::string_view exp_text = sci.substr(e_pos + 1);
  bool exp_negative = exp_text.front() == '-';
  // Drops the sign byte that to_chars always writes, leaving only the exponent's magnitude to
  // parse.
  exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);
  if (exp_negative) exponent = -exponent;
  const int n = static_cast<int>(digits.size());

  // Within this range the number is written without an exponent. 100 gives digits "1" and exponent
  // 2, so "100.0"; 1234.5 gives "12345" and 3, so "1234.5"; 0.001 gives "1" and -3, so "0.001".
  if (exponent >= -5 && exponent <= 15) {
    if (n <= exponent + 1) {
      out += digits;
      out.append(static_cast<std::size_t>(exponent + 1 - n), '0');
      out += ".0";
    } else if (exponent >= 0) {
      out.append(digits, 0, static_cast<std::size_t>(exponent) + 1);
      out.push_back('.');
      out.append(digits, static_cast<std::size_t>(exponent) + 1);
    } else {
      out += "0.";
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out += digits;
    }
    return;
  }
  // Outside it, the form is d.ddd with an exponent: 1e20 gives "1e+20", and 1.5e-7 gives "1.5e-7".
  out.push_back(digits[0]);
  if (n >= 2) {
    out.push_back('.');
    out.append(digits, 1);
  }
  out.push_back('e');
  out.push_back(exponent < 0 ? '-' : '+');
  out += std::to_string(exponent < 0 ? -exponent : exponent);
}

// Members come out in the object's own iteration order. Binary and discarded values have no JSON
// form and are written as null.
void write_json(const Json& value, std::string& out) {
  switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded: out += "null"; return;
    case Json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; return;
    case Json::value_t::number_unsigned: {
      char buf[24];
      auto r = std::to_chars(buf, buf + sizeof buf, value.get<std::uint64_t>());
      out.append(buf, r.ptr);
      return;
    }
    case Json::value_t::number_integer: {
      char buf[24];
      auto r = std::to_chars(buf, buf + sizeof buf, value.get<std::int64_t>());
      out.append(buf, r.ptr);
      return;
    }
    case Json::value_t::number_float: write_json_double(value.get<double>(), out); return;
    case Json::value_t::string: write_json_string(value.get_ref<const std::string&>(), out); return;
    case Json::value_t::array: {
      out.push_back('[');
      bool first = true;
      for (const Json& item : value.get_ref<const Json::array_t&>()) {
        if (!first) out.push_back(',');
        first = false;
        write_json(item, out);
      }
      out.push_back(']');
      return;
    }
    case Json::value_t::object: {
      out.push_back('{');
      bool first = true;
      for (const auto& [key, item] : value.get_ref<const Json::object_t&>()) {
        if (!first) out.push_back(',');
        first = false;
        write_json_string(key, out);
        out.push_back(':');
        write_json(item, out);
      }
      out.push_back('}');
      return;
    }
    case Json::value_t::binary: out += "null"; return;
  }
}

std::string to_json_text(const Json& value) {
  // Counting first lets the text be written into one allocation, which is
  // several times faster than growing the string on large values.
  std::string out;
  out.reserve(compact_json_size(value));
  write_json(value, out);
  return out;
}

// Each item goes on its own line, indented two spaces per level, and the closing bracket returns
// to `depth`. An empty container falls through to write_json.
void write_json_indented(const Json& value, std::string& out, int depth) {
  auto indent = [&](int d) {
    out.push_back('\n');
    out.append(static_cast<std::size_t>(d) * 2, ' ');
  };
  if (value.is_array() && !value.empty()) {
    out.push_back('[');
    bool first = true;
    for (const Json& item : value) {
      if (!first) out.push_back(',');
      first = false;
      indent(depth + 1);
      write_json_indented(item, out, depth + 1);
    }
    indent(depth);
    out.push_back(']');
    return;
  }
  if (value.is_object() && !value.empty()) {
    out.push_back('{');
    bool first = true;
    for (const auto& [key, item] : value.get_ref<const Json::object_t&>()) {
      if (!first) out.push_back(',');
      first = false;
      indent(depth + 1);
      write_json_string(key, out);
      out += ": ";
      write_json_indented(item, out, depth + 1);
    }
    indent(depth);
    out.push_back('}');
    return;
  }
  write_json(value, out);
}

const Json* find_member(const Json& value, std::string_view key) {
  if (!value.is_object()) return nullptr;
  const auto& members = value.get_ref<const Json::object_t&>();
  auto it = members.find(key);
  return it == members.end() ? nullptr : &it->second;
}

// Reuses the const lookup; the cast only removes a const added for that call, since `value` itself
// is not const.
Json* find_member(Json& value, std::string_view key) {
  return const_cast<Json*>(find_member(std::as_const(value), key));
}

std::string describe_json(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
    case Json::value_t::binary: return "null";
    case Json::value_t::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Json::value_t::number_unsigned:
    case Json::value_t::number_integer: return "integer `" + to_json_text(value) + "`";
    case Json::value_t::number_float: return "floating point `" + to_json_text(value) + "`";
    case Json::value_t::string: {
      // A long text is quoted by its start only, measured as written.
      const auto& text = value.get_ref<const std::string&>();
      const std::string_view start = compact_string_prefix(text, kMaxQuotedBytes + 2);
      std::string out = "string ";
      write_json_string(start.size() == text.size() ? text : std::string(start) + "\xE2\x80\xA6", out);
      return out;
    }
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
  }
  return "null";
}

// `first_` holds '1' for an open container that has no member yet and '0' after that. The value
// after a key gets no comma, because key() already placed one. With an empty stack, top-level
// values get no comma.
void JsonWriter::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (!first_.empty()) {
    if (first_.back() == '1') {
      first_.back() = '0';
    } else {
      out_.push_back(',');
    }
  }
}

// Each begin must be matched by its end, in nesting order, because end pops the flag that begin
// pushed.
void JsonWriter::begin_object() {
  before_value();
  out_.push_back('{');
  first_.push_back('1');
}

void JsonWriter::end_object() {
  out_.push_back('}');
  first_.pop_back();
}

void JsonWriter::begin_array() {
  before_value();
  out_.push_back('[');
  first_.push_back('1');
}

void JsonWriter::end_array() {
  out_.push_back(']');
  first_.pop_back();
}

// The key takes the comma, and `after_key_` makes the value that follows skip it.
void JsonWriter::key(std::string_view name) {
  before_value();
  write_json_string(name, out_);
  out_.push_back(':');
  after_key_ = true;
}

void JsonWriter::null() {
  before_value();
  out_ += "null";
}

void JsonWriter::boolean(bool v) {
  before_value();
  out_ += v ? "true" : "false";
}

void JsonWriter::u64(std::uint64_t v) {
  before_value();
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out_.append(buf, r.ptr);
}

void JsonWriter::i64(std::int64_t v) {
  before_value();
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out_.append(buf, r.ptr);
}

void JsonWriter::f64(double v) {
  before_value();
  write_json_double(v, out_);
}

void JsonWriter::string(std::string_view v) {
  before_value();
  write_json_string(v, out_);
}

void JsonWriter::value(const Json& v) {
  before_value();
  write_json(v, out_);
}

// The text is inserted unchecked, so it must be exactly one JSON value.
void JsonWriter::raw(std::string_view json_text) {
  before_value();
  out_ += json_text;
}

// The cursor keeps one flag per open container: true until its first member
// or element was announced.
struct JsonCursor::Impl {
  explicit Impl(std::string_view text) : parser(text) {}

  // Skips white space and, after a key, its colon: the next value's first
  // byte is then at parser.pos_.
  std::expected<void, std::string> to_value() {
    parser.skip_space();
    // Set by next_key, so the colon is consumed only when the value after a key is read.
    if (colon_pending) {
      if (parser.pos_ >= parser.text_.size()) return error("EOF while parsing an object", parser.pos_);
      if (parser.text_[parser.pos_] != ':') return error("expected `:`", parser.pos_);
      ++parser.pos_;
      colon_pending = false;
      parser.skip_space();
    }
    if (parser.pos_ >= parser.text_.size()) return error("EOF while parsing a value", parser.pos_);
    return {};
  }

  std::expected<void, std::string> enter(char open) {
    if (auto r = to_value(); !r) return r;
    if (parser.text_[parser.pos_] != open) return error("expected value", parser.pos_);
    // The same limit applies as in parse_value: first.size() containers are open, so entering one
    // more must stay within kMaxJsonDepth.
    if (first.size() + 1 > kMaxJsonDepth) return error("recursion limit exceeded", parser.pos_);
    ++parser.pos_;
    first.push_back(true);
    return {};
  }

  // Before a member or element: true when one follows; the closing byte is
  // consumed otherwise. Messages as parse_json gives them.
  std::expected<bool, std::string> announce(char close, std::string_view eof_message,
                                            std::string_view separator_message) {
    parser.skip_space();
    // The flag is cleared before the close check, so a container is never treated as first twice.
    const bool is_first = first.back();
    first.back() = false;
    if (parser.pos_ < parser.text_.size() && parser.text_[parser.pos_] == close) {
      ++parser.pos_;
      first.pop_back();
      return false;
    }
    // The first member needs no comma. A later one must be preceded by ',', and the space after it
    // is skipped.
    if (is_first) return true;
    if (parser.pos_ >= parser.text_.size()) return std::unexpected(parser.locate(eof_message, parser.pos_));
    if (parser.text_[parser.pos_] != ',') {
      return std::unexpected(parser.locate(separator_message, parser.pos_));
    }
    ++parser.pos_;
    parser.skip_space();
    return true;
  }

  std::unexpected<std::string> error(std::string_view what, std::size_t at) const {
    return std::unexpected(parser.locate(what, at));
  }

  Parser parser;
  // Holds one char per open container, storing true or false.
  std::string first;  // used as a stack of flags
  bool colon_pending = false;
};

JsonCursor::JsonCursor(std::string_view text) : impl_(std::make_unique<Impl>(text)) {}
JsonCursor::~JsonCursor() = default;

// Only looks at the first byte and consumes nothing. Whether a literal or number is well formed is
// left to read_value.
std::expected<JsonCursor::Kind, std::string> JsonCursor::peek() {
  if (auto r = impl_->to_value(); !r) return std::unexpected(r.error());
  char c = impl_->parser.text_[impl_->parser.pos_];
  if (c == '{') return Kind::kObject;
  if (c == '[') return Kind::kArray;
  if (c == '"' || c == 't' || c == 'f' || c == 'n' || c == '-' || (c >= '0' && c <= '9')) {
    return Kind::kScalar;
  }
  return impl_->error("expected value", impl_->parser.pos_);
}

std::expected<Json, std::string> JsonCursor::read_value() {
  if (auto r = impl_->to_value(); !r) return std::unexpected(r.error());
  Json value;
  // Passing the number of open containers keeps the nesting limit counted across the cursor and
  // the nested parse.
  if (!impl_->parser.parse_value(value, impl_->first.size())) {
    return std::unexpected(impl_->parser.error_);
  }
  return value;
}

std::expected<void, std::string> JsonCursor::begin_object() { return impl_->enter('{'); }

// Returns nullopt once the closing brace is consumed. A key leaves a colon pending, so the next
// read must be its value.
std::expected<std::optional<std::string>, std::string> JsonCursor::next_key() {
  auto more = impl_->announce('}', "EOF while parsing an object", "expected `,` or `}`");
  if (!more) return std::unexpected(more.error());
  if (!*more) return std::optional<std::string>();
  Parser& p = impl_->parser;
  if (p.pos_ >= p.text_.size()) return impl_->error("EOF while parsing an object", p.pos_);
  if (p.text_[p.pos_] != '"') return impl_->error("key must be a string", p.pos_);
  std::string key;
  if (!p.parse_string(key)) return std::unexpected(p.error_);
  impl_->colon_pending = true;
  return std::optional<std::string>(std::move(key));
}

std::expected<void, std::string> JsonCursor::begin_array() { return impl_->enter('['); }

std::expected<bool, std::string> JsonCursor::next_item() {
  return impl_->announce(']', "EOF while parsing a list", "expected `,` or `]`");
}

// Used after the last element of an array read with a known count. It closes on ']', reports
// "trailing comma" for [1,], and reports "trailing characters" when an extra element follows.
std::expected<void, std::string> JsonCursor::end_fixed_array() {
  Parser& p = impl_->parser;
  p.skip_space();
  if (p.pos_ >= p.text_.size()) return impl_->error("EOF while parsing a list", p.pos_);
  if (p.text_[p.pos_] == ']') {
    ++p.pos_;
    impl_->first.pop_back();
    return {};
  }
  if (p.text_[p.pos_] == ',') {
    ++p.pos_;
    p.skip_space();
    if (p.pos_ < p.text_.size() && p.text_[p.pos_] == ']') return impl_->error("trailing comma", p.pos_);
  }
  return impl_->error("trailing characters", p.pos_);
}

// Checks that nothing but white space remains after the document's value.
std::expected<void, std::string> JsonCursor::finish() {
  Parser& p = impl_->parser;
  p.skip_space();
  if (p.pos_ != p.text_.size()) return impl_->error("trailing characters", p.pos_);
  return {};
}

// Points at the last consumed byte, or at byte 0 before anything was read.
std::string JsonCursor::at_last(std::string_view message) const {
  const Parser& p = impl_->parser;
  return p.locate(message, p.pos_ > 0 ? p.pos_ - 1 : 0);
}

std::string JsonCursor::at_next(std::string_view message) const {
  return impl_->parser.locate(message, impl_->parser.pos_);
}

}  // namespace quorvel
