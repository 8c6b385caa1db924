/*
 * Checks that the backend URL and anonymous key are taken byte for byte from the environment when
 * set, even blank or padded. An unset variable, or one that is not valid UTF-8, makes them fall
 * back to values built into the program.
 */
#include "backend/settings.h"

#include <gtest/gtest.h>

#include "support/scoped_env.h"

namespace quorvel {
namespace {

using testing::ScopedEnv;

TEST(BackendSettingsTest, TakesTheEnvironmentUnchangedAndFallsBackToTheBuiltInValue) {
  struct Case {
    std::optional<std::string> value;
    bool from_env;
  };
  const Case cases[] = {
      {"https://example.test/functions/v1/", true}, {"  spaced  ", true}, {"", true}, {std::nullopt, false},
      {std::string("bad \xFF utf-8"), false},
  };
  // The built-in values, whatever this build was given.
  std::string builtin_url;
  std::string builtin_key;
  {
    // Both variables are unset only inside this block, so the built-in values are captured before
    // any case sets them.
    ScopedEnv url("APP_BACKEND_BASE_URL", std::nullopt);
    ScopedEnv key("APP_BACKEND_ANON_KEY", std::nullopt);
    builtin_url = backend_base_url();
    builtin_key = backend_anon_key();
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.value_or("(unset)"));
    ScopedEnv url("APP_BACKEND_BASE_URL", c.value);
    ScopedEnv key("APP_BACKEND_ANON_KEY", c.value);
    EXPECT_EQ(backend_base_url(), c.from_env ? *c.value : builtin_url);
    EXPECT_EQ(backend_anon_key(), c.from_env ? *c.value : builtin_key);
  }
}

}  // namespace
}  // namespace quorvel
