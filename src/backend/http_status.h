// HTTP status codes as the backend messages show them.
#pragma once

#include <string>

namespace quorvel {

// The code, a blank and its standard reason phrase ("503 Service
// Unavailable"); "<unknown status code>" stands in for a code without one.
[[nodiscard]] std::string status_text(long code);

}  // namespace quorvel
