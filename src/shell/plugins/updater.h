// The updater plugin. Its configuration names no update endpoint: updates are
// installed only through the program's own command, which supplies the
// endpoint. Its commands, granted but unused by the page, therefore answer
// that no endpoint is configured.
#pragma once

#include <memory>

#include "shell/plugin.h"

namespace quorvel {

[[nodiscard]] std::unique_ptr<ShellPlugin> make_updater_plugin();

}  // namespace quorvel
