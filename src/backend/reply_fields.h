// Small pieces shared by the writers of the backend's reply records.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ingest/json.h"

namespace quorvel {

// `key` and the text, or null when there is none.
inline void write_optional_text_field(JsonWriter& writer, std::string_view key, const std::optional<std::string>& text) {
  writer.key(key);
  writer.optional(text, [&](const std::string& s) { writer.string(s); });
}

}  // namespace quorvel
