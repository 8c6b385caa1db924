// Records read from JSON text rather than from a parsed value.
//
// The same field tables and conversions as record_reader.h, with what text
// adds: members are visited in document order, a known key given twice is
// refused ("duplicate field `k`") while an unknown one may repeat, an array
// form with extra elements fails as "trailing comma" or "trailing
// characters", and every message ends with " at line L column C". The first
// fault in document order is reported, a syntax fault included; nothing of a
// partly read record is returned.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_cursor.h"
#include "base/record_reader.h"

namespace quorvel {

[[nodiscard]] std::string duplicate_field(std::string_view name);

// Moves a nested reader's result into the record's member.
template <typename T>
[[nodiscard]] ReadResult assign_result(std::expected<T, std::string> result, T& out) {
  if (!result) return std::unexpected(std::move(result.error()));
  out = std::move(*result);
  return {};
}

// The value at the cursor is of the wrong kind: a container fails at its first
// byte without being read, anything else once it was read.
[[nodiscard]] std::string wrong_type_text(JsonCursor& cursor, std::string_view expected);

// Reads the value at the cursor with a conversion made for parsed values
// (`convert(const Json&) -> ReadResult`), adding the position to its message.
// A container the conversion refuses is not read.
template <typename Convert>
[[nodiscard]] ReadResult read_value_text(JsonCursor& cursor, Convert convert) {
  auto kind = cursor.peek();
  if (!kind) return std::unexpected(kind.error());
  if (*kind != JsonCursor::Kind::kScalar) {
    const Json shape = *kind == JsonCursor::Kind::kObject ? Json::object() : Json::array();
    if (auto r = convert(shape); !r) return std::unexpected(cursor.at_next(r.error()));
  }
  auto value = cursor.read_value();
  if (!value) return std::unexpected(value.error());
  if (auto r = convert(*value); !r) return std::unexpected(cursor.at_last(r.error()));
  return {};
}

// A list: a JSON array whose elements `read_element(JsonCursor&) ->
// expected<E, string>` reads in order; anything else is "a sequence" error.
template <typename E, typename ReadElement>
[[nodiscard]] std::expected<std::vector<E>, std::string> read_list_text(JsonCursor& cursor, ReadElement read_element) {
  auto kind = cursor.peek();
  if (!kind) return std::unexpected(kind.error());
  if (*kind != JsonCursor::Kind::kArray) return std::unexpected(wrong_type_text(cursor, "a sequence"));
  if (auto r = cursor.begin_array(); !r) return std::unexpected(r.error());
  std::vector<E> items;
  while (true) {
    auto more = cursor.next_item();
    if (!more) return std::unexpected(more.error());
    if (!*more) return items;
    auto item = read_element(cursor);
    if (!item) return std::unexpected(item.error());
    items.push_back(std::move(*item));
  }
}

// The same list from a parsed value.
template <typename E, typename ReadElement>
[[nodiscard]] std::expected<std::vector<E>, std::string> read_list(const Json& value, ReadElement read_element) {
  if (!value.is_array()) return std::unexpected(invalid_type(value, "a sequence"));
  std::vector<E> items;
  items.reserve(value.size());
  for (const Json& entry : value) {
    auto item = read_element(entry);
    if (!item) return std::unexpected(item.error());
    items.push_back(std::move(*item));
  }
  return items;
}

// A list of texts, every entry a JSON string (null refused), from a value and
// from text.
[[nodiscard]] ReadResult read_text_list(const Json& value, std::vector<std::string>& out);
[[nodiscard]] ReadResult read_text_list_text(JsonCursor& cursor, std::vector<std::string>& out);

template <typename T>
[[nodiscard]] ReadResult read_field_text(JsonCursor& cursor, const RecordField<T>& field, T& record) {
  if (field.read_text != nullptr) return field.read_text(cursor, record);
  return read_value_text(cursor, [&](const Json& value) { return field.read(value, record); });
}

// Reads a record of type T from the value at the cursor with the field table
// that read_record uses for parsed values.
template <typename T>
[[nodiscard]] std::expected<T, std::string> read_record_text(JsonCursor& cursor, std::string_view kind,
                                                             std::span<const RecordField<T>> fields) {
  auto next = cursor.peek();
  if (!next) return std::unexpected(next.error());
  T record{};
  if (*next == JsonCursor::Kind::kObject) {
    if (auto r = cursor.begin_object(); !r) return std::unexpected(r.error());
    std::uint64_t seen = 0;
    while (true) {
      auto key = cursor.next_key();
      if (!key) return std::unexpected(key.error());
      if (!*key) break;
      std::size_t i = 0;
      while (i < fields.size() && fields[i].name != **key) ++i;
      if (i == fields.size()) {
        if (auto skipped = cursor.read_value(); !skipped) return std::unexpected(skipped.error());
        continue;
      }
      const std::uint64_t bit = std::uint64_t{1} << i;
      if (seen & bit) return std::unexpected(cursor.at_last(duplicate_field(fields[i].name)));
      seen |= bit;
      if (auto r = read_field_text(cursor, fields[i], record); !r) return std::unexpected(r.error());
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].required && !(seen & (std::uint64_t{1} << i))) {
        return std::unexpected(cursor.at_last(missing_field(fields[i].name)));
      }
    }
    return record;
  }
  if (*next == JsonCursor::Kind::kArray) {
    if (auto r = cursor.begin_array(); !r) return std::unexpected(r.error());
    for (std::size_t i = 0; i < fields.size(); ++i) {
      auto more = cursor.next_item();
      if (!more) return std::unexpected(more.error());
      if (!*more) {
        return std::unexpected(cursor.at_last(
            invalid_length(i, "struct " + std::string(kind) + " with " + std::to_string(fields.size()) + " elements")));
      }
      if (auto r = read_field_text(cursor, fields[i], record); !r) return std::unexpected(r.error());
    }
    if (auto r = cursor.end_fixed_array(); !r) return std::unexpected(r.error());
    return record;
  }
  return std::unexpected(wrong_type_text(cursor, "struct " + std::string(kind)));
}

}  // namespace quorvel
