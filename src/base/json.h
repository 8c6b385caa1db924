// JSON values and the compact JSON text.
//
// A JSON value is an nlohmann::json used as a plain value type: numbers keep
// the kind the reader gave them (unsigned 64-bit, signed 64-bit or double) and
// object members are held once each, in byte-wise ascending key order.
// Reading and writing text never goes through nlohmann's own parser or dump():
// the strict reader and the compact writer below define the one text form the
// system writes, measures, hashes and stores.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace quorvel {

using Json = nlohmann::json;

// Arrays and objects nested deeper than this are refused by the reader, so
// that no recursive walk over a value read from outside can exhaust the stack.
inline constexpr std::size_t kMaxJsonDepth = 512;

// Reads one JSON text strictly (RFC 8259, UTF-8 checked, nothing but white
// space around the value). Number kinds: an integer without fraction or
// exponent that fits becomes u64 when non-negative and i64 when negative;
// anything else, "-0" included, becomes a correctly rounded double; a number
// whose magnitude overflows a double is an error. A repeated object key keeps
// its last value. Errors read "<what> at line L column C".
[[nodiscard]] std::expected<Json, std::string> parse_json(std::string_view text);

// Appends the compact JSON text of `value`: no white space, members in
// byte-wise key order, the fixed escaping and number forms. Cannot fail; a
// non-finite double is written as null.
void write_json(const Json& value, std::string& out);
[[nodiscard]] std::string to_json_text(const Json& value);

// The pieces of the compact text, for writers that emit records field by field.
void write_json_string(std::string_view text, std::string& out);
void write_json_double(double value, std::string& out);  // null when not finite

// The description of a value inside the record reader's messages:
// "null", "boolean `true`", "integer `5`", "floating point `12.0`",
// "string \"x\"", "sequence", "map". A text whose escaped form is longer
// than kMaxQuotedBytes (base/quoted_text.h) is quoted by the start that fits,
// cut on a character boundary, and "…".
[[nodiscard]] std::string describe_json(const Json& value);

// The member `key` of `value`, or nullptr when `value` is not an object or has
// no such member. Names match exactly, case included.
[[nodiscard]] const Json* find_member(const Json& value, std::string_view key);
[[nodiscard]] Json* find_member(Json& value, std::string_view key);

// Pretty text with a two-space indent, for the few human-facing reports.
// Same escaping and number forms as the compact text; empty arrays and
// objects are written "[]" and "{}".
void write_json_indented(const Json& value, std::string& out, int depth = 0);

// The compact JSON text of one value (what to_json_text gives), kept as text
// and written as it is.
struct JsonText {
  std::string text;
};

// Builds compact JSON text field by field, for records whose members keep
// their declaration order. Commas are placed automatically.
//
// A record type T is written by one function declared beside it,
//
//   void write_json(JsonWriter& w, const T& value);
//
// which writes exactly one value at the writer's position. put() and member()
// find it by argument-dependent lookup, so a record holding another record,
// an optional one or a list of them writes it with w.member("key", field).
class JsonWriter {
 public:
  explicit JsonWriter(std::string& out) : out_(out) {}

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  void key(std::string_view name);

  void null();
  void boolean(bool v);
  void u64(std::uint64_t v);
  void i64(std::int64_t v);
  void f64(double v);  // null when not finite
  void string(std::string_view v);
  void value(const Json& v);
  // Already-written compact JSON text, inserted as one value.
  void raw(std::string_view json_text);

  // One value of a plain kind; an absent optional is written as null.
  void put(const std::string& v) { string(v); }
  void put(std::string_view v) { string(v); }
  void put(const char* v) { string(v); }
  void put(std::int64_t v) { i64(v); }
  void put(std::uint64_t v) { u64(v); }
  void put(std::uint32_t v) { u64(v); }
  void put(double v) { f64(v); }
  void put(bool v) { boolean(v); }
  void put(const Json& v) { value(v); }
  void put(const JsonText& v) { raw(v.text); }
  template <typename T>
  void put(const std::optional<T>& v) {
    if (v) {
      put(*v);
    } else {
      null();
    }
  }
  // A list: an array of its entries, each as put() writes it.
  template <typename T>
  void put(std::span<const T> list) {
    begin_array();
    for (const T& entry : list) put(entry);
    end_array();
  }
  template <typename T>
  void put(const std::vector<T>& list) {
    put(std::span<const T>(list));
  }
  // A record, through its write_json.
  template <typename T>
    requires requires(JsonWriter& w, const T& v) { write_json(w, v); }
  void put(const T& v) {
    write_json(*this, v);
  }

  // A member: its key, then its value as put() writes it.
  template <typename T>
  void member(std::string_view name, const T& v) {
    key(name);
    put(v);
  }

 private:
  void before_value();

  std::string& out_;
  // One entry per open container: true until its first member is written.
  std::string first_;
  bool after_key_ = false;
};

// The compact JSON text of one value as JsonWriter::put writes it: a record
// through its write_json, a list as an array, an absent optional as null.
template <typename T>
  requires requires(JsonWriter& w, const T& v) { w.put(v); }
[[nodiscard]] std::string to_json_text(const T& value) {
  std::string out;
  JsonWriter w(out);
  w.put(value);
  return out;
}

}  // namespace quorvel
