#include "backend/settings.h"

#include "base/utf8.h"
#include "platform/platform.h"

// The build passes the built-in values in; a build that was given none has
// empty ones.
#ifndef QUORVEL_BUILTIN_BACKEND_BASE_URL
#define QUORVEL_BUILTIN_BACKEND_BASE_URL ""
#endif
#ifndef QUORVEL_BUILTIN_BACKEND_ANON_KEY
#define QUORVEL_BUILTIN_BACKEND_ANON_KEY ""
#endif

namespace quorvel {
namespace {

std::string setting(const char* variable, const char* builtin) {
  std::optional<std::string> value = platform::env(variable);
  if (value && !describe_invalid_utf8(*value)) return std::move(*value);
  return builtin;
}

}  // namespace

std::string backend_base_url() { return setting("APP_BACKEND_BASE_URL", QUORVEL_BUILTIN_BACKEND_BASE_URL); }

std::string backend_anon_key() { return setting("APP_BACKEND_ANON_KEY", QUORVEL_BUILTIN_BACKEND_ANON_KEY); }

}  // namespace quorvel
