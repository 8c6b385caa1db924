#include "shell/bridge_script.h"

#include "ingest/json.h"

namespace quorvel {
namespace {

// Split where the key and the channel name go.
constexpr std::string_view kHead = R"JS((() => {
  "use strict";
  const key = )JS";
constexpr std::string_view kMiddle = R"JS(;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers[)JS";
constexpr std::string_view kTail = R"JS(];
  if (!channel || window.__quorvelShell) return;
  const post = channel.postMessage.bind(channel);

  // Raw bytes travel as base64: the message channel carries texts intact.
  const base64 = (bytes) => {
    let text = "";
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text);
  };
  const withBody = (message, args) => {
    if (args instanceof ArrayBuffer) message.raw = base64(new Uint8Array(args));
    else if (ArrayBuffer.isView(args)) message.raw = base64(new Uint8Array(args.buffer, args.byteOffset, args.byteLength));
    else message.body = JSON.stringify(args === undefined ? {} : args);
    return message;
  };
  const toHeaders = (options) => {
    const out = {};
    const given = options && options.headers;
    if (!given) return out;
    const entries = typeof given.entries === "function" && !Array.isArray(given)
      ? Array.from(given.entries()) : Object.entries(given);
    for (const [name, text] of entries) out[String(name)] = String(text);
    return out;
  };

  // Resolves with the command's JSON result; rejects with its message text.
  function invoke(cmd, args = {}, options) {
    let message;
    try {
      message = withBody({ meta: JSON.stringify({ cmd: String(cmd), key, headers: toHeaders(options) }) }, args);
    } catch (error) {
      return Promise.reject(error);
    }
    return post(message).then((text) => {
      const reply = JSON.parse(text);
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
  window.alert = (message) => {
    invoke("plugin:dialog|message", { message: String(message) }).catch(() => {});
  };
  window.confirm = (message) => invoke("plugin:dialog|confirm", { message: String(message) });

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

std::string bridge_script(std::string_view invoke_key) {
  std::string script(kHead);
  write_json_string(invoke_key, script);
  script += kMiddle;
  write_json_string(kIpcChannel, script);
  script += kTail;
  return script;
}

}  // namespace quorvel
