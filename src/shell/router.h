// The shell's call router: the GTK-free heart of the page command bridge.
//
// Every call of the page arrives here with the invoke key it carries and what
// the window layer knows of the calling page. The router refuses a call that
// does not come from a local page or carries another key, checks plugin
// commands against the window's grants and hands them to their plugin, and
// hands every other command to the one command handler. Each call is
// answered exactly once through its responder. Calls run on the main loop,
// one at a time; the router keeps no per-call state.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "call/command.h"
#include "shell/grants.h"
#include "shell/plugin.h"

namespace quorvel {

// One call as the page's bridge sent it.
struct IncomingCall {
  std::string command;
  std::string key;
  CommandPayload payload = Json::object();
  CallHeaders headers;
};

// The body of a call: the argument object as JSON text, or raw bytes in
// standard base64.
struct IpcBody {
  enum class Kind { kJson, kBase64Bytes };
  Kind kind = Kind::kJson;
  std::string text;
};

// The call's text fields travel as one JSON object `meta`
// ({"cmd":..., "key":..., "headers":{name: text}}) beside its body. Fails
// with "Malformed command call: {}".
[[nodiscard]] std::expected<IncomingCall, std::string> decode_ipc_message(std::string_view meta, IpcBody body);

// What the page's bridge receives for a reply: {"ok":true,"value":V} or
// {"ok":false,"error":"message"}.
[[nodiscard]] std::string reply_envelope(const Reply& reply);
[[nodiscard]] std::string reply_envelope(Reply&& reply);

class ShellRouter {
 public:
  // Handles a non-plugin call; false when it does not know the name.
  using CommandHandler = std::function<bool(CommandCall)>;

  explicit ShellRouter(std::string invoke_key);

  void add_plugin(std::unique_ptr<ShellPlugin> plugin);
  void set_command_handler(CommandHandler handler);

  // The key the page's bridge must carry; only the window layer reads it, to
  // place it in the bridge script.
  [[nodiscard]] const std::string& invoke_key() const { return invoke_key_; }

  // Answers `call` through `responder`, now or later:
  // - "Command {} refused: not sent by the program's own page" when `origin`
  //   is not local, "Command {} refused: invalid invoke key" for another key;
  // - "Command {} not allowed by ACL" for a plugin command without a grant;
  // - "Command {} not found" for a name no plugin or handler takes.
  void route(IncomingCall call, const CallOrigin& origin, const PermissionGrants& grants, Responder responder,
             std::shared_ptr<ShellHost> host);

 private:
  std::string invoke_key_;
  std::vector<std::unique_ptr<ShellPlugin>> plugins_;
  CommandHandler handler_;
};

}  // namespace quorvel
