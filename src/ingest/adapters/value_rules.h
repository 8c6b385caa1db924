// The lenient value rules every import adapter reads trace fields with. Each
// rule gives a value or nullopt and never fails: a value of the wrong kind is
// simply not there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"

namespace quorvel {

// A JSON string gives its text (the empty text included); anything else,
// and a missing member, gives nullopt.
[[nodiscard]] std::optional<std::string> text_value(const Json* value);

// An unsigned 64-bit integer from a JSON integer without a minus sign, or
// from a text of an optional "+" and one or more ASCII digits; both must fit
// in 64 bits. Fractions, exponents (12.0, 1e3), signs "-", blanks and every
// other kind give nullopt.
[[nodiscard]] std::optional<std::uint64_t> unsigned_value(const Json* value);

// A double from any JSON number, or from a text that is a whole floating
// point number: optional sign, then digits with an optional fraction and an
// optional exponent ("1", "1.", ".5", "2.5e-3"), or inf, infinity or nan in
// any letter case. Non-finite results are kept.
[[nodiscard]] std::optional<double> number_value(const Json* value);
[[nodiscard]] std::optional<double> parse_number_text(std::string_view text);

// A JSON integer within the signed 64-bit range; texts, fractions and larger
// integers give nullopt.
[[nodiscard]] std::optional<std::int64_t> signed_index_value(const Json* value);

// The value as an optional record field: JSON null is absent.
[[nodiscard]] std::optional<Json> optional_json(Json value);

// A step's id: the JSON number equal to its step index.
[[nodiscard]] Json step_id(std::int64_t step_index);

// a + b, held at the largest value instead of wrapping around.
[[nodiscard]] std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b);

}  // namespace quorvel
