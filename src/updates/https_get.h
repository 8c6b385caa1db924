// The updater's GET requests: the manifest and the package.
//
// Only https is spoken, redirects included (at most five, https only); TLS
// peers are verified against the system's certificate authorities; the proxy
// is chosen from the standard variables as for backend calls (proxy.h); a
// connection must be made within 30 seconds, and a transfer that moves less
// than one byte a second for 60 seconds ends. No authorisation header is
// sent: the update functions are public.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

namespace quorvel {

struct HttpsGet {
  std::string url;
  std::string_view accept;  // the Accept header
  // A success body longer than this fails the request; 0 means no body.
  std::uint64_t max_bytes = 0;
  // Receives a success body chunk by chunk; a failure ends the transfer with
  // its message.
  std::function<std::expected<void, std::string>(std::string_view)> sink;
  // Ends the whole request after this long; zero means no overall limit.
  std::chrono::seconds total_limit{0};
};

// How the updater's requests present themselves and whom they trust.
struct HttpsClientSettings {
  std::string user_agent;
  // When not empty: PEM certificates of the only authorities trusted, in
  // place of the system's. Set by tests for their local server; the desktop
  // program never sets it.
  std::string trusted_ca_pem;
};

// The final status of the request; a body outside 200..299 is dropped
// unread. Errors are the client's one-line description ("Could not connect
// to server", "the response is larger than 1048576 bytes") or the sink's.
[[nodiscard]] std::expected<long, std::string> https_get(const HttpsGet& request, const HttpsClientSettings& settings);

}  // namespace quorvel
