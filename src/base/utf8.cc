#include "base/utf8.h"

#include <cstdint>

namespace quorvel {
namespace {

struct LeadRule {
  std::uint8_t first;  // lead bytes from `first` to `last`
  std::uint8_t last;
  std::uint8_t length;      // bytes in the whole sequence
  std::uint8_t second_low;  // allowed range of the byte after the lead
  std::uint8_t second_high;
};

// The well-formed sequences of Unicode's table 3-7; every later byte of a
// sequence is 0x80 to 0xBF.
constexpr LeadRule kLeadRules[] = {
    {0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF}, {0xE1, 0xEC, 3, 0x80, 0xBF}, {0xED, 0xED, 3, 0x80, 0x9F},
    {0xEE, 0xEF, 3, 0x80, 0xBF}, {0xF0, 0xF0, 4, 0x90, 0xBF}, {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F},
};

const LeadRule* lead_rule(std::uint8_t b) {
  for (const LeadRule& rule : kLeadRules) {
    if (b >= rule.first && b <= rule.last) return &rule;
  }
  return nullptr;
}

constexpr std::string_view kWhiteSpace[] = {
    "\t",           "\n",           "\v",           "\f",           "\r",           " ",
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
    "\xE3\x80\x80",
};

// The length of the white-space character that `text` starts (or ends) with,
// or 0.
template <bool kAtEnd>
std::size_t white_space_at(std::string_view text) {
  for (std::string_view ws : kWhiteSpace) {
    if (kAtEnd ? text.ends_with(ws) : text.starts_with(ws)) return ws.size();
  }
  return 0;
}

std::string invalid(std::size_t length, std::size_t index) {
  return "invalid utf-8 sequence of " + std::to_string(length) + " bytes from index " + std::to_string(index);
}

}  // namespace

std::optional<std::string> describe_invalid_utf8(std::string_view bytes) {
  const auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::uint8_t b = at(i);
    if (b < 0x80) {
      ++i;
      continue;
    }
    const LeadRule* rule = lead_rule(b);
    if (rule == nullptr) return invalid(1, i);
    for (std::size_t k = 1; k < rule->length; ++k) {
      if (i + k >= bytes.size()) return "incomplete utf-8 byte sequence from index " + std::to_string(i);
      const std::uint8_t low = k == 1 ? rule->second_low : 0x80;
      const std::uint8_t high = k == 1 ? rule->second_high : 0xBF;
      if (at(i + k) < low || at(i + k) > high) return invalid(k, i);
    }
    i += rule->length;
  }
  return std::nullopt;
}

std::string_view trim_white_space(std::string_view text) {
  while (std::size_t n = white_space_at<false>(text)) text.remove_prefix(n);
  while (std::size_t n = white_space_at<true>(text)) text.remove_suffix(n);
  return text;
}

}  // namespace quorvel
