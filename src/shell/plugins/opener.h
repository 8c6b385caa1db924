// The opener plugin: "open_url" hands a URL inside the opener's scope (mail,
// telephone and web addresses) to the desktop's default handler. Nothing
// runs through a shell; a URL outside the scope is refused.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "shell/grants.h"
#include "shell/plugin.h"

namespace quorvel {

// The desktop's "open this address" service; tests script their own.
class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  [[nodiscard]] virtual std::expected<void, std::string> open(std::string_view url) = 0;
};

[[nodiscard]] std::unique_ptr<ShellPlugin> make_opener_plugin(std::shared_ptr<UrlOpener> opener, UrlScope scope);

}  // namespace quorvel
