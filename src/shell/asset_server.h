// Answers the web view's requests for the page's files from the embedded
// asset table. A path that is not a key gets 404; nothing is read from disk.
#pragma once

#include <string>
#include <string_view>

#include "shell/context.h"

namespace quorvel {

struct AssetReply {
  int status = 200;
  std::string_view reason;  // "OK", "Not Found", "Internal Server Error"
  std::string_view content_type;
  std::string body;
  std::string content_security_policy;  // set for HTML pages only
};

// The reply to a request for `uri` under the page origin.
[[nodiscard]] AssetReply serve_page_asset(const ShellContext& context, std::string_view uri);

}  // namespace quorvel
