// The proxy a backend request goes through, from the standard variables.
//
// The request's scheme picks `http_proxy` / `HTTP_PROXY` or `https_proxy` /
// `HTTPS_PROXY` (lower-case form first; an empty value counts as unset), then
// `all_proxy` / `ALL_PROXY`. `no_proxy` / `NO_PROXY` lists hosts that go
// direct, separated by commas or blanks: `*` (every host), a host name that
// also covers its subdomains (a leading "." or "*." is ignored), an IP
// address, or an address block in CIDR form ("10.0.0.0/8", "fd00::/8").
// Names are compared without regard to ASCII case.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

// The proxy URL for a request to `host` over `scheme` ("http" or "https"),
// or the empty text when it goes direct. `host` is the URL's host as written,
// an IPv6 literal with or without its brackets.
[[nodiscard]] std::string proxy_for(std::string_view scheme, std::string_view host, const EnvLookup& env);

// Whether `host` is exempted by the no-proxy list `list`.
[[nodiscard]] bool no_proxy_matches(std::string_view list, std::string_view host);

}  // namespace quorvel
