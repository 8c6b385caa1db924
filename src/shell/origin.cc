/*
 * Page URIs are tested and built by plain prefix checks against kPageOrigin.
 */
#include "shell/origin.h"

namespace quorvel {

bool is_page_uri(std::string_view uri) {
  return uri.size() > kPageOrigin.size() && uri.starts_with(kPageOrigin) && uri[kPageOrigin.size()] == '/';
}

std::optional<std::string_view> page_uri_path(std::string_view uri) {
  if (!is_page_uri(uri)) return std::nullopt;
  std::string_view path = uri.substr(kPageOrigin.size());
  return path.substr(0, path.find_first_of("?#"));
}

std::string page_uri(std::string_view key) { return std::string(kPageOrigin) + std::string(key); }

bool frame_may_navigate(std::string_view uri) { return is_page_uri(uri); }

}  // namespace quorvel
