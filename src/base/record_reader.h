// The record reader conventions shared by every record read from a JSON value.
//
// A record is read from an object (members visited in byte-wise key order,
// unknown keys skipped, required fields looked for in declaration order once
// every member was visited) or from an array holding every field in
// declaration order. Each record is described by one table of fields; the
// reader never returns a partly read record.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/json.h"

namespace quorvel {

using ReadResult = std::expected<void, std::string>;

class JsonCursor;

template <typename T>
struct RecordField {
  std::string_view name;
  bool required;
  // Converts the field's value (JSON null included) into the record.
  ReadResult (*read)(const Json& value, T& record);
  // For records read from JSON text (record_text_reader.h): reads a nested
  // record or list straight from the text. Scalar fields leave it null and are
  // converted by `read`.
  ReadResult (*read_text)(JsonCursor& cursor, T& record) = nullptr;
};

// "invalid type: {what}, expected {expected}" and its siblings.
[[nodiscard]] std::string invalid_type(const Json& value, std::string_view expected);
[[nodiscard]] std::string invalid_value(const Json& value, std::string_view expected);
[[nodiscard]] std::string invalid_length(std::size_t length, std::string_view expected);
[[nodiscard]] std::string missing_field(std::string_view name);

// Field conversions. Optional fields read JSON null as absent.
[[nodiscard]] ReadResult read_opt_text(const Json& v, std::optional<std::string>& out);
[[nodiscard]] ReadResult read_text(const Json& v, std::string& out);  // required, null refused
[[nodiscard]] ReadResult read_opt_u64(const Json& v, std::optional<std::uint64_t>& out);
[[nodiscard]] ReadResult read_opt_u32(const Json& v, std::optional<std::uint32_t>& out);
[[nodiscard]] ReadResult read_opt_i64(const Json& v, std::optional<std::int64_t>& out);
[[nodiscard]] ReadResult read_opt_f64(const Json& v, std::optional<double>& out);
[[nodiscard]] ReadResult read_opt_bool(const Json& v, std::optional<bool>& out);
[[nodiscard]] ReadResult read_opt_json(const Json& v, std::optional<Json>& out);
// Required numbers and flags (null refused).
[[nodiscard]] ReadResult read_u64(const Json& v, std::uint64_t& out);
[[nodiscard]] ReadResult read_u32(const Json& v, std::uint32_t& out);
[[nodiscard]] ReadResult read_i64(const Json& v, std::int64_t& out);
[[nodiscard]] ReadResult read_f64(const Json& v, double& out);
[[nodiscard]] ReadResult read_bool(const Json& v, bool& out);

// Reads a record of type T from `value` with the field table `fields`.
// `kind` is the record's name as messages give it ("NativeRun").
template <typename T>
[[nodiscard]] std::expected<T, std::string> read_record(const Json& value, std::string_view kind,
                                                        std::span<const RecordField<T>> fields) {
  T record{};
  if (value.is_object()) {
    std::uint64_t seen = 0;
    for (const auto& [key, member] : value.get_ref<const Json::object_t&>()) {
      for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].name != key) continue;
        if (auto r = fields[i].read(member, record); !r) return std::unexpected(r.error());
        seen |= std::uint64_t{1} << i;
        break;
      }
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].required && !(seen & (std::uint64_t{1} << i))) {
        return std::unexpected(missing_field(fields[i].name));
      }
    }
    return record;
  }
  if (value.is_array()) {
    const auto& items = value.get_ref<const Json::array_t&>();
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i >= items.size()) {
        return std::unexpected(invalid_length(items.size(), "struct " + std::string(kind) +
                                                                " with " + std::to_string(fields.size()) +
                                                                " elements"));
      }
      if (auto r = fields[i].read(items[i], record); !r) return std::unexpected(r.error());
    }
    if (items.size() > fields.size()) {
      return std::unexpected(invalid_length(items.size(), "fewer elements in array"));
    }
    return record;
  }
  return std::unexpected(invalid_type(value, "struct " + std::string(kind)));
}

}  // namespace quorvel
