// The schemas the import knows, as the page lists them.
#pragma once

#include <span>
#include <string_view>

#include "base/json.h"

namespace quorvel {

struct SupportedSchema {
  std::string_view name;  // display name
  std::string_view schema;
  std::string_view support_level;
  std::string_view adapter_name;
  std::string_view description;
};

// The five rows in the order the page shows them.
[[nodiscard]] std::span<const SupportedSchema> supported_schemas();

// One row as a JSON object with the keys name, schema, supportLevel,
// adapterName and description, in that order.
void write_json(JsonWriter& w, const SupportedSchema& row);

}  // namespace quorvel
