/*
 * Tests two things: how a proxy is chosen from environment variables, and how hosts are matched
 * against a NO_PROXY list. Each selection case passes its variables as a map that the EnvLookup
 * lambda searches, so the real process environment is neither read nor changed.
 */
#include "backend/proxy.h"

#include <gtest/gtest.h>

#include <map>

namespace quorvel {
namespace {

TEST(ProxyTest, PicksTheVariableOfTheSchemeThenAllProxy) {
  struct Case {
    std::map<std::string, std::string> env;
    const char* scheme;
    const char* proxy;
  };
  // The cases fix an order: the scheme's lowercase variable, then its uppercase form, then the
  // all-scheme variables. An empty value is skipped as if unset, https never falls back to
  // HTTP_PROXY, and for http a lowercase all_proxy loses to HTTP_PROXY. A matching NO_PROXY gives
  // an empty result, and so does "*" behind an empty no_proxy.
  const Case cases[] = {
      {{}, "http", ""},
      {{{"HTTP_PROXY", "http://up:1"}}, "http", "http://up:1"},
      {{{"http_proxy", "http://low:1"}, {"HTTP_PROXY", "http://up:1"}}, "http", "http://low:1"},
      {{{"http_proxy", ""}, {"HTTP_PROXY", "http://up:1"}}, "http", "http://up:1"},
      {{{"HTTP_PROXY", "http://up:1"}}, "https", ""},
      {{{"HTTPS_PROXY", "http://s:1"}, {"HTTP_PROXY", "http://up:1"}}, "https", "http://s:1"},
      {{{"https_proxy", "http://ls:1"}}, "https", "http://ls:1"},
      {{{"ALL_PROXY", "socks5://a:1"}}, "https", "socks5://a:1"},
      {{{"all_proxy", "http://la:1"}, {"HTTP_PROXY", "http://up:1"}}, "http", "http://up:1"},
      {{{"HTTP_PROXY", "http://up:1"}, {"NO_PROXY", "backend.example"}}, "http", ""},
      {{{"HTTP_PROXY", "http://up:1"}, {"no_proxy", ""}, {"NO_PROXY", "*"}}, "http", ""},
  };
  for (const Case& c : cases) {
    std::string trace = c.scheme;
    // The trace lists the scheme and every variable, so a failure points to one of the eleven
    // cases.
    for (const auto& [k, v] : c.env) trace += " " + k + "=" + v;
    SCOPED_TRACE(trace);
    // Returning nullopt for absent names keeps an unset variable apart from an empty one, which
    // the empty http_proxy case depends on.
    EnvLookup env = [&](const char* name) -> std::optional<std::string> {
      auto it = c.env.find(name);
      if (it == c.env.end()) return std::nullopt;
      return it->second;
    };
    EXPECT_EQ(proxy_for(c.scheme, "backend.example", env), c.proxy);
  }
}

TEST(ProxyTest, NoProxyMatchesNamesSuffixesAddressesAndBlocks) {
  struct Case {
    const char* list;
    const char* host;
    bool direct;
  };
  const Case cases[] = {
      {"", "example.com", false},
      {"*", "example.com", true},
      {"example.com", "example.com", true},
      {"example.com", "API.Example.COM", true},
      {"example.com", "badexample.com", false},
      {".example.com", "example.com", true},
      {".example.com", "a.b.example.com", true},
      {"*.example.com", "a.example.com", true},
      {"other.org, example.com", "x.example.com", true},
      {"other.org example.com", "x.example.com", true},
      {"other.org,,", "example.com", false},
      {"example.com.", "example.com.", true},
      {"127.0.0.1", "127.0.0.1", true},
      {"127.0.0.1", "127.0.0.2", false},
      {"127.0.0.0/8", "127.9.9.9", true},
      {"10.0.0.0/8", "127.0.0.1", false},
      {"192.168.1.0/25", "192.168.1.127", true},
      {"192.168.1.0/25", "192.168.1.128", false},
      {"::1", "[::1]", true},
      {"fd00::/8", "[fd12::1]", true},
      {"fd00::/8", "127.0.0.1", false},
      {"0.0.0.1", "1", false},
      {"localhost", "localhost", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.list) + " / " + c.host);
    EXPECT_EQ(no_proxy_matches(c.list, c.host), c.direct);
  }
}

}  // namespace
}  // namespace quorvel
