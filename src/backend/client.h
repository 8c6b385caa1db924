// The one request pattern every backend call follows: one blocking HTTP(S)
// request with a client made for it alone, one reply, and every failure
// reported as one text in one of the caller's three forms.
//
//   reach text     "...: {}"     the request could not be built or sent, or
//                                no status and headers came within the limit
//   returned text  "... {}: {}"  the status was outside 200..299; filled with
//                                "503 Service Unavailable" and the body text
//   parse text     "...: {}"     a success body could not be read in time or
//                                is not the reply record
//
// The URL is the base URL (settings.h) without its trailing "/" characters,
// then the path, then for GET "?" and the query pairs in order, each value
// percent-encoded (everything but A-Z a-z 0-9 - . _ ~). Every request has the
// headers Content-Type "application/json" and Authorization "Bearer {key}".
// The proxy comes from the standard variables (proxy.h), TLS certificates
// are verified, redirects are not followed.
//
// Safety: a base URL or key holding a control character is refused with the
// reach text before anything is sent; the key never appears in a message
// (a backend that echoes it back has it replaced by "[redacted]"); a success
// body over kMaxReplyBytes fails with the parse text, and an error body is
// cut to kMaxErrorBodyBytes before it goes into the message.
#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/json_cursor.h"

namespace quorvel {

enum class HttpMethod { kGet, kPost };

struct QueryPair {
  std::string_view key;
  std::string_view value;
};

struct BackendCall {
  HttpMethod method = HttpMethod::kGet;
  std::string_view path;           // begins with "/"
  std::vector<QueryPair> query;    // GET only
  std::string body;                // POST only: compact JSON text
  std::string_view reach_text;     // one "{}"
  std::string_view returned_text;  // two "{}"
  std::string_view parse_text;     // one "{}"
};

// The two time limits: sending the request and receiving the status and
// headers, then, counted afresh, reading the body.
struct BackendLimits {
  std::chrono::milliseconds head{30'000};
  std::chrono::milliseconds body{30'000};
};

inline constexpr std::size_t kMaxReplyBytes = std::size_t{8} << 20;
inline constexpr std::size_t kMaxErrorBodyBytes = std::size_t{1} << 20;

// `message` with its "{}" placeholders filled in order by `values`.
[[nodiscard]] std::string fill_message(std::string_view message, std::initializer_list<std::string_view> values);

// `url` without its trailing "/" characters, however many there are.
[[nodiscard]] std::string trim_trailing_slashes(std::string url);

// Percent-encodes a query value.
[[nodiscard]] std::string encode_query_value(std::string_view value);

// Performs `call` and returns the body text of a success reply, or the one
// message of the failure.
[[nodiscard]] std::expected<std::string, std::string> fetch_backend(const BackendCall& call,
                                                                    const BackendLimits& limits = {});

// Reads a body as one JSON value: strict JSON, nothing but white space
// around it, and no object holding a key twice.
[[nodiscard]] std::expected<Json, std::string> parse_reply_text(std::string_view text);

// The parse text of `call` filled with `description` (the key redacted).
[[nodiscard]] std::string parse_failure(const BackendCall& call, std::string_view description);

// Performs `call` and reads the success body into the reply record with
// `read` (JsonCursor& -> std::expected<T, std::string>, usually
// read_record_text): the body is read as text in document order, so the
// first fault in the text is the one reported, a known key given twice is an
// error while an unknown one is skipped like any other, and nothing but white
// space may follow the record.
template <typename Reader>
[[nodiscard]] auto call_backend(const BackendCall& call, Reader read, const BackendLimits& limits = {})
    -> decltype(read(std::declval<JsonCursor&>())) {
  auto body = fetch_backend(call, limits);
  if (!body) return std::unexpected(body.error());
  JsonCursor cursor(*body);
  auto record = read(cursor);
  if (!record) return std::unexpected(parse_failure(call, record.error()));
  if (auto end = cursor.finish(); !end) return std::unexpected(parse_failure(call, end.error()));
  return record;
}

}  // namespace quorvel
