// A pull reader over one JSON text, for records read from stored or received
// text: object members come in document order (repeated keys included), and
// every fault can be reported with the line and column where reading stopped.
//
// The lexical rules are those of parse_json (same strictness, same number
// kinds, same syntax messages with their position); this reader only lets the
// caller walk the structure one value at a time. The cursor borrows the text,
// which must outlive it. Every method that fails leaves the cursor unusable.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"

namespace quorvel {

class JsonCursor {
 public:
  enum class Kind { kObject, kArray, kScalar };

  explicit JsonCursor(std::string_view text);
  ~JsonCursor();
  JsonCursor(const JsonCursor&) = delete;
  JsonCursor& operator=(const JsonCursor&) = delete;

  // The kind of the next value. Consumes only white space (and, after a key,
  // its colon); fails on the end of the text or a byte that starts no value.
  [[nodiscard]] std::expected<Kind, std::string> peek();

  // Reads the next value whole, of any kind.
  [[nodiscard]] std::expected<Json, std::string> read_value();

  // Enters the object at the cursor; then next_key() until it gives nullopt,
  // reading or skipping (read_value) each member's value in between.
  [[nodiscard]] std::expected<void, std::string> begin_object();
  // The next member's key (escapes decoded), or nullopt once the closing
  // brace has been read.
  [[nodiscard]] std::expected<std::optional<std::string>, std::string> next_key();

  // Enters the array at the cursor; then next_item() before each element.
  [[nodiscard]] std::expected<void, std::string> begin_array();
  // True when an element follows, false once the closing bracket was read.
  [[nodiscard]] std::expected<bool, std::string> next_item();
  // Closes an array whose expected elements were all read: the closing
  // bracket must follow. Otherwise "trailing comma" when only a comma stands
  // before it, else "trailing characters".
  [[nodiscard]] std::expected<void, std::string> end_fixed_array();

  // Nothing but white space may follow the value read: "trailing characters".
  [[nodiscard]] std::expected<void, std::string> finish();

  // `message` followed by " at line L column C" of the last byte read, or of
  // the next value's first byte.
  [[nodiscard]] std::string at_last(std::string_view message) const;
  [[nodiscard]] std::string at_next(std::string_view message) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quorvel
