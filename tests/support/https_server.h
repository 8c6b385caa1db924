// A small HTTPS server on 127.0.0.1 for tests, speaking TLS with OpenSSL and
// a certificate from test_certificates.h. It answers GET requests by path
// (the target without its query) from a table the test fills, 404 Not Found
// for any other path, and records every request.
//
// Everything is bounded: accept polls every 50 ms, each connection has its
// own thread and 5-second socket timeouts, a request head may not exceed
// 64 KiB, and a route's delay ends early when the server stops.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "backend/fake_backend.h"
#include "support/test_certificates.h"

namespace quorvel::testing {

struct HttpsRoute {
  int status = 200;
  std::string reason = "OK";
  std::string body;
  std::chrono::milliseconds delay_before_body{0};
};

class HttpsServer {
 public:
  explicit HttpsServer(const TestCertificates& certificates) {
    // A client that hangs up mid-reply must not end the test process.
    ::signal(SIGPIPE, SIG_IGN);
    ctx_ = SSL_CTX_new(TLS_server_method());
    if (ctx_ == nullptr || SSL_CTX_use_certificate(ctx_, certificates.server_cert.get()) != 1 ||
        SSL_CTX_use_PrivateKey(ctx_, certificates.server_key.get()) != 1) {
      throw std::runtime_error("TLS context set-up failed");
    }
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listen_fd_, 16) != 0) {
      throw std::runtime_error("bind or listen failed");
    }
    socklen_t len = sizeof addr;
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serve(); });
  }

  ~HttpsServer() {
    {
      std::lock_guard lock(mu_);
      stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
    for (std::thread& t : connections_) t.join();
    ::close(listen_fd_);
    SSL_CTX_free(ctx_);
  }

  HttpsServer(const HttpsServer&) = delete;
  HttpsServer& operator=(const HttpsServer&) = delete;

  std::string url() const { return "https://127.0.0.1:" + std::to_string(port_); }

  void route(const std::string& path, HttpsRoute reply) {
    std::lock_guard lock(mu_);
    routes_[path] = std::move(reply);
  }

  std::vector<RecordedRequest> requests() const {
    std::lock_guard lock(mu_);
    return requests_;
  }

  // Waits up to `limit` for a request to `path`; true when one came.
  bool wait_for_request(const std::string& path, std::chrono::milliseconds limit) {
    std::unique_lock lock(mu_);
    return wake_.wait_for(lock, limit, [&] {
      for (const RecordedRequest& r : requests_) {
        if (r.path() == path) return true;
      }
      return false;
    });
  }

 private:
  void serve() {
    while (true) {
      {
        std::lock_guard lock(mu_);
        if (stopping_) return;
      }
      pollfd p{listen_fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      timeval timeout{5, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
      ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
      std::lock_guard lock(mu_);
      connections_.emplace_back([this, fd] {
        handle(fd);
        ::close(fd);
      });
    }
  }

  void handle(int fd) {
    SSL* ssl = SSL_new(ctx_);
    if (ssl == nullptr) return;
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) == 1) {
      if (auto reply = read_request(ssl)) write_reply(ssl, *reply);
      SSL_shutdown(ssl);
    }
    SSL_free(ssl);
  }

  std::optional<HttpsRoute> read_request(SSL* ssl) {
    std::string head;
    char chunk[4096];
    while (head.find("\r\n\r\n") == std::string::npos) {
      if (head.size() > 64 * 1024) return std::nullopt;
      const int n = SSL_read(ssl, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      head.append(chunk, static_cast<std::size_t>(n));
    }
    RecordedRequest request = parse_request_head(std::string_view(head).substr(0, head.find("\r\n\r\n")));
    std::lock_guard lock(mu_);
    auto found = routes_.find(request.path());
    HttpsRoute reply = found != routes_.end() ? found->second : HttpsRoute{404, "Not Found", "no such file"};
    requests_.push_back(std::move(request));
    wake_.notify_all();
    return reply;
  }

  void write_reply(SSL* ssl, const HttpsRoute& reply) {
    const std::string head =
        "HTTP/1.1 " + std::to_string(reply.status) + " " + reply.reason +
        "\r\nContent-Type: application/octet-stream\r\nContent-Length: " + std::to_string(reply.body.size()) +
        "\r\nConnection: close\r\n\r\n";
    if (SSL_write(ssl, head.data(), static_cast<int>(head.size())) <= 0) return;
    {
      std::unique_lock lock(mu_);
      if (wake_.wait_for(lock, reply.delay_before_body, [this] { return stopping_; })) return;
    }
    if (!reply.body.empty()) SSL_write(ssl, reply.body.data(), static_cast<int>(reply.body.size()));
  }

  SSL_CTX* ctx_ = nullptr;
  int listen_fd_ = -1;
  int port_ = 0;
  mutable std::mutex mu_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::map<std::string, HttpsRoute> routes_;
  std::vector<RecordedRequest> requests_;
  std::vector<std::thread> connections_;
  std::thread thread_;
};

}  // namespace quorvel::testing
