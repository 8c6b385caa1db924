// quorvel_desktop: builds the desktop shell with its plugins and the command
// dispatcher, builds the shell context on a thread of its own, and hands the
// main thread to the window's event loop until the window closes. Nothing is
// read from the command line.
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "main/dispatcher.h"
#include "platform/platform.h"
#include "platform/thread.h"
#include "shell/context.h"
#include "shell/invoke_key.h"
#include "shell/plugins/register.h"
#include "window/desktop_shell.h"

namespace {

constexpr std::size_t kContextThreadStack = std::size_t{8} * 1024 * 1024;

[[noreturn]] void fatal(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::exit(1);
}

int run_application() {
  // 1. The shell with a fresh invoke key.
  auto key = quorvel::draw_invoke_key();
  if (!key) fatal("error while running application: " + key.error());
  quorvel::ShellRouter shell(std::move(*key));
  // 2. Plugins: dialog, fs, opener, updater.
  quorvel::register_shell_plugins(shell, {window::native_dialogs(), window::desktop_url_opener()});
  // 3. Every other command goes to the dispatcher.
  shell.set_command_handler(quorvel::dispatch_command);
  // 4. The context, built on a thread with a large stack from the page
  //    assets in the program's constant data.
  const quorvel::PageAssets assets = quorvel::embedded_page_assets();
  std::optional<quorvel::ShellContext> context;
  auto built = platform::run_on_thread(kContextThreadStack, [&context, assets] {
    try {
      context = quorvel::build_shell_context(assets);
    } catch (...) {
      context.reset();
    }
  });
  if (!built) fatal(built.error());
  if (!context) {
    std::fprintf(stderr, "the generated shell context failed during its creation\n");
    return 101;
  }
  // 5. The window and its event loop.
  auto ran = window::run_shell(shell, *context, window::ShellOptions{});
  if (!ran) fatal("error while running application: " + ran.error());
  return *ran;
}

}  // namespace

int main() {
  platform::keep_freed_memory();
  return run_application();
}
