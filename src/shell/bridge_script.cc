/*
 * Builds the JavaScript injected into the page by placing two values, the invoke key and the
 * message channel's name, between three fixed pieces of script. The finished script installs a
 * frozen, non-configurable window.__quorvelShell. Its invoke posts a command carrying the key and
 * resolves with the reply's value. The script also routes alert and confirm to dialog commands,
 * and sends new-window links to web, mail or telephone addresses to the opener command.
 */
#include "shell/bridge_script.h"

#include "base/json.h"

namespace quorvel {
namespace {

// Split where the key and the channel name go.
constexpr std::string_view kHead = R"JS((() => {
  "use strict";
  const key = )JS";
// Ends inside the lookup handlers[...], where the channel name goes.
constexpr std::string_view kMiddle = R"JS(;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers[)JS";
// The script does nothing when the channel is missing or the shell object already exists, so a
// second injection leaves the first one's invoke in place.
constexpr std::string_view kTail = R"JS(];
  if (!channel || window.__quorvelShell) return;
  const post = channel.postMessage.bind(channel);
  // Taken before any page script runs. The key only ever meets these
  // originals, inside texts: no function or prototype hook the page may add
  // later sees it.
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const toText = String;
  const keyJson = stringify(key);

  // Raw bytes travel as base64: the message channel carries texts intact.
  const base64 = (bytes) => {
    let text = "";
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text);
  };
  // Built as one literal, so no setter of the page's sees the message.
  const message = (meta, args) => {
    if (args instanceof ArrayBuffer) return { meta, raw: base64(new Uint8Array(args)) };
    if (ArrayBuffer.isView(args)) {
      return { meta, raw: base64(new Uint8Array(args.buffer, args.byteOffset, args.byteLength)) };
    }
    return { meta, body: stringify(args === undefined ? {} : args) };
  };
  const toHeaders = (options) => {
    const out = {};
    const given = options && options.headers;
    if (!given) return out;
    const entries = typeof given.entries === "function" && !Array.isArray(given)
      ? Array.from(given.entries()) : Object.entries(given);
    for (const [name, text] of entries) out[toText(name)] = toText(text);
    return out;
  };

  // Resolves with the command's JSON result; rejects with its message text.
  function invoke(cmd, args = {}, options) {
    let sent;
    try {
      const meta = '{"cmd":' + stringify(toText(cmd)) + ',"key":' + keyJson + ',"headers":' +
        stringify(toHeaders(options)) + "}";
      sent = message(meta, args);
    } catch (error) {
      return Promise.reject(error);
    }
    return post(sent).then((text) => {
      const reply = parse(text);
      if (reply.ok) return reply.value;
      throw reply.error;
    });
  }

  Object.defineProperty(window, "__quorvelShell", {
    value: Object.freeze({ invoke }),
    writable: false,
    configurable: false,
    enumerable: false,
  });

  // The page's alert and confirm boxes as native dialogs. Neither blocks the
  // page: confirm returns a promise of the user's answer.
  // A box called without a text shows an empty one, as the engine's own does.
  const boxText = (message) => (message === undefined ? "" : toText(message));
  window.alert = (message) => {
    invoke("plugin:dialog|message", { message: boxText(message) }).catch(() => {});
  };
  window.confirm = (message) => invoke("plugin:dialog|confirm", { message: boxText(message) });

  // A link meant for a new window (target "_blank", or Ctrl or Shift held)
  // to a web, mail or telephone address opens in the desktop's handler.
  const openerProtocols = ["http:", "https:", "mailto:", "tel:"];
  window.addEventListener("click", (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = event.target instanceof Element ? event.target.closest("a") : null;
    if (!link || !link.href) return;
    const newWindow = link.target === "_blank" || event.ctrlKey || event.shiftKey;
    if (!newWindow) return;
    let url;
    try {
      url = new URL(link.href);
    } catch {
      return;
    }
    if (!openerProtocols.includes(url.protocol)) return;
    event.preventDefault();
    invoke("plugin:opener|open_url", { url: url.href }).catch(() => {});
  });
})();
)JS";

}  // namespace

// Each value is written as a JSON string literal, which JavaScript also reads as a string, so
// quotes or backslashes in the key cannot end the literal and change the script.
std::string bridge_script(std::string_view invoke_key) {
  std::string script(kHead);
  write_json_string(invoke_key, script);
  script += kMiddle;
  write_json_string(kIpcChannel, script);
  script += kTail;
  // The order head, key, middle, channel, tail matters, because each piece ends exactly where the
  // next value belongs.
  return script;
}

}  // namespace quorvel
