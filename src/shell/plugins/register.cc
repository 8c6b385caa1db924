#include "shell/plugins/register.h"

#include "shell/plugins/fs.h"
#include "shell/plugins/updater.h"

namespace quorvel {

void register_shell_plugins(ShellRouter& router, DesktopServices services) {
  // The save dialog admits the files the file writer may write.
  auto admitted = std::make_shared<AdmittedPaths>();
  router.add_plugin(make_dialog_plugin(std::move(services.dialogs), admitted));
  router.add_plugin(make_fs_plugin(admitted));
  router.add_plugin(make_opener_plugin(std::move(services.opener), main_window_grants().opener));
  router.add_plugin(make_updater_plugin());
}

}  // namespace quorvel
