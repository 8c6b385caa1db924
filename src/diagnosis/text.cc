/*
 * Implements the text rules of text.h on top of unicode_lower and trim_white_space. It covers
 * lower-casing, trimmed lower-casing with an absent text treated as empty, keyword search by byte
 * substring, and filling "{}" templates left to right from one shared run of values.
 */
#include "diagnosis/text.h"

#include <algorithm>

#include "base/text_case.h"

namespace quorvel {

std::string lower_case(std::string_view text) { return unicode_lower(text); }

// Example: "AbÇ" from 0 lowers 'A' to 'a' and keeps 'b', then meets the first byte of 'Ç' and
// re-maps the whole tail "abÇ" to "abç". A `from` at or past the end changes nothing.
void lower_case_tail(std::string& text, std::size_t from) {
  // ASCII letters map one to one; the first other byte hands the whole tail
  // to the Unicode mapping, which leaves the letters already lowered as they
  // are.
  for (std::size_t i = from; i < text.size(); ++i) {
    const char c = text[i];
    if (static_cast<unsigned char>(c) >= 0x80) {
      text.replace(from, std::string::npos, unicode_lower(std::string_view(text).substr(from)));
      return;
    }
    if (c >= 'A' && c <= 'Z') text[i] = static_cast<char>(c - 'A' + 'a');
  }
}

std::string trimmed_lower(std::string_view text) { return lower_case(trim_white_space(text)); }

std::string trimmed_lower(const std::optional<std::string>& text) {
  return text ? trimmed_lower(*text) : std::string();
}

std::string lower_or_empty(const std::optional<std::string>& text) { return text ? lower_case(*text) : std::string(); }

bool contains_any(std::string_view text, std::span<const std::string_view> keywords) {
  return std::any_of(keywords.begin(), keywords.end(), [&](std::string_view k) { return contains(text, k); });
}

std::vector<std::string> fill_texts(std::span<const std::string_view> patterns, std::span<const std::string> values) {
  std::vector<std::string> texts;
  texts.reserve(patterns.size());
  // One iterator is shared by all patterns, so patterns {"{} a", "{} b"} with values {"3"} give "3
  // a" and "{} b". Values beyond the last hole are ignored.
  auto next = values.begin();
  for (std::string_view pattern : patterns) {
    std::string text;
    std::size_t at = 0;
    for (std::size_t hole = pattern.find("{}"); hole != std::string_view::npos && next != values.end();
         hole = pattern.find("{}", at)) {
      text.append(pattern.substr(at, hole - at));
      text.append(*next++);
      at = hole + 2;
    }
    text.append(pattern.substr(at));
    texts.push_back(std::move(text));
  }
  return texts;
}

}  // namespace quorvel
