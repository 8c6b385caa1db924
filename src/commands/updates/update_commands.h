// The page's update commands: `check_for_updates` and
// `record_release_install`, each taking its request under the argument key
// `payload`, checking the release triple, calling the backend once and
// answering with the backend's reply record.
#pragma once

#include "call/command.h"

namespace quorvel {

void check_for_updates(CommandCall call);
void record_release_install(CommandCall call);

}  // namespace quorvel
