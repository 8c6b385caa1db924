/*
 * Builds the error messages and the per-field conversions that record field tables use. Each read
 * function checks the JSON kind and writes `out` only on success; otherwise it returns one of the
 * invalid_* messages. The optional forms map JSON null to an empty optional and pass everything
 * else to the required form through read_optional.
 */
#include "base/record_reader.h"

#include <limits>

namespace quorvel {

std::string invalid_type(const Json& value, std::string_view expected) {
  // The found value comes first, as describe_json words it, then what the field wanted.
  return "invalid type: " + describe_json(value) + ", expected " + std::string(expected);
}

std::string invalid_value(const Json& value, std::string_view expected) {
  return "invalid value: " + describe_json(value) + ", expected " + std::string(expected);
}

std::string invalid_length(std::size_t length, std::string_view expected) {
  return "invalid length " + std::to_string(length) + ", expected " + std::string(expected);
}

std::string missing_field(std::string_view name) { return "missing field `" + std::string(name) + "`"; }

ReadResult read_text(const Json& v, std::string& out) {
  if (!v.is_string()) return std::unexpected(invalid_type(v, "a string"));
  out = v.get_ref<const std::string&>();
  return {};
}

ReadResult read_opt_text(const Json& v, std::optional<std::string>& out) {
  if (v.is_null()) {
    out.reset();
    return {};
  }
  if (!v.is_string()) return std::unexpected(invalid_type(v, "a string"));
  out = v.get_ref<const std::string&>();
  return {};
}

namespace {

// Reads an unsigned integer no larger than `max`; `kind` names it in messages.
ReadResult read_unsigned(const Json& v, std::uint64_t max, std::string_view kind, std::uint64_t& out) {
  // Both integer kinds are accepted, a signed one only when it is not negative. Floats, even whole
  // ones, fall through to the invalid type message.
  if (v.is_number_unsigned()) {
    std::uint64_t u = v.get<std::uint64_t>();
    // A number too large for `kind` is an invalid value, not an invalid type: 4294967296 read as
    // u32 fails here.
    if (u > max) return std::unexpected(invalid_value(v, kind));
    out = u;
    return {};
  }
  if (v.is_number_integer()) {  // signed kind
    std::int64_t i = v.get<std::int64_t>();
    // -1 is an invalid value for every unsigned kind.
    if (i < 0 || static_cast<std::uint64_t>(i) > max) return std::unexpected(invalid_value(v, kind));
    out = static_cast<std::uint64_t>(i);
    return {};
  }
  return std::unexpected(invalid_type(v, kind));
}

}  // namespace

ReadResult read_u64(const Json& v, std::uint64_t& out) {
  return read_unsigned(v, std::numeric_limits<std::uint64_t>::max(), "u64", out);
}

ReadResult read_u32(const Json& v, std::uint32_t& out) {
  std::uint64_t u = 0;
  if (auto r = read_unsigned(v, std::numeric_limits<std::uint32_t>::max(), "u32", u); !r) return r;
  out = static_cast<std::uint32_t>(u);
  return {};
}

ReadResult read_i64(const Json& v, std::int64_t& out) {
  if (v.is_number_unsigned()) {
    std::uint64_t u = v.get<std::uint64_t>();
    // Unsigned numbers from 9223372036854775808 up are invalid values for i64.
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::unexpected(invalid_value(v, "i64"));
    }
    out = static_cast<std::int64_t>(u);
    return {};
  }
  if (v.is_number_integer()) {
    out = v.get<std::int64_t>();
    return {};
  }
  return std::unexpected(invalid_type(v, "i64"));
}

ReadResult read_f64(const Json& v, double& out) {
  if (!v.is_number()) return std::unexpected(invalid_type(v, "f64"));
  // Any number kind is taken. Integers are converted to double, so very large ones can lose
  // precision.
  out = v.get<double>();
  return {};
}

ReadResult read_bool(const Json& v, bool& out) {
  if (!v.is_boolean()) return std::unexpected(invalid_type(v, "a boolean"));
  out = v.get<bool>();
  return {};
}

template <typename T, ReadResult (*Read)(const Json&, T&)>
static ReadResult read_optional(const Json& v, std::optional<T>& out) {
  if (v.is_null()) {
    out.reset();
    return {};
  }
  // Read into a local so that `out` stays untouched when the conversion fails.
  T value{};
  if (auto r = Read(v, value); !r) return r;
  out = value;
  return {};
}

ReadResult read_opt_u64(const Json& v, std::optional<std::uint64_t>& out) {
  return read_optional<std::uint64_t, read_u64>(v, out);
}
ReadResult read_opt_u32(const Json& v, std::optional<std::uint32_t>& out) {
  return read_optional<std::uint32_t, read_u32>(v, out);
}
ReadResult read_opt_i64(const Json& v, std::optional<std::int64_t>& out) {
  return read_optional<std::int64_t, read_i64>(v, out);
}
ReadResult read_opt_f64(const Json& v, std::optional<double>& out) { return read_optional<double, read_f64>(v, out); }
ReadResult read_opt_bool(const Json& v, std::optional<bool>& out) { return read_optional<bool, read_bool>(v, out); }

ReadResult read_opt_json(const Json& v, std::optional<Json>& out) {
  if (v.is_null()) {
    out.reset();
  } else {
    // Copies the value, while take_opt_json below moves it instead.
    out = v;
  }
  return {};
}

ReadResult take_opt_json(Json& v, std::optional<Json>& out) {
  if (v.is_null()) {
    out.reset();
  } else {
    // `v` is left moved-from, since the caller gives it up.
    out = std::move(v);
  }
  return {};
}

}  // namespace quorvel
