// Absolute URLs as the updater takes them for endpoints.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace quorvel {

// The lower-case scheme of the absolute URL `text`, or why it is not one:
// "`{text}` is not an absolute URL: it has no scheme" (a relative URL, such
// as a path alone) or the URL parser's reason ("No host part in the URL").
[[nodiscard]] std::expected<std::string, std::string> absolute_url_scheme(std::string_view text);

}  // namespace quorvel
