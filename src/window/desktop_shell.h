// The desktop shell on this system: one native window with a web view that
// shows the embedded page, the event loop, and the native dialogs and URL
// opener behind the shell plugins. Only files in this folder include the
// windowing toolkit or the web engine; the operating system's other services
// stay in src/platform.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "shell/context.h"
#include "shell/plugins/dialog.h"
#include "shell/plugins/opener.h"
#include "shell/router.h"

namespace window {

struct ShellOptions {
  bool developer_tools = false;
  // Lets a WebDriver session drive the window. Test hosts only.
  bool automation = false;
  // Further scripts placed in the page's main frame after the bridge. Test
  // hosts only.
  std::vector<std::string> extra_page_scripts;
};

// Creates the window of `context` with its web view, serves the embedded page
// under the page origin, hands every call of the page to `router` and runs
// the event loop on the calling thread (the main thread) until the window
// closes. Returns the exit code: 0 when the window was closed, or the code a
// command asked for. Fails when no display can be opened or the web view's
// data folder cannot be resolved.
[[nodiscard]] std::expected<int, std::string> run_shell(quorvel::ShellRouter& router,
                                                        const quorvel::ShellContext& context,
                                                        const ShellOptions& options);

// The toolkit's save dialog and message boxes, shown over the shell's window
// without a nested main loop.
[[nodiscard]] std::shared_ptr<quorvel::DialogBackend> native_dialogs();

// The desktop's default handler for an address, started without a shell.
[[nodiscard]] std::shared_ptr<quorvel::UrlOpener> desktop_url_opener();

}  // namespace window
