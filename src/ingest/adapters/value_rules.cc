/*
 * Implements the lenient readers. Each one checks the JSON kind first, and for texts it validates
 * the whole text by hand before converting, so a partly numeric text never yields a value.
 * unsigned_value and the decimal check share is_digit. parse_number_text is also called directly
 * by adapters that read numbers from texts.
 */
#include "ingest/adapters/value_rules.h"

#include <locale.h>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <limits>
#include <utility>

#include "base/text_case.h"

namespace quorvel {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Digits with an optional fraction ("1", "1.", ".5", "1.5") and an optional
// exponent, the sign already removed.
bool is_decimal_number(std::string_view s) {
  std::size_t i = 0;
  std::size_t int_digits = 0;
  while (i < s.size() && is_digit(s[i])) ++i, ++int_digits;
  std::size_t frac_digits = 0;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && is_digit(s[i])) ++i, ++frac_digits;
  }
  // A lone "." or an empty text has no digits and fails here, before any exponent is looked at.
  if (int_digits + frac_digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < s.size() && is_digit(s[i])) ++i, ++exp_digits;
    // "1e" and "1e+" fail: an exponent marker needs at least one digit.
    if (exp_digits == 0) return false;
  }
  // Anything left over, such as a blank or a second ".", fails the whole text.
  return i == s.size();
}

}  // namespace

std::optional<std::string> text_value(const Json* value) {
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->get_ref<const std::string&>();
}

std::optional<std::uint64_t> unsigned_value(const Json* value) {
  if (value == nullptr) return std::nullopt;
  // An unsigned JSON number is tried first; a signed one is taken only when it is not negative.
  if (value->is_number_unsigned()) return value->get<std::uint64_t>();
  if (value->is_number_integer()) {
    std::int64_t i = value->get<std::int64_t>();
    if (i < 0) return std::nullopt;
    return static_cast<std::uint64_t>(i);
  }
  if (!value->is_string()) return std::nullopt;
  std::string_view text = value->get_ref<const std::string&>();
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  // The digit check runs first, so from_chars never sees a sign or a blank; from_chars then
  // rejects values above 18446744073709551615, so "18446744073709551616" gives nullopt.
  for (char c : text) {
    if (!is_digit(c)) return std::nullopt;
  }
  std::uint64_t out = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), out);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
  return out;
}

std::optional<double> parse_number_text(std::string_view text) {
  std::string_view body = text;
  bool negative = false;
  if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  const double sign = negative ? -1.0 : 1.0;
  // The sign is removed before these words are matched, so "-Infinity" gives negative infinity,
  // while "-nan" gives a NaN without the sign.
  if (equals_ignoring_ascii_case(body, "inf") || equals_ignoring_ascii_case(body, "infinity")) {
    return sign * std::numeric_limits<double>::infinity();
  }
  if (equals_ignoring_ascii_case(body, "nan")) return std::numeric_limits<double>::quiet_NaN();
  // Because of this check, strtod_l sees only plain decimal text, never hex, blanks or trailing
  // characters, so its end pointer is not needed.
  if (!is_decimal_number(body)) return std::nullopt;
  // strtod rounds correctly and turns overflow into an infinity and underflow
  // into zero; the C locale keeps "." the decimal point.
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  // strtod_l needs a null-terminated string, which a string_view does not promise.
  std::string copy(body);
  double magnitude = strtod_l(copy.c_str(), nullptr, c_locale);
  // The sign is applied after the magnitude, so "-0" gives negative zero.
  return sign * magnitude;
}

std::optional<double> number_value(const Json* value) {
  if (value == nullptr) return std::nullopt;
  // Integers above 2^53 become the nearest double.
  if (value->is_number()) return value->get<double>();
  if (value->is_string()) return parse_number_text(value->get_ref<const std::string&>());
  return std::nullopt;
}

std::optional<std::int64_t> signed_index_value(const Json* value) {
  if (value == nullptr) return std::nullopt;
  // Signed JSON integers are taken as they are; unsigned ones are taken only up to
  // 9223372036854775807.
  if (value->is_number_integer() && !value->is_number_unsigned()) return value->get<std::int64_t>();
  if (value->is_number_unsigned()) {
    std::uint64_t u = value->get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  return std::nullopt;
}

std::optional<Json> optional_json(Json value) {
  if (value.is_null()) return std::nullopt;
  return value;
}

Json step_id(std::int64_t step_index) {
  // The JSON integer kind follows the sign: -1 is stored as signed, 3 as unsigned.
  if (step_index < 0) return Json(step_index);
  return Json(static_cast<std::uint64_t>(step_index));
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  std::uint64_t sum = 0;
  // For example, the largest value plus 1 gives the largest value.
  if (__builtin_add_overflow(a, b, &sum)) return std::numeric_limits<std::uint64_t>::max();
  return sum;
}

}  // namespace quorvel
