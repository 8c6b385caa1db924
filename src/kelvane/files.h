// The files kelvane reads and writes: whole UTF-8 JSON files, fixture names
// resolved inside the fixtures folder, and outputs replaced in one step.
// Errors are in the tool's printed form (kelvane/messages.h); operating-system
// errors name the path they concern.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/json.h"

namespace quorvel::kelvane {

// The one JSON value in the file at `path`: the read failure, the first
// fault of text that is not UTF-8, or the JSON reader's error (with line and
// column; a byte-order mark is not JSON).
[[nodiscard]] std::expected<Json, std::string> read_json_file(const std::filesystem::path& path);

// `name` joined to `folder`. A name that is absolute or steps out of the
// folder through a ".." component is refused, so a scenario file can only
// point at fixtures inside the fixtures folder.
[[nodiscard]] std::expected<std::filesystem::path, std::string> fixture_path(const std::filesystem::path& folder,
                                                                             std::string_view name);

// Replaces the whole file at `path` with `content` (a temporary file renamed
// into place: a failure leaves the earlier file as it was).
[[nodiscard]] std::expected<void, std::string> write_output_file(const std::filesystem::path& path,
                                                                 std::string_view content);

}  // namespace quorvel::kelvane
