// How the engine's rules read members of a step's metadata. Only a metadata
// that is a JSON object has members; names match exactly, case included.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "records/run.h"

namespace quorvel {

// The member's value, or nullptr when the metadata has no such member.
[[nodiscard]] const Json* metadata_member(const NativeStep& step, std::string_view name);

// The member's string, when it is a JSON string.
[[nodiscard]] std::optional<std::string_view> member_string(const NativeStep& step, std::string_view name);

// The member is a JSON string that, trimmed and lower-cased, equals `word`.
[[nodiscard]] bool member_equals(const NativeStep& step, std::string_view name, std::string_view word);

// The member is the JSON boolean true (a string "true" does not count).
[[nodiscard]] bool member_true(const NativeStep& step, std::string_view name);

// The member is the JSON boolean false.
[[nodiscard]] bool member_false(const NativeStep& step, std::string_view name);

// The member is a JSON array with at least one element.
[[nodiscard]] bool member_nonempty_array(const NativeStep& step, std::string_view name);

// The member's value when it is a JSON integer within the signed 64-bit
// range; a number with a fraction or exponent never counts.
[[nodiscard]] std::optional<std::int64_t> member_integer(const NativeStep& step, std::string_view name);

}  // namespace quorvel
