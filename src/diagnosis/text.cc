#include "diagnosis/text.h"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>

#include <algorithm>
#include <cstdint>

namespace quorvel {

std::string lower_case(std::string_view text) {
  std::string out(text);
  lower_case_tail(out, 0);
  return out;
}

void lower_case_tail(std::string& text, std::size_t from) {
  // ASCII letters map one to one; the first other byte hands the whole tail
  // to ICU, whose mapping of the letters already lowered is unchanged.
  for (std::size_t i = from; i < text.size(); ++i) {
    const char c = text[i];
    if (static_cast<unsigned char>(c) >= 0x80) {
      std::string lowered;
      lowered.reserve(text.size() - from);
      icu::StringByteSink<std::string> sink(&lowered);
      UErrorCode status = U_ZERO_ERROR;
      // "" is the root locale: no language-specific mappings.
      icu::CaseMap::utf8ToLower(
          "", 0, icu::StringPiece(text.data() + from, static_cast<std::int32_t>(text.size() - from)), sink,
          nullptr, status);
      if (U_SUCCESS(status)) text.replace(from, std::string::npos, lowered);
      return;
    }
    if (c >= 'A' && c <= 'Z') text[i] = static_cast<char>(c - 'A' + 'a');
  }
}

std::string trimmed_lower(std::string_view text) { return lower_case(trim_white_space(text)); }

std::string trimmed_lower(const std::optional<std::string>& text) {
  return text ? trimmed_lower(*text) : std::string();
}

std::string lower_or_empty(const std::optional<std::string>& text) {
  return text ? lower_case(*text) : std::string();
}

bool contains_any(std::string_view text, std::span<const std::string_view> keywords) {
  return std::any_of(keywords.begin(), keywords.end(),
                     [&](std::string_view k) { return contains(text, k); });
}

std::vector<std::string> fill_texts(std::span<const std::string_view> patterns,
                                    std::span<const std::string> values) {
  std::vector<std::string> texts;
  texts.reserve(patterns.size());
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
