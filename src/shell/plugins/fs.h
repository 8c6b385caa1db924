// The fs plugin: "write_text_file" writes the call's raw bytes to a file the
// user confirmed in the save dialog during this run, and to no other path.
// The path travels percent-encoded in the header "path" (a plain path or a
// file URL); the header "options" may hold the write options as JSON text,
// which this build does not use: the file is created or its content replaced.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "shell/plugin.h"
#include "shell/plugins/admitted_paths.h"

namespace quorvel {

// Decodes %XX escapes (either case of hex digit); fails on a broken escape.
[[nodiscard]] std::expected<std::string, std::string> percent_decode(std::string_view text);

// The local path named by a path header: percent-decoded, and for a
// "file://" URL its path part decoded once more. Fails for another URL or a
// file URL naming a remote host.
[[nodiscard]] std::expected<std::string, std::string> path_from_header(std::string_view header);

[[nodiscard]] std::unique_ptr<ShellPlugin> make_fs_plugin(std::shared_ptr<AdmittedPaths> admitted);

}  // namespace quorvel
