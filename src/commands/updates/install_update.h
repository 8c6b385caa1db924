// `install_update`: installs the release that the backend's update manifest
// offers for the caller's release triple (argument `payload`, a
// CheckForUpdatesRequest).
//
// The handler returns at once: the work runs as a task on the shell's
// asynchronous run time, off the main loop. The task decodes and validates
// the triple, points a new updater at <base URL>/update-manifest with the
// query currentVersion, platform and channel, checks for an installable
// update, and downloads, verifies and starts it. When the installer has
// started, the task asks the shell to end the program with exit code 0 and
// the page gets no answer; otherwise the answer is one of
//
//   the argument and validation messages of the release triple
//   "Failed to parse updater manifest URL: {}"
//   "Failed to configure updater endpoints: {}"
//   "Failed to build updater: {}"
//   "Failed to check installable update: {}"
//   "No installable update is currently available."
//   "Failed to download and install update: {}"
//
// and the program goes on unchanged.
#pragma once

#include <expected>
#include <string>

#include "call/command.h"
#include "updates/updater.h"

namespace quorvel {

void install_update(CommandCall call);

// What the task builds its updater from. The desktop program takes the
// shell configuration's updater settings and the system's temporary folder;
// tests bring their own key, server authority and folders.
struct InstallUpdateSetup {
  UpdaterConfig config;
  UpdaterTransport transport;
};

// Spawns the task for `call` on the call's shell (runs it on the calling
// thread when the call has none) with `setup`.
void start_install_update(CommandCall call, InstallUpdateSetup setup);

// The task's work up to the start of the installer: nothing when it started,
// else the answer's message.
[[nodiscard]] std::expected<void, std::string> run_install_update(const CommandPayload& payload,
                                                                  const InstallUpdateSetup& setup);

}  // namespace quorvel
