/*
 * Copies one URL part out of libcurl, whose buffer CurlText frees with curl_free.
 */
#include "backend/curl_handles.h"

namespace quorvel {

std::string url_part(CURLU* url, CURLUPart part) {
  char* raw = nullptr;
  if (curl_url_get(url, part, &raw, 0) != CURLUE_OK) return {};
  CurlText owned(raw);
  return std::string(raw);
}

}  // namespace quorvel
