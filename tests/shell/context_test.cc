/*
 * Checks the fixed settings build_shell_context produces without any page assets: the program
 * identity, the version and key the updater works with, the main window's configuration, and the
 * command grants given to the main window. It also checks that updater_identity reports the same
 * version and key as the context.
 */
#include "shell/context.h"

#include <gtest/gtest.h>

#include <map>

#include "shell/updater_identity.h"

namespace quorvel {
namespace {

// Joins the three numeric parts so the package version can be compared with the program's version
// text.
std::string version_text(const SemanticVersion& v) {
  return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
}

TEST(ShellContextTest, HoldsTheProgramsIdentityWindowAndUpdaterSettings) {
  const ShellContext context = build_shell_context(PageAssets{});
  EXPECT_EQ(context.app.product_name, "Quorvel");
  EXPECT_EQ(context.app.version, "0.2.1");
  EXPECT_EQ(context.app.identifier, "com.halvren.quorvel");
  // The version the updater compares offers with is the one the program shows.
  EXPECT_EQ(context.package.name, "Quorvel");
  EXPECT_EQ(version_text(context.package.version), context.app.version);
  EXPECT_EQ(context.package.package_name, "quorvel-desktop");

  const WindowConfig& w = context.window;
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.url, "/index.html");
  EXPECT_EQ(w.title, "Quorvel");
  EXPECT_EQ(w.width, 800);
  EXPECT_EQ(w.height, 600);
  // Every window flag is listed in exactly one group, so changing any default fails one check.
  const bool on[] = {w.resizable, w.maximizable, w.minimizable, w.closable,
                     w.focus,     w.visible,     w.decorations, w.drag_drop_enabled};
  const bool off[] = {w.center,       w.fullscreen, w.maximized,   w.always_on_top,
                      w.skip_taskbar, w.incognito,  w.zoom_hotkeys};
  for (bool setting : on) EXPECT_TRUE(setting);
  for (bool setting : off) EXPECT_FALSE(setting);

  // No endpoint: only install_update supplies one. The key is empty (a build
  // that refuses updates) or the 152-character key text.
  EXPECT_TRUE(context.updater.endpoints.empty());
  EXPECT_TRUE(context.updater.pubkey.empty() || context.updater.pubkey.size() == 152u);
  // What install_update reads instead of the whole context: the same two.
  const UpdaterIdentity identity = updater_identity();
  EXPECT_EQ(identity.version, context.app.version);
  EXPECT_EQ(identity.pubkey, context.updater.pubkey);
}

TEST(ShellContextTest, GrantsTheMainWindowExactlyItsHundredPluginCommands) {
  const ShellContext context = build_shell_context(PageAssets{});
  std::map<std::string, int> keys_per_plugin;
  std::map<std::string, std::size_t> entries_per_key;
  // Each key must have the form plugin:<name>|<command>; keys are counted per plugin name and must
  // appear only once.
  for (const GrantRow& row : context.grants.commands) {
    ASSERT_TRUE(row.key.starts_with("plugin:")) << row.key;
    const std::size_t bar = row.key.find('|');
    ASSERT_NE(bar, std::string_view::npos) << row.key;
    // Seven is the length of plugin:, so the slice runs from there to the bar and yields the
    // plugin name.
    ++keys_per_plugin[std::string(row.key.substr(7, bar - 7))];
    EXPECT_TRUE(entries_per_key.emplace(std::string(row.key), row.entries.size()).second) << "twice: " << row.key;
    for (const GrantEntry& entry : row.entries) {
      EXPECT_EQ(entry.context, GrantContext::kLocal);
      EXPECT_EQ(entry.window_pattern, "main");
    }
  }
  // The counts add up to 100, matching the number of distinct keys checked below.
  const std::map<std::string, int> expected = {
      {"app", 7},  {"dialog", 5},    {"event", 4}, {"fs", 1},      {"image", 5},   {"menu", 22},   {"opener", 2},
      {"path", 8}, {"resources", 1}, {"tray", 11}, {"updater", 4}, {"webview", 4}, {"window", 26},
  };
  EXPECT_EQ(keys_per_plugin, expected);
  EXPECT_EQ(entries_per_key.size(), 100u);
  for (const auto& [key, entries] : entries_per_key) {
    // dialog|save is the only key granted through two entries.
    EXPECT_EQ(entries, key == "plugin:dialog|save" ? 2u : 1u) << key;
  }

  const std::vector<std::string_view> allow(context.grants.opener.allow.begin(), context.grants.opener.allow.end());
  // The opener allow list is compared in order, not as a set.
  EXPECT_EQ(allow, (std::vector<std::string_view>{"mailto:*", "tel:*", "http://*", "https://*"}));
  EXPECT_TRUE(context.grants.opener.deny.empty());
}

}  // namespace
}  // namespace quorvel
