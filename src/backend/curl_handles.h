// Owners for libcurl's handles, and the few helpers every libcurl user here
// needs. Each transfer makes its own easy handle and frees it at the brace.
#pragma once

#include <curl/curl.h>

#include <expected>
#include <memory>
#include <string>

namespace quorvel {

struct CurlCleanup {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct CurlUrlCleanup {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlListFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct CurlFree {
  void operator()(char* text) const { curl_free(text); }
};
using CurlHandle = std::unique_ptr<CURL, CurlCleanup>;
using CurlUrl = std::unique_ptr<CURLU, CurlUrlCleanup>;
using CurlList = std::unique_ptr<curl_slist, CurlListFree>;
using CurlText = std::unique_ptr<char, CurlFree>;

// Loads and initialises libcurl once per process; safe from any thread. The
// program is not linked with libcurl, because most commands never reach the
// network and libcurl brings two dozen libraries of its own that every start
// would load: curl_library.cc opens it here, at the first use, and every
// libcurl function this program calls goes through it. Call it before any
// other libcurl function. Fails, every time, when the library cannot be
// loaded.
[[nodiscard]] std::expected<void, std::string> prepare_curl();

// One part of a parsed URL, or the empty text when it has none.
[[nodiscard]] std::string url_part(CURLU* url, CURLUPart part);

}  // namespace quorvel
