/*
 * Builds the messages and string-list readers used by the record readers: a duplicate-key message,
 * a wrong-kind message placed at the offending value, and lists of strings read either from a
 * parsed value or straight from a cursor, where each element's failure carries its position.
 */
#include "base/record_text_reader.h"

namespace quorvel {

std::string duplicate_field(std::string_view name) { return "duplicate field `" + std::string(name) + "`"; }

std::string wrong_type_text(JsonCursor& cursor, std::string_view expected) {
  auto kind = cursor.peek();
  if (!kind) return kind.error();
  // A container is reported at its opening byte via at_next without being read, so a large nested
  // value is not consumed only to be refused; a scalar is read first and reported at_last.
  if (*kind == JsonCursor::Kind::kObject) return cursor.at_next(invalid_type(Json::object(), expected));
  if (*kind == JsonCursor::Kind::kArray) return cursor.at_next(invalid_type(Json::array(), expected));
  auto value = cursor.read_value();
  if (!value) return value.error();
  return cursor.at_last(invalid_type(*value, expected));
}

ReadResult read_text_list(const Json& value, std::vector<std::string>& out) {
  auto items = read_list<std::string>(value, [](const Json& entry) -> std::expected<std::string, std::string> {
    std::string text;
    if (auto r = read_text(entry, text); !r) return std::unexpected(r.error());
    return text;
  });
  if (!items) return std::unexpected(items.error());
  out = std::move(*items);
  return {};
}

ReadResult read_text_list_text(JsonCursor& cursor, std::vector<std::string>& out) {
  auto items = read_list_text<std::string>(cursor, [](JsonCursor& c) -> std::expected<std::string, std::string> {
    std::string text;
    // read_value_text adds the element's position to any read_text failure, which a parsed-value
    // list cannot give.
    if (auto r = read_value_text(c, [&](const Json& entry) { return read_text(entry, text); }); !r) {
      return std::unexpected(r.error());
    }
    return text;
  });
  if (!items) return std::unexpected(items.error());
  out = std::move(*items);
  return {};
}

}  // namespace quorvel
