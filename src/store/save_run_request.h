// What the page asks to store after an import: the request record, its size
// limits and the raw text that is kept of it.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/run.h"
#include "store/stored_records.h"

namespace quorvel {

// What the page asks to store after an import: the values of the new run
// (import_warnings required, may be empty; raw_payload_text only kept when
// store_raw_payload is true), and its steps.
struct SaveRunRequest : RunValues {
  std::optional<bool> store_raw_payload;  // absent counts as false
  std::vector<NativeStep> steps;          // required, may be empty
};

// The record reader conventions, kind "SaveRunRequest"; `import_warnings` and
// then `steps` are required.
[[nodiscard]] std::expected<SaveRunRequest, std::string> read_save_run_request(const Json& value);
// The same from a value the caller gives up: the steps and their raw values
// are moved into the request, not copied.
[[nodiscard]] std::expected<SaveRunRequest, std::string> take_save_run_request(Json& value);

// The first size limit the request breaks, in a fixed order: the six texts
// ("Run title exceeds the allowed size limit" ...), the warnings ("Too many
// import warnings supplied", "Import warning exceeds the allowed size limit"),
// the number of steps ("Run contains too many steps"), then each step's own
// checks. Touches neither the database nor the key file.
[[nodiscard]] std::expected<void, std::string> check_save_run_request(const SaveRunRequest& request);

// The raw text to keep: absent unless store_raw_payload is true and a text is
// given; a text over 65,536 bytes is cut to its first 65,536 characters.
[[nodiscard]] std::optional<std::string> kept_raw_payload(const SaveRunRequest& request);

}  // namespace quorvel
