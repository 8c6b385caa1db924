// Where the maker's backend is and how the program identifies itself to it.
//
// Both settings are read from the environment at every use, nothing cached:
// APP_BACKEND_BASE_URL and APP_BACKEND_ANON_KEY. A variable that is unset or
// not valid UTF-8 falls back to the built-in value fixed when the program was
// built (the build settings QUORVEL_BACKEND_BASE_URL and
// QUORVEL_BACKEND_ANON_KEY; empty in a build that was given none). A value
// from the environment is used as it is: not trimmed, not checked, and an
// empty one stays empty.
#pragma once

#include <string>

namespace quorvel {

[[nodiscard]] std::string backend_base_url();

// The bearer token of every backend call. Secret: never log it or put it in
// a message.
[[nodiscard]] std::string backend_anon_key();

}  // namespace quorvel
