/*
 * Finds the scheme of an absolute URL in two steps: a hand check that the text opens with a scheme
 * and its colon, then the libcurl URL parser. If the parser accepts the whole URL, the scheme part
 * it reports is returned.
 */
#include "updates/endpoint_url.h"

#include "backend/curl_handles.h"
#include "base/quoted_text.h"

namespace quorvel {
namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Whether `text` starts with a scheme and its colon: a letter, then letters,
// digits, "+", "-" or ".".
bool has_scheme(std::string_view text) {
  if (text.empty() || !is_alpha(text.front())) return false;
  for (char c : text.substr(1)) {
    if (c == ':') return true;
    if (!is_alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
  }
  return false;
}

}  // namespace

std::expected<std::string, std::string> absolute_url_scheme(std::string_view text) {
  const std::string url(text);
  auto invalid = [&](std::string_view reason) {
    return std::unexpected("`" + quoted_text(url) + "` is not an absolute URL: " + std::string(reason));
  };
  // The hand check runs first, so text with no scheme gets the fixed "it has no scheme" reason.
  // CURLU_NON_SUPPORT_SCHEME lets the parser accept schemes libcurl cannot fetch, so the caller
  // sees their name and decides for itself.
  if (!has_scheme(text)) return invalid("it has no scheme");
  if (auto loaded = prepare_curl(); !loaded) return std::unexpected(loaded.error());
  CurlUrl parsed(curl_url());
  if (!parsed) return std::unexpected(std::string("out of memory"));
  if (CURLUcode rc = curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME);
      rc != CURLUE_OK) {
    return invalid(curl_url_strerror(rc));
  }
  return url_part(parsed.get(), CURLUPART_SCHEME);
}

}  // namespace quorvel
