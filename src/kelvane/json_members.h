// Lenient lookups in the tool's JSON files: a member that is missing, or a
// value of the wrong type, reads as absent.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"

namespace quorvel::kelvane {

// The value as a text; nullopt for any other type.
[[nodiscard]] inline std::optional<std::string> text_value(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  return value.get<std::string>();
}

// The member `key` as a text; nullopt when missing or of another type.
[[nodiscard]] inline std::optional<std::string> text_member(const Json& value, std::string_view key) {
  const Json* member = find_member(value, key);
  return member == nullptr ? std::nullopt : text_value(*member);
}

}  // namespace quorvel::kelvane
