// The identity the system gives this machine, the seed of the device
// identifier.
#pragma once

#include <expected>
#include <filesystem>
#include <span>
#include <string>

namespace platform {

// The first line of /etc/machine-id, or, when that file cannot be read or
// holds none, of /var/lib/dbus/machine-id, without the white space around it.
// Fails, saying why, when neither file gives a non-empty identity.
[[nodiscard]] std::expected<std::string, std::string> machine_identity();

// The same over `files`, tried in order.
[[nodiscard]] std::expected<std::string, std::string> machine_identity_from(
    std::span<const std::filesystem::path> files);

}  // namespace platform
