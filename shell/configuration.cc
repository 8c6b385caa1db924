// The shell configuration compiled into the desktop program.
#include "shell/context.h"

#include "shell/updater_identity.h"
#include "shell/updater_key.h"
#include "shell/version.h"

namespace quorvel {
namespace {

constexpr AppIdentity kIdentity{"Quorvel", QUORVEL_VERSION, "com.halvren.quorvel"};
constexpr SemanticVersion kVersion{QUORVEL_VERSION_MAJOR, QUORVEL_VERSION_MINOR, QUORVEL_VERSION_PATCH};

// The page reaches the shell through the web view's message channel, which
// needs no connection source; "ipc:" stays for the shell's own scheme.
constexpr std::string_view kPolicyDirectives[] = {
    "default-src 'self'",
    "script-src 'self'",
    "style-src 'self' 'unsafe-inline'",
    "img-src 'self' asset: data: blob:",
    "font-src 'self' data:",
    "connect-src 'self' ipc:",
    "object-src 'none'",
    "base-uri 'self'",
    "frame-ancestors 'none'",
    "form-action 'self'",
};

WindowConfig main_window() {
  WindowConfig window;
  window.label = "main";
  window.url = "/index.html";
  window.title = kIdentity.product_name;
  window.width = 800;
  window.height = 600;
  return window;
}

}  // namespace

UpdaterIdentity updater_identity() { return {kIdentity.version, QUORVEL_UPDATER_PUBKEY}; }

ShellContext build_shell_context(PageAssets assets) {
  ShellContext context;
  context.app = kIdentity;
  context.window = main_window();
  context.csp_directives = kPolicyDirectives;
  // The key of whoever signs this build's updates, set when the program is
  // configured; endpoints stay empty.
  context.updater = UpdaterSettings{{}, std::string(updater_identity().pubkey)};
  context.package = PackageInfo{"Quorvel", kVersion, "quorvel-desktop"};
  context.grants = main_window_grants();
  context.assets = assets;
  return context;
}

}  // namespace quorvel
