// The strict JSON reader and the compact writer: any text the reader accepts
// is written as compact text that reads back to the same value and is
// written again byte for byte; the indented form reads back to it as well.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/json.h"
#include "fuzz_support.h"

using namespace quorvel;
using quorvel::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto value = parse_json(fuzz::as_text(data, size));
  if (!value) {
    require(!value.error().empty(), "a refusal without a message");
    return 0;
  }
  const std::string compact = to_json_text(*value);
  auto again = parse_json(compact);
  require(again.has_value(), "the compact text does not read back: " + (again ? "" : again.error()));
  require(*again == *value, "the compact text reads back to another value");
  require(to_json_text(*again) == compact, "the compact text is not written the same way twice");

  std::string indented;
  write_json_indented(*value, indented);
  auto from_indented = parse_json(indented);
  require(from_indented.has_value(), "the indented text does not read back");
  require(to_json_text(*from_indented) == compact, "the indented text reads back to another value");
  (void)describe_json(*value);
  return 0;
}
