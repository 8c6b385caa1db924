/*
 * Typed reads of one named member of a step's optional JSON metadata, each built on
 * metadata_member. Every helper fetches the member once and checks its JSON type before reading
 * it. A step with no metadata, an absent member and a member of the wrong type therefore all give
 * the same negative result: nullptr, nullopt or false.
 */
#include "diagnosis/metadata_members.h"

#include <limits>
#include <string>

#include "diagnosis/text.h"

namespace quorvel {

const Json* metadata_member(const NativeStep& step, std::string_view name) {
  return step.metadata ? find_member(*step.metadata, name) : nullptr;
}

std::optional<std::string_view> member_string(const NativeStep& step, std::string_view name) {
  const Json* member = metadata_member(step, name);
  if (member == nullptr || !member->is_string()) return std::nullopt;
  // The view refers to the string held inside the step's metadata, so it is valid only while that
  // metadata lives unchanged.
  return std::string_view(member->get_ref<const std::string&>());
}

bool member_equals(const NativeStep& step, std::string_view name, std::string_view word) {
  auto text = member_string(step, name);
  return text && trimmed_lower(*text) == word;
}

bool member_true(const NativeStep& step, std::string_view name) {
  const Json* member = metadata_member(step, name);
  return member != nullptr && member->is_boolean() && member->get<bool>();
}

// This is not the negation of member_true: both return false when the member is absent or is not a
// boolean.
bool member_false(const NativeStep& step, std::string_view name) {
  const Json* member = metadata_member(step, name);
  return member != nullptr && member->is_boolean() && !member->get<bool>();
}

bool member_nonempty_array(const NativeStep& step, std::string_view name) {
  const Json* member = metadata_member(step, name);
  return member != nullptr && member->is_array() && !member->empty();
}

std::optional<std::int64_t> member_integer(const NativeStep& step, std::string_view name) {
  const Json* member = metadata_member(step, name);
  if (member == nullptr) return std::nullopt;
  // This check comes before is_number_integer, which also accepts unsigned values. A value such as
  // 9223372036854775808 does not fit in int64_t, so it gives nullopt rather than being narrowed.
  if (member->is_number_unsigned()) {
    std::uint64_t u = member->get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  if (member->is_number_integer()) return member->get<std::int64_t>();
  return std::nullopt;
}

}  // namespace quorvel
