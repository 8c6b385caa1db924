/*
 * OpenerPlugin answers only "open_url". It reads the "url" argument as text and refuses a URL
 * outside the UrlScope it was built with. It passes any other URL to the shared UrlOpener and
 * replies "null", or the opener's own error.
 */
#include "shell/plugins/opener.h"

#include "base/record_reader.h"

namespace quorvel {
namespace {

class OpenerPlugin final : public ShellPlugin {
 public:
  OpenerPlugin(std::shared_ptr<UrlOpener> opener, UrlScope scope) : opener_(std::move(opener)), scope_(scope) {}

  std::string_view name() const override { return "opener"; }

  bool handle(std::string_view command, const CallHeaders&, CommandCall& call) override {
    // Returning false for any other command lets the router try other plugins and then answer "not
    // found".
    if (command != "open_url") return false;
    call.responder.answer(open_url(call.payload));
    return true;
  }

 private:
  Reply open_url(const CommandPayload& payload) {
    auto url = read_argument("open_url", "url", payload, [](const Json& v) -> std::expected<std::string, std::string> {
      std::string text;
      if (auto r = read_text(v, text); !r) return std::unexpected(r.error());
      return text;
    });
    if (!url) return std::unexpected(url.error());
    // The scope check comes before the opener, so the opener is never called for a refused URL.
    if (!url_in_scope(scope_, *url)) return std::unexpected("Not allowed to open url " + *url);
    if (auto opened = opener_->open(*url); !opened) return std::unexpected(opened.error());
    return "null";
  }

  std::shared_ptr<UrlOpener> opener_;
  UrlScope scope_;
};

}  // namespace

std::unique_ptr<ShellPlugin> make_opener_plugin(std::shared_ptr<UrlOpener> opener, UrlScope scope) {
  return std::make_unique<OpenerPlugin>(std::move(opener), scope);
}

}  // namespace quorvel
