/*
 * Grants are decided by table lookups: glob_match does whole-text wildcard matching, url_in_scope
 * combines the allow and deny lists through it, and grant_allows finds a command's row and tests
 * its entries against the caller.
 */
#include "shell/grants.h"

#include <algorithm>

namespace quorvel {

bool glob_match(std::string_view pattern, std::string_view text) {
  // Greedy match with one backtrack point: the last "*" seen.
  std::size_t p = 0, t = 0;
  std::size_t star = std::string_view::npos, resume = 0;
  // For pattern "a*c" and text "abbc": a matches, * sets star=1 and resume=1, each failed c
  // against b moves resume on by one, then c matches and the pattern is used up, so the result is
  // true.
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool url_in_scope(const UrlScope& scope, std::string_view url) {
  auto matches = [url](std::string_view pattern) { return glob_match(pattern, url); };
  // An empty allow list admits no URL, and a deny match wins over any allow match.
  return std::ranges::any_of(scope.allow, matches) && std::ranges::none_of(scope.deny, matches);
}

bool grant_allows(const PermissionGrants& grants, std::string_view key, const CallOrigin& origin) {
  auto row = std::ranges::find(grants.commands, key, &GrantRow::key);
  if (row == grants.commands.end()) return false;
  return std::ranges::any_of(row->entries, [&](const GrantEntry& entry) {
    return entry.context == GrantContext::kLocal && origin.local &&
           glob_match(entry.window_pattern, origin.window_label);
  });
}

}  // namespace quorvel
