// The engine's text rules, shared by every rule that looks at a step or a run.
//
// - Trimmed: characters with the Unicode White_Space property removed from
//   both ends; inner white space stays.
// - Lower-cased: the Unicode default full lower-case mapping (root locale, so
//   'İ' becomes "i̇" and a word-final capital sigma becomes 'ς'); the result
//   may be longer than the input.
// - Containing a keyword: the keyword occurs as a contiguous byte sequence.
//   Keywords are written in lower case and sought in lower-cased texts.
//
// Texts are UTF-8. None of these operations fails: a byte sequence that is
// not valid UTF-8 is never white space and is kept as it is.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"  // trim_white_space

namespace quorvel {

// The full Unicode lower-case mapping of `text`.
[[nodiscard]] std::string lower_case(std::string_view text);

// Lower-cases `text` from byte `from` to its end, in place.
void lower_case_tail(std::string& text, std::size_t from);

// lower_case(trim_white_space(text)); an absent text gives the empty text.
[[nodiscard]] std::string trimmed_lower(std::string_view text);
[[nodiscard]] std::string trimmed_lower(const std::optional<std::string>& text);
[[nodiscard]] inline std::string trimmed_lower(const std::string& text) {
  return trimmed_lower(std::string_view(text));
}

// lower_case of the text, the empty text when absent.
[[nodiscard]] std::string lower_or_empty(const std::optional<std::string>& text);

// Whether `keyword` occurs in `text` as a byte substring.
[[nodiscard]] inline bool contains(std::string_view text, std::string_view keyword) {
  return text.find(keyword) != std::string_view::npos;
}

// Whether any of `keywords` occurs in `text`.
[[nodiscard]] bool contains_any(std::string_view text, std::span<const std::string_view> keywords);

// Sentence templates: `patterns` with each "{}" replaced by the next of
// `values`, taken in order across all patterns; a "{}" left without a value
// is kept as it is.
[[nodiscard]] std::vector<std::string> fill_texts(std::span<const std::string_view> patterns,
                                                  std::span<const std::string> values);

}  // namespace quorvel
