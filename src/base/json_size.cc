/*
 * Computes the exact byte length of a value's compact JSON text by walking the value, without
 * building the text. add_size recurses through containers and adds fixed counts for literals and
 * separators. Numbers are measured by integer_size or by writing the double, and strings by
 * string_size with a per-byte escape-size table. The same table lets compact_string_prefix find
 * how much of a string fits a byte budget.
 */
#include "base/json_size.h"
#include "base/json_scan.h"

#include <array>
#include <charconv>
#include <cstdint>

namespace quorvel {
namespace {

// Bytes each byte of a text takes inside the quotes of the compact text.
constexpr std::array<std::uint8_t, 256> make_escaped_sizes() {
  std::array<std::uint8_t, 256> sizes{};
  sizes.fill(1);
  // A control without a short escape takes six bytes. The next line lowers the ones that have one,
  // and the quote and backslash, to two.
  for (int c = 0; c < 0x20; ++c) sizes[c] = 6;  // \u00XX
  for (unsigned char c : {'"', '\\', '\b', '\t', '\n', '\f', '\r'}) sizes[c] = 2;
  return sizes;
}
constexpr std::array<std::uint8_t, 256> kEscapedSizes = make_escaped_sizes();

std::size_t string_size(const std::string& text) {
  std::size_t size = 2;
  // Runs that need no escape are counted eight bytes at a time.
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t plain = plain_json_run<false>(text.data() + i, text.size() - i);
    size += plain;
    i += plain;
    // The run stopped on a byte that needs escaping, which is looked up here. The three bytes a,
    // newline, b measure 2 + 1 + 2 + 1 = 6.
    if (i < text.size()) size += kEscapedSizes[static_cast<unsigned char>(text[i++])];
  }
  return size;
}

template <typename Int>
std::size_t integer_size(Int value) {
  // 24 bytes hold the 20 digits of the largest uint64, or a sign and 19 digits.
  char buf[24];
  return static_cast<std::size_t>(std::to_chars(buf, buf + sizeof buf, value).ptr - buf);
}

// Adds the size of `value` to `total`; false once `total` exceeds `limit`.
bool add_size(const Json& value, std::size_t limit, std::size_t& total) {
  switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
    case Json::value_t::binary: total += 4; break;
    case Json::value_t::boolean: total += value.get<bool>() ? 4 : 5; break;
    case Json::value_t::number_unsigned: total += integer_size(value.get<std::uint64_t>()); break;
    case Json::value_t::number_integer: total += integer_size(value.get<std::int64_t>()); break;
    case Json::value_t::number_float: {
      std::string text;
      write_json_double(value.get<double>(), text);
      total += text.size();
      break;
    }
    case Json::value_t::string: total += string_size(value.get_ref<const std::string&>()); break;
    case Json::value_t::array: {
      const auto& items = value.get_ref<const Json::array_t&>();
      // Three items give 1 + 3 = 4: two brackets and two commas.
      total += items.empty() ? 2 : 1 + items.size();  // brackets and commas
      for (const Json& item : items) {
        if (!add_size(item, limit, total)) return false;
      }
      break;
    }
    case Json::value_t::object: {
      const auto& members = value.get_ref<const Json::object_t&>();
      total += members.empty() ? 2 : 1 + members.size();  // braces and commas
      for (const auto& [key, item] : members) {
        total += string_size(key) + 1;  // key and colon
        if (!add_size(item, limit, total)) return false;
      }
      break;
    }
  }
  // Checked after each value, so once any part passes the limit the false result ends the walk on
  // the way up.
  return total <= limit;
}

}  // namespace

std::size_t compact_json_size(const Json& value, std::size_t limit) {
  std::size_t total = 0;
  // The result is not needed here: total is exact when within the limit, and already above it
  // otherwise.
  add_size(value, limit, total);
  return total;
}

std::string_view compact_string_prefix(std::string_view text, std::size_t max_bytes) {
  std::size_t size = 2;  // the quotes
  std::size_t fits = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    size += kEscapedSizes[static_cast<unsigned char>(text[i])];
    if (size > max_bytes) break;
    // A prefix may end only where the next byte is not a UTF-8 continuation byte. With max_bytes
    // 5, the text a, quote, b reaches 3, then 5, then 6, so a and the quote are kept.
    const bool ends_character = i + 1 == text.size() || (static_cast<unsigned char>(text[i + 1]) & 0xC0) != 0x80;
    if (ends_character) fits = i + 1;
  }
  return text.substr(0, fits);
}

}  // namespace quorvel
