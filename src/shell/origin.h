// The page's origin. The window's web view serves the embedded page under a
// scheme of our own, registered as secure, at one host; nothing else counts
// as the program's own page: grants, the bridge script and the invoke key
// are for this origin only, and the main frame never leaves it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

inline constexpr std::string_view kPageScheme = "quorvel";
inline constexpr std::string_view kPageOrigin = "quorvel://localhost";

// True for "quorvel://localhost/" followed by anything.
[[nodiscard]] bool is_page_uri(std::string_view uri);

// The asset key a page URI asks for: its path without query or fragment
// ("quorvel://localhost/index.html?x" gives "/index.html"); nullopt for a URI
// outside the page origin.
[[nodiscard]] std::optional<std::string_view> page_uri_path(std::string_view uri);

// The URI the window opens for the page key `key`.
[[nodiscard]] std::string page_uri(std::string_view key);

// Whether a frame of the window may go to `uri`: only within the page origin.
// Every other navigation (a dropped file, a link to another site, a form
// sent elsewhere) is refused.
[[nodiscard]] bool frame_may_navigate(std::string_view uri);

}  // namespace quorvel
