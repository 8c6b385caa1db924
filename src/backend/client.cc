/*
 * Performs each backend request with libcurl and turns its outcome into one message. fetch_backend
 * builds and checks the URL and key, picks the proxy, sets the headers and runs one blocking
 * transfer. The three callbacks share one Transfer: the header and body callbacks record the final
 * status and the capped body, and the progress callback stops the transfer at the current
 * deadline. After the transfer, the outcome selects the reach, returned or parse text, always with
 * the key redacted.
 */
#include "backend/client.h"

#include <curl/curl.h>

#include "backend/curl_handles.h"
#include "backend/http_status.h"
#include "backend/proxy.h"
#include "backend/settings.h"
#include "base/duplicate_keys.h"
#include "base/quoted_text.h"
#include "base/text_case.h"
#include "platform/platform.h"

namespace quorvel {
namespace {

using Clock = std::chrono::steady_clock;

// Shortest keys are not worth hiding: redacting them would garble messages.
constexpr std::size_t kMinRedactedKeyBytes = 8;
// Stands in for the body when an error reply's transfer failed for a reason other than the size
// cap.
constexpr std::string_view kUnreadableErrorBody = "Unable to read error response body";

bool is_success(long status) { return status >= 200 && status <= 299; }

// Bytes 0x00–0x1F and 0x7F count; bytes from 0x80 up, as in UTF-8 text, pass.
bool has_control_character(std::string_view text) {
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) return true;
  }
  return false;
}

// Keys under 8 bytes leave the text unchanged; otherwise every occurrence of the key becomes
// "[redacted]".
std::string redact(std::string text, std::string_view key) {
  if (key.size() < kMinRedactedKeyBytes) return text;
  for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at)) {
    text.replace(at, key.size(), "[redacted]");
  }
  return text;
}

std::string build_url(const BackendCall& call) {
  std::string url = trim_trailing_slashes(backend_base_url());
  url += call.path;
  if (call.method == HttpMethod::kGet && !call.query.empty()) {
    url.push_back('?');
    bool first = true;
    for (const QueryPair& pair : call.query) {
      if (!first) url.push_back('&');
      first = false;
      url += pair.key;
      url.push_back('=');
      url += encode_query_value(pair.value);
    }
  }
  return url;
}

std::string millis_text(std::chrono::milliseconds limit) { return std::to_string(limit.count()) + " ms"; }

// What the transfer callbacks see and record.
struct Transfer {
  CURL* curl = nullptr;
  std::chrono::milliseconds body_limit{};
  // First the end of the head limit; finish_headers moves it to the end of the body limit.
  Clock::time_point deadline;
  bool headers_done = false;
  // Stays 0 until a final (2xx or later) status is seen.
  long status = 0;
  bool timed_out = false;
  // Set when the body was cut at its cap; the transfer then ends with a write error.
  bool over_cap = false;
  std::string body;

  // Safe to call more than once, since only the first final status counts. It is called from the
  // header callback, the body callback and once more after a successful perform.
  void finish_headers() {
    if (headers_done) return;
    long code = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    if (code < 200) return;  // an interim reply; the final one follows
    headers_done = true;
    status = code;
    deadline = Clock::now() + body_limit;
  }
};

// A blank line ends a header block, whether interim or final; returning the full size lets curl go
// on.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  if (line == "\r\n" || line == "\n") t->finish_headers();
  return size * count;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  t->finish_headers();
  std::size_t n = size * count;
  // One byte past the error cap tells a long error body from one that fits.
  std::size_t cap = is_success(t->status) ? kMaxReplyBytes : kMaxErrorBodyBytes + 1;
  if (t->body.size() + n > cap) {
    t->body.append(data, cap - t->body.size());
    t->over_cap = true;
    return 0;  // stops the transfer
  }
  t->body.append(data, n);
  return n;
}

// Runs throughout the transfer, so the active deadline bounds the head wait and then the body
// read.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  if (Clock::now() < t->deadline) return 0;
  t->timed_out = true;
  return 1;  // aborts the transfer
}

}  // namespace

// Placeholders are filled left to right. "{}" left over stays as literal text, extra values are
// dropped, and a "{}" inside a value is never filled because the search continues in `message`.
// E.g. "got {}: {}" with {"503 Service Unavailable", "x"} gives "got 503 Service Unavailable: x".
std::string fill_message(std::string_view message, std::initializer_list<std::string_view> values) {
  std::string out;
  out.reserve(message.size() + 64);
  auto next = values.begin();
  std::size_t pos = 0;
  while (pos < message.size()) {
    std::size_t at = message.find("{}", pos);
    if (at == std::string_view::npos || next == values.end()) {
      out += message.substr(pos);
      break;
    }
    out += message.substr(pos, at - pos);
    out += *next++;
    pos = at + 2;
  }
  return out;
}

std::string trim_trailing_slashes(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

// Works on bytes: "é" in UTF-8 becomes "%C3%A9", and "/" becomes "%2F".
std::string encode_query_value(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    auto b = static_cast<unsigned char>(c);
    bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
                      b == '.' || b == '_' || b == '~';
    if (unreserved) {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 0x0F]);
    }
  }
  return out;
}

