/*
 * Finds the first repeated key in any JSON object of a text by scanning its bytes, without
 * building a value. A stack holds one Frame per open object or array, and commas and braces decide
 * when the next string in an object is a key. Each object's keys are kept in their unescaped form,
 * so two spellings of the same name count as equal. The scan assumes the text is already valid
 * JSON, so strings and brackets are never malformed or unbalanced.
 */
#include "base/duplicate_keys.h"

#include "base/json.h"
#include "base/quoted_text.h"

#include <unordered_set>
#include <vector>

namespace quorvel {
namespace {

// One open container: `object` is false for arrays, `expect_key` is true right after `{` or an
// object's comma, and `keys` holds that object's unescaped keys seen so far.
struct Frame {
  bool object = false;
  bool expect_key = false;
  std::unordered_set<std::string> keys;
};

// Moves `pos` from a string's opening quote to its closing quote; true when
// the string holds an escape.
bool skip_string(std::string_view text, std::size_t& pos) {
  bool escaped = false;
  // A backslash also skips the byte after it, so an escaped quote does not end the string; the
  // outer loop's ++pos then steps past the closing quote.
  for (++pos; pos < text.size() && text[pos] != '"'; ++pos) {
    if (text[pos] == '\\') {
      escaped = true;
      ++pos;
    }
  }
  return escaped;
}

// The text of the string from `open` to `close` (its quotes), unescaped by
// the JSON reader itself when it holds an escape.
std::string string_text(std::string_view text, std::size_t open, std::size_t close, bool escaped) {
  if (!escaped) return std::string(text.substr(open + 1, close - open - 1));
  auto value = parse_json(text.substr(open, close - open + 1));
  return value && value->is_string() ? value->get<std::string>() : std::string();
}

std::string position_of(std::string_view text, std::size_t at) {
  std::size_t line = 1;
  std::size_t column = 0;
  for (std::size_t i = 0; i <= at && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 0;
    } else {
      ++column;
    }
  }
  return " at line " + std::to_string(line) + " column " + std::to_string(column);
}

}  // namespace

std::optional<std::string> find_duplicate_key(std::string_view text) {
  std::vector<Frame> stack;
  for (std::size_t pos = 0; pos < text.size(); ++pos) {
    switch (text[pos]) {
      case '{': stack.push_back(Frame{true, true, {}}); break;
      case '[': stack.push_back(Frame{}); break;
      case '}':
      case ']':
        // Popping is guarded, so a stray closing bracket cannot empty the stack twice.
        if (!stack.empty()) stack.pop_back();
        break;
      case ',':
        if (!stack.empty() && stack.back().object) stack.back().expect_key = true;
        break;
      case '"': {
        const std::size_t open = pos;
        const bool escaped = skip_string(text, pos);
        // Strings that are array items or object values are skipped whole; this means brackets
        // inside them are never counted.
        if (stack.empty() || !stack.back().object || !stack.back().expect_key) break;
        Frame& frame = stack.back();
        frame.expect_key = false;
        std::string key = string_text(text, open, pos, escaped);
        if (!frame.keys.insert(key).second) {
          return "duplicate field `" + quoted_text(key) + "`" + position_of(text, pos);
        }
        break;
      }
      default: break;
    }
  }
  return std::nullopt;
}

}  // namespace quorvel
