// The script the shell places in the page before any of the page's own
// scripts run, in the main frame of the page origin only. It defines the
// page-side invoke function `window.__quorvelShell.invoke(cmd, args,
// options)`, which carries the invoke key with every call, and stands in for
// the dialog and opener plugins' page scripts: alert and confirm become
// native dialogs, and web links meant for a new window open in the desktop's
// browser.
#pragma once

#include <string>
#include <string_view>

namespace quorvel {

// Name of the web view's message channel the bridge posts calls to.
inline constexpr std::string_view kIpcChannel = "quorvelIpc";

[[nodiscard]] std::string bridge_script(std::string_view invoke_key);

}  // namespace quorvel
