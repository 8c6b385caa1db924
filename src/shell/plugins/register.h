// Start-up's plugin registration: dialog, fs, opener and updater, in this
// order, over the desktop services the caller provides (the native ones in
// the program, scripted ones in tests).
#pragma once

#include <memory>

#include "shell/plugins/dialog.h"
#include "shell/plugins/opener.h"
#include "shell/router.h"

namespace quorvel {

struct DesktopServices {
  std::shared_ptr<DialogBackend> dialogs;
  std::shared_ptr<UrlOpener> opener;
};

void register_shell_plugins(ShellRouter& router, DesktopServices services);

}  // namespace quorvel
