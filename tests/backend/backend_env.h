// Points the backend settings at a test server for a scope, with every proxy
// variable cleared so that the machine's own settings cannot interfere.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/scoped_env.h"

namespace quorvel::testing {

inline constexpr const char* kProxyVariables[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                                  "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};

inline constexpr const char* kTestAnonKey = "test.anon-key.0123456789";

class BackendEnv {
 public:
  explicit BackendEnv(std::optional<std::string> base_url, std::optional<std::string> key = kTestAnonKey) {
    set("APP_BACKEND_BASE_URL", std::move(base_url));
    set("APP_BACKEND_ANON_KEY", std::move(key));
    for (const char* name : kProxyVariables) set(name, std::nullopt);
  }

  // Sets (or unsets) one more variable until the end of the scope.
  void set(const char* name, std::optional<std::string> value) {
    vars_.push_back(std::make_unique<ScopedEnv>(name, std::move(value)));
  }

 private:
  std::vector<std::unique_ptr<ScopedEnv>> vars_;
};

}  // namespace quorvel::testing
