// The shell context: everything the shell needs to open the program's one
// window and serve its page, fixed when the program is built. The desktop
// program reads no configuration file; start-up builds this record once and
// hands it to the shell, which only reads it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shell/grants.h"
#include "shell/page_assets.h"

namespace quorvel {

struct AppIdentity {
  std::string_view product_name;  // "Quorvel"
  std::string_view version;       // "major.minor.patch"
  std::string_view identifier;    // reverse-domain name towards the system
};

// The one window. Settings the configuration leaves to the shell keep the
// shell's defaults and are not listed.
struct WindowConfig {
  std::string_view label;  // "main"; the grants name it
  std::string_view url;    // page key the window opens
  std::string_view title;
  double width = 0;
  double height = 0;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool focus = true;
  bool visible = true;
  bool decorations = true;
  bool center = false;
  bool fullscreen = false;
  bool maximized = false;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool incognito = false;  // the web view keeps its data between starts
  bool zoom_hotkeys = false;
  bool drag_drop_enabled = true;  // the shell, not the page, takes dropped files
};

struct SemanticVersion {
  int major = 0;
  int minor = 0;
  int patch = 0;
};

struct PackageInfo {
  std::string_view name;
  SemanticVersion version;
  std::string_view package_name;
};

// The updater's section of the plugin settings.
struct UpdaterSettings {
  std::vector<std::string> endpoints;  // empty: install_update supplies one
  std::string pubkey;                  // base64 signature public key
};

struct ShellContext {
  AppIdentity app;
  WindowConfig window;
  std::span<const std::string_view> csp_directives;  // before the page's hashes
  UpdaterSettings updater;
  PackageInfo package;
  PermissionGrants grants;
  PageAssets assets;
};

// Straight-line construction from the program's constants and `assets`.
// Reads no file, environment variable or argument.
[[nodiscard]] ShellContext build_shell_context(PageAssets assets);

// The content security policy sent with the HTML page `page_key`: the
// directives joined by "; ", the script sources completed with the global
// script hashes and the page's own inline-script hashes.
[[nodiscard]] std::string content_security_policy(const ShellContext& context, std::string_view page_key);

}  // namespace quorvel
