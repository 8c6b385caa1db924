/*
 * Checks the pattern matching behind the permission grants: glob_match on its own, grant_allows
 * for the main window's plugin command keys, and url_in_scope for the opener's address lists,
 * including how deny patterns interact with allow patterns.
 */
#include "shell/grants.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(GlobMatchTest, StarStandsForAnyText) {
  struct Case {
    const char* pattern;
    const char* text;
    bool match;
  };
  // A star matches any run of text, including none, and the whole text must match from start to
  // end, so text after the last literal fails; an empty pattern matches only empty text.
  const Case cases[] = {
      {"https://*", "https://example.com/a?b", true},
      {"https://*", "https://", true},
      {"https://*", "http://example.com", false},
      {"https://*", "xhttps://example.com", false},
      {"main", "main", true},
      {"main", "main2", false},
      {"m*n", "main", true},
      {"*a*b", "xxaxxb", true},
      {"*a*b", "xxaxxbc", false},
      {"*", "", true},
      {"", "", true},
      {"", "x", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.text);
    EXPECT_EQ(glob_match(c.pattern, c.text), c.match);
  }
}

TEST(MainWindowGrantsTest, AdmitsOnlyGrantedPluginCommandsOfLocalMainWindowPages) {
  const PermissionGrants grants = main_window_grants();
  const CallOrigin main_page{true, "main"};
  struct Case {
    const char* key;
    CallOrigin origin;
    bool allowed;
  };
  // Keys match exactly, so a change of case, a trailing space or a missing command part refuses
  // the call, and keys without the plugin prefix are never granted. A CallOrigin with false as its
  // first field is refused, as are callers in a window labelled other or with an empty label.
  const Case cases[] = {
      {"plugin:dialog|save", main_page, true},
      {"plugin:dialog|message", main_page, true},
      {"plugin:dialog|confirm", main_page, true},
      {"plugin:fs|write_text_file", main_page, true},
      {"plugin:opener|open_url", main_page, true},
      {"plugin:updater|check", main_page, true},
      {"plugin:window|title", main_page, true},
      {"plugin:fs|read_text_file", main_page, false},
      {"plugin:fs|write_file", main_page, false},
      {"plugin:opener|open_path", main_page, false},
      {"plugin:dialog|Save", main_page, false},
      {"plugin:dialog|save ", main_page, false},
      {"plugin:dialog", main_page, false},
      {"list_runs", main_page, false},  // the program's own commands are not grant keys
      {"plugin:dialog|save", CallOrigin{false, "main"}, false},
      {"plugin:dialog|save", CallOrigin{true, "other"}, false},
      {"plugin:dialog|save", CallOrigin{true, ""}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(grant_allows(grants, c.key, c.origin), c.allowed);
  }
}

TEST(MainWindowGrantsTest, OpenerScopeAdmitsWebMailAndTelephoneAddressesOnly) {
  const UrlScope scope = main_window_grants().opener;
  struct Case {
    const char* url;
    bool allowed;
  };
  // Only the four allowed schemes pass, and matching is case-sensitive, so an upper-case scheme is
  // refused; a bare host or empty text matches no pattern.
  const Case cases[] = {
      {"https://example.com/download", true}, {"http://example.com", true},
      {"mailto:someone@example.com", true},   {"tel:+441234", true},
      {"file:///etc/passwd", false},          {"example.com", false},
      {"javascript:alert(1)", false},         {"ftp://example.com", false},
      {"HTTPS://example.com", false},         {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(url_in_scope(scope, c.url), c.allowed);
  }
}

TEST(UrlScopeTest, DenyPatternsWin) {
  constexpr std::string_view allow[] = {"https://*"};
  constexpr std::string_view deny[] = {"https://blocked.example/*"};
  // A URL matched by both lists is refused, since a deny pattern overrides an allow pattern.
  const UrlScope scope{allow, deny};
  EXPECT_TRUE(url_in_scope(scope, "https://ok.example/"));
  EXPECT_FALSE(url_in_scope(scope, "https://blocked.example/x"));
}

}  // namespace
}  // namespace quorvel
