// The files kelvane reads and writes: whole UTF-8 JSON files, fixture names
// resolved inside the fixtures folder, and outputs replaced together.
// Errors are in the tool's printed form (kelvane/messages.h) and name the file
// they concern.
#pragma once

#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "base/json.h"
#include "platform/files.h"

namespace quorvel::kelvane {

// The one JSON value in the file at `path`: the read failure, the first
// fault of text that is not UTF-8, or the JSON reader's error (with line and
// column; a byte-order mark is not JSON), each after the file's path.
[[nodiscard]] std::expected<Json, std::string> read_json_file(const std::filesystem::path& path);

// `name` joined to `folder`. A name that is absolute or steps out of the
// folder through a ".." component is refused, so a scenario file can only
// point at fixtures inside the fixtures folder.
[[nodiscard]] std::expected<std::filesystem::path, std::string> fixture_path(const std::filesystem::path& folder,
                                                                             std::string_view name);

// Replaces the whole content of every output in `outputs`, all of them or
// none (platform::replace_files): on any failure every earlier output is left
// as it was. A read-only earlier output is a failure, not replaced. The error
// names the output it concerns.
[[nodiscard]] std::expected<void, std::string> write_output_files(std::span<const platform::FileContent> outputs);

}  // namespace quorvel::kelvane
