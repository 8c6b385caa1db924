// Permission grants: which plugin commands a page may call. The program's own
// commands (names without the "plugin:" prefix) need no grant; a plugin
// command runs only when the grant table holds its key ("plugin:NAME|command")
// with an entry that matches the calling page. The table is fixed when the
// program is built and never changes while it runs, so checks need no lock.
#pragma once

#include <span>
#include <string_view>

namespace quorvel {

// Where a calling page comes from. Only pages the shell serves from the
// program's own embedded assets are local.
enum class GrantContext { kLocal };

// One way in which a key is granted: to local pages of the windows whose
// label matches `window_pattern` ("*" stands for any text).
struct GrantEntry {
  GrantContext context;
  std::string_view window_pattern;
};

struct GrantRow {
  std::string_view key;  // "plugin:dialog|save"
  std::span<const GrantEntry> entries;
};

// Allow and deny lists of URL patterns; "*" stands for any text.
struct UrlScope {
  std::span<const std::string_view> allow;
  std::span<const std::string_view> deny;
};

struct PermissionGrants {
  std::span<const GrantRow> commands;
  UrlScope opener;  // the URLs plugin:opener|open_url may open
};

// The grants of the window "main", compiled into the program.
[[nodiscard]] PermissionGrants main_window_grants();

// What the shell knows about the page that made a call.
struct CallOrigin {
  bool local = false;             // the page is served from the embedded assets
  std::string_view window_label;  // label of the calling window
};

// True when `key` is in the table with an entry matching `origin`.
[[nodiscard]] bool grant_allows(const PermissionGrants& grants, std::string_view key, const CallOrigin& origin);

// True when `url` matches an allow pattern and no deny pattern.
[[nodiscard]] bool url_in_scope(const UrlScope& scope, std::string_view url);

// Whole-text match of `pattern`, in which "*" stands for any text (the empty
// one included) and every other character for itself.
[[nodiscard]] bool glob_match(std::string_view pattern, std::string_view text);

}  // namespace quorvel
