// The device identifier: a stable, anonymous text that stands for one
// installation, "quorvel-device-" and the 64 lower-case hexadecimal digits of
// the SHA-256 of a seed. It is derived once and kept in `device-id.txt` in the
// folder `Quorvel` of the local data folder; later calls read it back. The
// seed is the machine's identity, so every account of one machine derives the
// same identifier; without one it is 32 random bytes, and the identifier then
// stays stable only because it is saved.
//
// The file holds exactly the identifier's bytes and is readable by its owner
// only; the folders created for it are private too. Nothing is kept in memory
// between calls.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "call/command.h"

namespace quorvel {

// `Quorvel/device-id.txt` below the local data folder, or
// "Failed to resolve local app data directory.".
[[nodiscard]] std::expected<std::filesystem::path, std::string> device_id_path();

// The source of the machine's identity: its text, or why there is none.
using MachineIdentitySource = std::expected<std::string, std::string> (*)();

// The saved identifier (the file's text without surrounding Unicode white
// space, taken as it is when anything remains; only a regular file of at
// most 4 KiB is read), or a newly derived one, saved before it is returned.
// Messages: the path's, "Failed to read saved device id: {}" (the file's
// path and why it cannot be read, or the fault of text that is not UTF-8),
// "Failed to generate device id seed: {}", "Failed to create device id
// directory: {}", "Failed to save device id: {}".
[[nodiscard]] std::expected<std::string, std::string> resolve_device_id(MachineIdentitySource identity);
[[nodiscard]] std::expected<std::string, std::string> resolve_device_id();

// The command: takes no argument, answers the identifier as a JSON string.
void get_device_id(CommandCall call);

}  // namespace quorvel
