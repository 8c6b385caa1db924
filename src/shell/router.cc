/*
 * Decodes the page's wire messages into IncomingCall values, dispatches them, and wraps replies in
 * the JSON envelope the bridge reads. route checks the origin first, then the invoke key, then the
 * grants for "plugin:" names, before it hands the call to a plugin or the command handler. A call
 * that fails a check, or that nobody claims, is answered here through the responder.
 */
#include "shell/router.h"

#include <algorithm>

#include "base/base64.h"
#include "base/digest.h"
#include "base/quoted_text.h"
#include "shell/invoke_key.h"

namespace quorvel {
namespace {

constexpr std::string_view kPluginPrefix = "plugin:";

std::unexpected<std::string> malformed(std::string_view why) {
  return std::unexpected("Malformed command call: " + std::string(why));
}

std::expected<CallHeaders, std::string> read_headers(const Json& value) {
  CallHeaders headers;
  // A null "headers" field counts as no headers, the same as an absent one.
  if (value.is_null()) return headers;
  if (!value.is_object()) return malformed("headers must be an object");
  for (const auto& [name, text] : value.get_ref<const Json::object_t&>()) {
    // A header whose value is not a JSON string fails the whole call; it is not skipped.
    if (!text.is_string()) return malformed("header " + name + " must be a text");
    headers.emplace_back(name, text.get<std::string>());
  }
  return headers;
}

}  // namespace

const std::string* find_header(const CallHeaders& headers, std::string_view name) {
  // The match is exact and case-sensitive. The returned pointer points into `headers` and is valid
  // only while that vector is alive and unchanged.
  auto it = std::ranges::find(headers, name, [](const auto& h) { return std::string_view(h.first); });
  return it == headers.end() ? nullptr : &it->second;
}

std::expected<IncomingCall, std::string> decode_ipc_message(std::string_view meta, IpcBody body) {
  auto parsed = parse_json(meta);
  if (!parsed) return malformed(parsed.error());
  const Json& fields = *parsed;
  if (!fields.is_object()) return malformed("expected an object");
  auto cmd = fields.find("cmd");
  auto key = fields.find("key");
  if (cmd == fields.end() || !cmd->is_string()) return malformed("missing command name");
  if (key == fields.end() || !key->is_string()) return malformed("missing invoke key");
  IncomingCall call;
  call.command = cmd->get<std::string>();
  call.key = key->get<std::string>();
  auto headers = fields.find("headers");
  if (headers != fields.end()) {
    auto read = read_headers(*headers);
    if (!read) return std::unexpected(read.error());
    call.headers = std::move(*read);
  }
  // A base64 body skips JSON parsing and becomes a RawPayload of the decoded bytes, e.g. "aGk="
  // gives "hi".
  if (body.kind == IpcBody::Kind::kBase64Bytes) {
    auto bytes = base64_decode(body.text);
    if (!bytes) return malformed(bytes.error());
    call.payload = RawPayload{std::string(bytes->begin(), bytes->end())};
  } else {
    auto payload = parse_json(body.text);
    if (!payload) return malformed(payload.error());
    call.payload = std::move(*payload);
  }
  return call;
}

// The const overload copies the reply and then reuses the moving one.
std::string reply_envelope(const Reply& reply) { return reply_envelope(Reply(reply)); }

std::string reply_envelope(Reply&& reply) {
  std::string out;
  if (reply) {
    // The value's text is wrapped where it lies: a reply may be a hundred
    // megabytes.
    constexpr std::string_view kHead = "{\"ok\":true,\"value\":";
    // The value is spliced in as raw JSON text, not quoted, so it must already be JSON, e.g.
    // "null" gives {"ok":true,"value":null}.
    out = std::move(*reply);
    out.insert(0, kHead);
    out += '}';
  } else {
    out = "{\"ok\":false,\"error\":";
    // Unlike the value, the error text is escaped into a JSON string.
    write_json_string(reply.error(), out);
    out += '}';
  }
  return out;
}

ShellRouter::ShellRouter(std::string invoke_key) : invoke_key_(std::move(invoke_key)) {}

void ShellRouter::add_plugin(std::unique_ptr<ShellPlugin> plugin) { plugins_.push_back(std::move(plugin)); }

void ShellRouter::set_command_handler(CommandHandler handler) { handler_ = std::move(handler); }

void ShellRouter::route(IncomingCall incoming, const CallOrigin& origin, const PermissionGrants& grants,
                        Responder responder, std::shared_ptr<ShellHost> host) {
  // The name is copied because the CommandCall below takes the payload by move, and the messages
  // after that still need the name.
  const std::string name = incoming.command;
  if (!origin.local) {
    responder.answer(std::unexpected("Command " + quoted_text(name) + " refused: not sent by the program's own page"));
    return;
  }
  if (!invoke_key_matches(invoke_key_, incoming.key)) {
    responder.answer(std::unexpected("Command " + quoted_text(name) + " refused: invalid invoke key"));
    return;
  }
  // The responder is copied into the call and also kept here, so the "not found" answer below can
  // still use it.
  CommandCall call{name, std::move(incoming.payload), responder, std::move(host), {}};
  if (name.starts_with(kPluginPrefix)) {
    if (!grant_allows(grants, name, origin)) {
      responder.answer(std::unexpected("Command " + quoted_text(name) + " not allowed by ACL"));
      return;
    }
    std::string_view rest = std::string_view(name).substr(kPluginPrefix.size());
    std::size_t bar = rest.find('|');
    std::string_view plugin_name = rest.substr(0, bar);
    // "plugin:fs|write_text_file" gives plugin "fs" and command "write_text_file"; a name without
    // '|' gives an empty command.
    std::string_view command = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
    for (auto& plugin : plugins_) {
      // If a plugin with the right name declines, the loop tries later plugins; the first one that
      // returns true owns the answer.
      if (plugin->name() == plugin_name && plugin->handle(command, incoming.headers, call)) return;
    }
  } else if (handler_ && handler_(std::move(call))) {
    return;
  }
  responder.answer(std::unexpected("Command " + quoted_text(name) + " not found"));
}

}  // namespace quorvel
