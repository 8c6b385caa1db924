// A scripted HTTP server on 127.0.0.1 for the backend tests. It records every
// request (method, raw target, headers in the order sent, body) and answers
// each with the next scripted reply (the last one repeats). Each connection
// carries one request and is closed after the reply. It also serves as a
// recording HTTP proxy: a request sent through it arrives with the absolute
// URL as its target.
//
// Everything is bounded: accept polls every 50 ms, a request must arrive
// within 5 s, scripted delays end early when the server stops.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace quorvel::testing {

inline bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

struct RecordedRequest {
  std::string method;
  std::string target;  // as on the request line: path and raw query, or an absolute URL
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  std::string path() const { return target.substr(0, target.find('?')); }
  std::string query() const {
    auto q = target.find('?');
    return q == std::string::npos ? std::string() : target.substr(q + 1);
  }
  // Every value of the header `name` (compared without regard to case).
  std::vector<std::string> header_values(std::string_view name) const {
    std::vector<std::string> out;
    for (const auto& [key, value] : headers) {
      if (equals_ignoring_case(key, name)) out.push_back(value);
    }
    return out;
  }
};

// The request line and headers of a request, up to the blank line that ends
// them; the body is left empty.
inline RecordedRequest parse_request_head(std::string_view head) {
  RecordedRequest request;
  std::size_t line_end = std::min(head.find("\r\n"), head.size());
  std::string_view line = head.substr(0, line_end);
  std::size_t s1 = line.find(' ');
  std::size_t s2 = line.rfind(' ');
  request.method = std::string(line.substr(0, s1));
  if (s1 != std::string_view::npos && s2 > s1) request.target = std::string(line.substr(s1 + 1, s2 - s1 - 1));
  for (std::size_t pos = line_end + 2; pos < head.size();) {
    std::size_t next = std::min(head.find("\r\n", pos), head.size());
    std::string_view header = head.substr(pos, next - pos);
    std::size_t colon = std::min(header.find(':'), header.size());
    std::string name(header.substr(0, colon));
    std::string value = colon + 1 < header.size() ? std::string(header.substr(colon + 1)) : std::string();
    if (!value.empty() && value.front() == ' ') value.erase(0, 1);
    request.headers.emplace_back(std::move(name), std::move(value));
    pos = next + 2;
  }
  return request;
}

struct ScriptedReply {
  int status = 200;
  std::string body;
  std::chrono::milliseconds delay_before_headers{0};
  std::chrono::milliseconds delay_before_body{0};
  // Announce this Content-Length instead of the body's own, then close
  // after the body: a reply cut short.
  std::optional<std::size_t> announced_length;

  static ScriptedReply with(int status, std::string body) {
    ScriptedReply r;
    r.status = status;
    r.body = std::move(body);
    return r;
  }
  static ScriptedReply slow_headers(int status, std::string body, std::chrono::milliseconds delay) {
    ScriptedReply r = with(status, std::move(body));
    r.delay_before_headers = delay;
    return r;
  }
  static ScriptedReply slow_body(int status, std::string body, std::chrono::milliseconds delay) {
    ScriptedReply r = with(status, std::move(body));
    r.delay_before_body = delay;
    return r;
  }
  static ScriptedReply cut_short(int status, std::string body, std::size_t announced) {
    ScriptedReply r = with(status, std::move(body));
    r.announced_length = announced;
    return r;
  }
};

// A port on 127.0.0.1 that nothing listens on.
inline int closed_loopback_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

class FakeBackend {
 public:
  FakeBackend() {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (listen_fd_ < 0) throw std::runtime_error("socket failed");
    int one = 1;
    ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_fd_, 16) != 0) {
      ::close(listen_fd_);
      throw std::runtime_error("bind or listen failed");
    }
    socklen_t len = sizeof addr;
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serve(); });
  }

  ~FakeBackend() {
    {
      std::lock_guard lock(mu_);
      stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
    ::close(listen_fd_);
  }

  FakeBackend(const FakeBackend&) = delete;
  FakeBackend& operator=(const FakeBackend&) = delete;

  int port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // Queues the reply of a next request; once the queue is used up the last
  // reply repeats.
  void script(ScriptedReply reply) {
    std::lock_guard lock(mu_);
    replies_.push_back(std::move(reply));
  }
  void reply(int status, std::string body) { script(ScriptedReply::with(status, std::move(body))); }

  std::vector<RecordedRequest> requests() const {
    std::lock_guard lock(mu_);
    return requests_;
  }
  std::size_t request_count() const {
    std::lock_guard lock(mu_);
    return requests_.size();
  }

 private:
  void serve() {
    while (!stopped()) {
      pollfd p{listen_fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      int fd = ::accept(listen_fd_, nullptr, nullptr);
      if (fd < 0) continue;
      handle(fd);
      ::close(fd);
    }
  }

  bool stopped() const {
    std::lock_guard lock(mu_);
    return stopping_;
  }

  // Waits `d` or until the server stops; false when it stopped.
  bool pause(std::chrono::milliseconds d) {
    std::unique_lock lock(mu_);
    return !wake_.wait_for(lock, d, [this] { return stopping_; });
  }

  static bool read_some(int fd, std::string& buffer) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 5000) <= 0) return false;
    char chunk[65536];
    ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<std::size_t>(n));
    return true;
  }

  static void send_all(int fd, std::string_view data) {
    while (!data.empty()) {
      ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
      if (n <= 0) return;
      data.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  void handle(int fd) {
    std::string buffer;
    std::size_t end = std::string::npos;
    while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
      if (!read_some(fd, buffer)) return;
    }
    RecordedRequest request = parse_request_head(std::string_view(buffer).substr(0, end));
    std::size_t length = 0;
    if (auto values = request.header_values("Content-Length"); !values.empty()) length = std::stoul(values.front());
    std::string body = buffer.substr(end + 4);
    while (body.size() < length) {
      if (!read_some(fd, body)) return;
    }
    request.body = body.substr(0, length);

    ScriptedReply reply;
    {
      std::lock_guard lock(mu_);
      requests_.push_back(std::move(request));
      if (!replies_.empty()) {
        last_reply_ = std::move(replies_.front());
        replies_.pop_front();
      }
      reply = last_reply_;
    }
    if (!pause(reply.delay_before_headers)) return;
    std::size_t announced = reply.announced_length.value_or(reply.body.size());
    send_all(fd, "HTTP/1.1 " + std::to_string(reply.status) +
                     " Scripted\r\nContent-Length: " + std::to_string(announced) + "\r\nConnection: close\r\n\r\n");
    if (!pause(reply.delay_before_body)) return;
    send_all(fd, reply.body);
  }

  int listen_fd_ = -1;
  int port_ = 0;
  mutable std::mutex mu_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::deque<ScriptedReply> replies_;
  ScriptedReply last_reply_;
  std::vector<RecordedRequest> requests_;
  std::thread thread_;
};

}  // namespace quorvel::testing