// Syntax faults are reported first; duplicate keys are looked for only in text parse_json accepts.
std::expected<Json, std::string> parse_reply_text(std::string_view text) {
  auto value = parse_json(text);
  if (!value) return std::unexpected(value.error());
  if (auto duplicate = find_duplicate_key(text)) return std::unexpected(*duplicate);
  return value;
}

std::string parse_failure(const BackendCall& call, std::string_view description) {
  return fill_message(call.parse_text, {redact(std::string(description), backend_anon_key())});
}

std::expected<std::string, std::string> fetch_backend(const BackendCall& call, const BackendLimits& limits) {
  const std::string key = backend_anon_key();
  auto reach = [&](std::string_view description) {
    return std::unexpected(fill_message(call.reach_text, {redact(std::string(description), key)}));
  };

  const std::string url = build_url(call);
  // Both checks come before curl is loaded, so a bad URL or key never reaches the network layer.
  if (has_control_character(url)) return reach("the backend URL holds a control character");
  if (has_control_character(key)) return reach("the backend key holds a control character");

  if (auto loaded = prepare_curl(); !loaded) return reach(loaded.error());
  CurlUrl parsed(curl_url());
  if (!parsed) return reach("out of memory");
  if (CURLUcode rc = curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0); rc != CURLUE_OK) {
    return reach(std::string("invalid backend URL: ") + curl_url_strerror(rc));
  }
  // The scheme is lowercased before the check, so "HTTPS" passes as well.
  const std::string scheme = ascii_lower(url_part(parsed.get(), CURLUPART_SCHEME));
  if (scheme != "http" && scheme != "https") return reach("unsupported URL scheme `" + scheme + "`");
  const std::string proxy = proxy_for(scheme, url_part(parsed.get(), CURLUPART_HOST), platform::env);

  CurlHandle curl(curl_easy_init());
  if (!curl) return reach("the HTTP client could not be created");

  std::string authorization = "Authorization: Bearer " + key;
  // headers owns the list from its first node on; a failed append sets raw_headers to null, which
  // stops the loop and fails the call. The empty "Expect:" line keeps curl from sending its Expect
  // header with POST bodies.
  curl_slist* raw_headers = curl_slist_append(nullptr, "Content-Type: application/json");
  CurlList headers(raw_headers);
  for (const char* line : {authorization.c_str(), "Expect:"}) {
    if (raw_headers == nullptr) break;
    raw_headers = curl_slist_append(headers.get(), line);
  }
  if (raw_headers == nullptr) return reach("out of memory");

  Transfer transfer;
  transfer.curl = curl.get();
  transfer.body_limit = limits.body;
  // The head limit counts from here, before connecting.
  transfer.deadline = Clock::now() + limits.head;
  char error_buffer[CURL_ERROR_SIZE] = {};

  CURL* h = curl.get();
  curl_easy_setopt(h, CURLOPT_CURLU, parsed.get());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(h, CURLOPT_PROXY, proxy.c_str());
  // An empty list leaves no host for curl to exempt by itself, so the proxy choice rests on
  // proxy_for.
  curl_easy_setopt(h, CURLOPT_NOPROXY, "");
  curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.head.count()));
  // A backstop behind the two limits the progress callback enforces.
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>((limits.head + limits.body).count() + 1000));
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  // Without this, curl would never call on_progress and neither deadline would be enforced.
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
  if (call.method == HttpMethod::kPost) {
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, call.body.data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(call.body.size()));
  } else {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  }

  const CURLcode rc = curl_easy_perform(h);
  // Timeouts are named by phase with their limit; otherwise curl's detailed buffer wins over the
  // generic code text.
  auto description = [&](std::string_view phase) -> std::string {
    if (transfer.timed_out) {
      return "operation timed out after " + millis_text(phase == "head" ? limits.head : limits.body) +
             (phase == "head" ? " waiting for the response" : " reading the response body");
    }
    if (error_buffer[0] != '\0') return error_buffer;
    return curl_easy_strerror(rc);
  };

  // A reply with no body and no blank line seen is finished here, but only if the transfer
  // succeeded.
  if (!transfer.headers_done) {
    if (rc == CURLE_OK) transfer.finish_headers();
    if (!transfer.headers_done) return reach(description("head"));
  }

  if (is_success(transfer.status)) {
    // Checked before rc, since a cut body also makes rc a write error.
    if (transfer.over_cap) {
      return std::unexpected(
          parse_failure(call, "the response body exceeds " + std::to_string(kMaxReplyBytes) + " bytes"));
    }
    if (rc != CURLE_OK) return std::unexpected(parse_failure(call, description("body")));
    return std::move(transfer.body);
  }

  // The key is redacted before quoting. A body cut at its cap is still shown, one byte over
  // kMaxErrorBodyBytes.
  std::string body_text = rc == CURLE_OK || transfer.over_cap ? quoted_text(redact(std::move(transfer.body), key))
                                                              : std::string(kUnreadableErrorBody);
  return std::unexpected(fill_message(call.returned_text, {status_text(transfer.status), body_text}));
}

}  // namespace quorvel
