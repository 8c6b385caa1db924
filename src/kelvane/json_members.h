// Lenient lookups in the tool's JSON files: a member that is missing, or a
// value of the wrong type, reads as absent.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ingest/json.h"

namespace quorvel::kelvane {

// The member `key` of an object; nullptr when `value` is no object or has no
// such member.
[[nodiscard]] inline const Json* find_member(const Json& value, std::string_view key) {
  if (!value.is_object()) return nullptr;
  auto it = value.find(key);
  return it == value.end() ? nullptr : &*it;
}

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
