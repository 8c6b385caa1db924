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
#include <type_traits>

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
  // For records taken from a value the caller gives up (take_record): moves
  // the field's value, or the values inside it, into the record instead of
  // copying them, with the same result and messages as `read`. Fields that
  // leave it null are converted by `read`.
  ReadResult (*take)(Json& value, T& record) = nullptr;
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
[[nodiscard]] ReadResult take_opt_json(Json& v, std::optional<Json>& out);  // moves `v` out
// Required numbers and flags (null refused).
[[nodiscard]] ReadResult read_u64(const Json& v, std::uint64_t& out);
[[nodiscard]] ReadResult read_u32(const Json& v, std::uint32_t& out);
[[nodiscard]] ReadResult read_i64(const Json& v, std::int64_t& out);
[[nodiscard]] ReadResult read_f64(const Json& v, double& out);
[[nodiscard]] ReadResult read_bool(const Json& v, bool& out);

// Reads a record of type T from `value` (const Json, or Json whose values may
// be moved out) with the field table `fields`. `kind` is the record's name as
// messages give it ("NativeRun").
template <typename T, typename Value>
[[nodiscard]] std::expected<T, std::string> read_record_from(Value& value, std::string_view kind,
                                                             std::span<const RecordField<T>> fields) {
  constexpr bool kTaking = !std::is_const_v<Value>;
  using Object = std::conditional_t<kTaking, Json::object_t, const Json::object_t>;
  using Array = std::conditional_t<kTaking, Json::array_t, const Json::array_t>;
  T record{};
  auto convert = [&record](const RecordField<T>& field, Value& member) -> ReadResult {
    if constexpr (kTaking) {
      if (field.take != nullptr) return field.take(member, record);
    }
    return field.read(member, record);
  };
  if (value.is_object()) {
    std::uint64_t seen = 0;
    for (auto& [key, member] : value.template get_ref<Object&>()) {
      for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].name != key) continue;
        if (auto r = convert(fields[i], member); !r) return std::unexpected(r.error());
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
    auto& items = value.template get_ref<Array&>();
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i >= items.size()) {
        return std::unexpected(invalid_length(
            items.size(), "struct " + std::string(kind) + " with " + std::to_string(fields.size()) + " elements"));
      }
      if (auto r = convert(fields[i], items[i]); !r) return std::unexpected(r.error());
    }
    if (items.size() > fields.size()) {
      return std::unexpected(invalid_length(items.size(), "fewer elements in array"));
    }
    return record;
  }
  return std::unexpected(invalid_type(value, "struct " + std::string(kind)));
}

template <typename T>
[[nodiscard]] std::expected<T, std::string> read_record(const Json& value, std::string_view kind,
                                                        std::span<const RecordField<T>> fields) {
  return read_record_from<T, const Json>(value, kind, fields);
}

// The same, moving what the fields' `take` takes out of `value`, which the
// caller gives up: large values are not copied.
template <typename T>
[[nodiscard]] std::expected<T, std::string> take_record(Json& value, std::string_view kind,
                                                        std::span<const RecordField<T>> fields) {
  return read_record_from<T, Json>(value, kind, fields);
}

}  // namespace quorvel
