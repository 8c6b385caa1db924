// The commands that put imported runs into the store and take one out again:
// `save_imported_run` (argument `request`, a SaveRunRequest) and
// `get_run_detail` (argument `runId`). Both answer with the RunDetail JSON
// text or with one message, and keep no state between calls.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ingest/records.h"
#include "main/dispatcher.h"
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

// The first size limit the request breaks, in a fixed order: the six texts
// ("Run title exceeds the allowed size limit" ...), the warnings ("Too many
// import warnings supplied", "Import warning exceeds the allowed size limit"),
// the number of steps ("Run contains too many steps"), then each step's own
// checks. Touches neither the database nor the key file.
[[nodiscard]] std::expected<void, std::string> check_save_run_request(const SaveRunRequest& request);

// The raw text to keep: absent unless store_raw_payload is true and a text is
// given; a text over 65,536 bytes is cut to its first 65,536 characters.
[[nodiscard]] std::optional<std::string> kept_raw_payload(const SaveRunRequest& request);

// The command's answer for a loaded or saved run: its JSON text, or the
// message unchanged.
[[nodiscard]] Reply run_detail_response(const std::expected<RunDetail, std::string>& detail);

// Command handlers; each answers its call once.
void save_imported_run(CommandCall call);
void get_run_detail(CommandCall call);

}  // namespace quorvel
