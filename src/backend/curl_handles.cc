#include "backend/curl_handles.h"

#include <mutex>

namespace quorvel {

void prepare_curl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string url_part(CURLU* url, CURLUPart part) {
  char* raw = nullptr;
  if (curl_url_get(url, part, &raw, 0) != CURLUE_OK) return {};
  CurlText owned(raw);
  return std::string(raw);
}

}  // namespace quorvel
