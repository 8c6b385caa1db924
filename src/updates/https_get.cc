/*
 * Performs one HTTPS GET with libcurl: it parses the URL, checks its scheme, chooses a proxy,
 * configures an easy handle, and passes the body to the request's sink through on_body. A Transfer
 * shared by https_get and on_body carries the byte count and the reason the callback stopped.
 * https_get reads it after curl_easy_perform to pick the result: a callback failure first, then a
 * refused non-success body (answered with its status), then curl's own error.
 */
#include "updates/https_get.h"

#include <optional>

#include "backend/curl_handles.h"
#include "backend/proxy.h"
#include "base/quoted_text.h"
#include "platform/platform.h"

namespace quorvel {
namespace {

constexpr long kConnectLimitMs = 30'000;
constexpr long kLowSpeedBytes = 1;
constexpr long kLowSpeedSeconds = 60;
constexpr long kMaxRedirects = 5;

bool is_success(long status) { return status >= 200 && status <= 299; }

// Lives on https_get's stack for one transfer, and on_body reaches it through CURLOPT_WRITEDATA.
// The curl handle is kept so the callback can ask for the status of the response whose body is
// being written.
struct Transfer {
  CURL* curl = nullptr;
  const HttpsGet* request = nullptr;
  std::uint64_t received = 0;
  std::optional<std::string> failure;  // why the write callback stopped the transfer
  bool refused_body = false;           // the final status was not a success
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  long status = 0;
  curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
  // Returning fewer bytes than given makes curl_easy_perform end with a write error. refused_body
  // tells https_get that this error is expected and that the status is the answer.
  if (!is_success(status)) {
    t->refused_body = true;
    return 0;  // the status is all the caller needs
  }
  // The limit applies to the running total, so with max_bytes 0 any non-empty success body fails.
  // For example, with max_bytes 100, received 80 and a chunk of 30, the total is 110 and the
  // transfer stops.
  if (t->received + n > t->request->max_bytes) {
    t->failure = "the response is larger than " + std::to_string(t->request->max_bytes) + " bytes";
    return 0;
  }
  t->received += n;
  if (t->request->sink) {
    if (auto written = t->request->sink(std::string_view(data, n)); !written) {
      t->failure = written.error();
      return 0;
    }
  }
  return n;
}

}  // namespace

std::expected<long, std::string> https_get(const HttpsGet& request, const HttpsClientSettings& settings) {
  if (auto loaded = prepare_curl(); !loaded) return std::unexpected(loaded.error());
  CurlUrl url(curl_url());
  if (!url) return std::unexpected(std::string("out of memory"));
  if (CURLUcode rc = curl_url_set(url.get(), CURLUPART_URL, request.url.c_str(), CURLU_NON_SUPPORT_SCHEME);
      rc != CURLUE_OK) {
    return std::unexpected("invalid URL `" + quoted_text(request.url) + "`: " + curl_url_strerror(rc));
  }
  const std::string scheme = url_part(url.get(), CURLUPART_SCHEME);
  if (scheme != "https")
    return std::unexpected("refusing to fetch `" + quoted_text(request.url) + "`: only https is allowed");
  // proxy_for gets the scheme, the host and platform::env, so the proxy variables are read through
  // it rather than by libcurl.
  const std::string proxy = proxy_for(scheme, url_part(url.get(), CURLUPART_HOST), platform::env);

  CurlHandle curl(curl_easy_init());
  if (!curl) return std::unexpected(std::string("the HTTP client could not be created"));
  const std::string accept = "Accept: " + std::string(request.accept);
  CurlList headers(curl_slist_append(nullptr, accept.c_str()));
  if (!headers) return std::unexpected(std::string("out of memory"));

  Transfer transfer;
  transfer.curl = curl.get();
  transfer.request = &request;
  char error_buffer[CURL_ERROR_SIZE] = {};

  CURL* h = curl.get();
  curl_easy_setopt(h, CURLOPT_CURLU, url.get());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer);
  // An empty proxy string makes libcurl use no proxy even when proxy variables are set, and an
  // empty NOPROXY list excepts no hosts. Together they leave the choice to proxy_for alone.
  curl_easy_setopt(h, CURLOPT_PROXY, proxy.c_str());
  curl_easy_setopt(h, CURLOPT_NOPROXY, "");
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(h, CURLOPT_USERAGENT, settings.user_agent.c_str());
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, kConnectLimitMs);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytes);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
  // total_limit is in seconds and curl takes milliseconds, so 90 seconds becomes 90000. A zero or
  // negative value sets no overall timeout.
  if (request.total_limit.count() > 0) {
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request.total_limit.count() * 1000));
  }
  curl_blob ca{};
  // CURL_BLOB_COPY has libcurl copy the PEM text. Clearing CAPATH keeps a certificate directory
  // from adding authorities beside the blob.
  if (!settings.trusted_ca_pem.empty()) {
    ca.data = const_cast<char*>(settings.trusted_ca_pem.data());
    ca.len = settings.trusted_ca_pem.size();
    ca.flags = CURL_BLOB_COPY;
    curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &ca);
    curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
  }
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);

  const CURLcode rc = curl_easy_perform(h);
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  // Callback reasons come first because they leave rc as a write error whose generic text would
  // hide them.
  if (transfer.failure) return std::unexpected(*transfer.failure);
  if (transfer.refused_body) return status;
  if (rc != CURLE_OK)
    return std::unexpected(std::string(error_buffer[0] != '\0' ? error_buffer : curl_easy_strerror(rc)));
  return status;
}

}  // namespace quorvel
