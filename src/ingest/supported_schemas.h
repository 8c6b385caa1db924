// The schemas the import knows, as the page lists them.
#pragma once

#include <span>
#include <string>
#include <string_view>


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

// The rows as a compact JSON array of objects with the keys name, schema,
// supportLevel, adapterName and description, in that order.
[[nodiscard]] std::string write_supported_schemas();

}  // namespace quorvel
