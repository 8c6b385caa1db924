// The permission grants of the window "main".
//
// The window holds the default permission sets of the shell's built-in
// plugins and of the dialog, opener and updater plugins, dialog "save" once
// more on its own, and fs "write_text_file" without a path scope. Resolved,
// they grant the keys below to local pages of the window "main" and give the
// opener the URL scope of mail, telephone and web addresses. The file-writing
// command writes only where the save dialog admitted a file at run time.
#include "shell/grants.h"

namespace quorvel {
namespace {

constexpr GrantEntry kMainWindow[] = {{GrantContext::kLocal, "main"}};
// "save" is reached through two permissions and carries one entry for each.
constexpr GrantEntry kMainWindowTwice[] = {{GrantContext::kLocal, "main"}, {GrantContext::kLocal, "main"}};
constexpr std::span<const GrantEntry> kOnce{kMainWindow};
constexpr std::span<const GrantEntry> kTwice{kMainWindowTwice};

constexpr GrantRow kGrantedCommands[] = {
    // app
    {"plugin:app|bundle_type", kOnce},
    {"plugin:app|identifier", kOnce},
    {"plugin:app|name", kOnce},
    {"plugin:app|register_listener", kOnce},
    {"plugin:app|remove_listener", kOnce},
    {"plugin:app|shell_version", kOnce},
    {"plugin:app|version", kOnce},
    // dialog
    {"plugin:dialog|ask", kOnce},
    {"plugin:dialog|confirm", kOnce},
    {"plugin:dialog|message", kOnce},
    {"plugin:dialog|open", kOnce},
    {"plugin:dialog|save", kTwice},
    // event
    {"plugin:event|emit", kOnce},
    {"plugin:event|emit_to", kOnce},
    {"plugin:event|listen", kOnce},
    {"plugin:event|unlisten", kOnce},
    // fs
    {"plugin:fs|write_text_file", kOnce},
    // image
    {"plugin:image|from_bytes", kOnce},
    {"plugin:image|from_path", kOnce},
    {"plugin:image|new", kOnce},
    {"plugin:image|rgba", kOnce},
    {"plugin:image|size", kOnce},
    // menu
    {"plugin:menu|append", kOnce},
    {"plugin:menu|create_default", kOnce},
    {"plugin:menu|get", kOnce},
    {"plugin:menu|insert", kOnce},
    {"plugin:menu|is_checked", kOnce},
    {"plugin:menu|is_enabled", kOnce},
    {"plugin:menu|items", kOnce},
    {"plugin:menu|new", kOnce},
    {"plugin:menu|popup", kOnce},
    {"plugin:menu|prepend", kOnce},
    {"plugin:menu|remove", kOnce},
    {"plugin:menu|remove_at", kOnce},
    {"plugin:menu|set_accelerator", kOnce},
    {"plugin:menu|set_as_app_menu", kOnce},
    {"plugin:menu|set_as_help_menu_for_nsapp", kOnce},
    {"plugin:menu|set_as_window_menu", kOnce},
    {"plugin:menu|set_as_windows_menu_for_nsapp", kOnce},
    {"plugin:menu|set_checked", kOnce},
    {"plugin:menu|set_enabled", kOnce},
    {"plugin:menu|set_icon", kOnce},
    {"plugin:menu|set_text", kOnce},
    {"plugin:menu|text", kOnce},
    // opener
    {"plugin:opener|open_url", kOnce},
    {"plugin:opener|reveal_item_in_dir", kOnce},
    // path
    {"plugin:path|basename", kOnce},
    {"plugin:path|dirname", kOnce},
    {"plugin:path|extname", kOnce},
    {"plugin:path|is_absolute", kOnce},
    {"plugin:path|join", kOnce},
    {"plugin:path|normalize", kOnce},
    {"plugin:path|resolve", kOnce},
    {"plugin:path|resolve_directory", kOnce},
    // resources
    {"plugin:resources|close", kOnce},
    // tray
    {"plugin:tray|get_by_id", kOnce},
    {"plugin:tray|new", kOnce},
    {"plugin:tray|remove_by_id", kOnce},
    {"plugin:tray|set_icon", kOnce},
    {"plugin:tray|set_icon_as_template", kOnce},
    {"plugin:tray|set_menu", kOnce},
    {"plugin:tray|set_show_menu_on_left_click", kOnce},
    {"plugin:tray|set_temp_dir_path", kOnce},
    {"plugin:tray|set_title", kOnce},
    {"plugin:tray|set_tooltip", kOnce},
    {"plugin:tray|set_visible", kOnce},
    // updater
    {"plugin:updater|check", kOnce},
    {"plugin:updater|download", kOnce},
    {"plugin:updater|download_and_install", kOnce},
    {"plugin:updater|install", kOnce},
    // webview
    {"plugin:webview|get_all_webviews", kOnce},
    {"plugin:webview|internal_toggle_devtools", kOnce},
    {"plugin:webview|webview_position", kOnce},
    {"plugin:webview|webview_size", kOnce},
    // window
    {"plugin:window|available_monitors", kOnce},
    {"plugin:window|current_monitor", kOnce},
    {"plugin:window|cursor_position", kOnce},
    {"plugin:window|get_all_windows", kOnce},
    {"plugin:window|inner_position", kOnce},
    {"plugin:window|inner_size", kOnce},
    {"plugin:window|internal_toggle_maximize", kOnce},
    {"plugin:window|is_always_on_top", kOnce},
    {"plugin:window|is_closable", kOnce},
    {"plugin:window|is_decorated", kOnce},
    {"plugin:window|is_enabled", kOnce},
    {"plugin:window|is_focused", kOnce},
    {"plugin:window|is_fullscreen", kOnce},
    {"plugin:window|is_maximizable", kOnce},
    {"plugin:window|is_maximized", kOnce},
    {"plugin:window|is_minimizable", kOnce},
    {"plugin:window|is_minimized", kOnce},
    {"plugin:window|is_resizable", kOnce},
    {"plugin:window|is_visible", kOnce},
    {"plugin:window|monitor_from_point", kOnce},
    {"plugin:window|outer_position", kOnce},
    {"plugin:window|outer_size", kOnce},
    {"plugin:window|primary_monitor", kOnce},
    {"plugin:window|scale_factor", kOnce},
    {"plugin:window|theme", kOnce},
    {"plugin:window|title", kOnce},
};

constexpr std::string_view kOpenerAllow[] = {"mailto:*", "tel:*", "http://*", "https://*"};

}  // namespace

PermissionGrants main_window_grants() { return PermissionGrants{kGrantedCommands, UrlScope{kOpenerAllow, {}}}; }

}  // namespace quorvel
