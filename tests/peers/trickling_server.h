#pragma once
// A slow web server on a loopback port: every connection it takes gets,
// once the request's head is in, an answer's head and then a body that
// never ends, one filler at a time with a pause between, until the client
// closes. It counts the connections and says whether one is still open.

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/net/loopback.h"

namespace testing_support {

class TricklingServer {
 public:
  TricklingServer(std::string head, std::string filler, std::chrono::milliseconds pause)
      : head_(std::move(head)), filler_(std::move(filler)), pause_(pause) {
    accepting_ = std::thread([this] { accept(); });
  }
  ~TricklingServer() {
    stop_ = true;
    accepting_.join();
    for (std::thread& t : serving_) t.join();
  }
  TricklingServer(const TricklingServer&) = delete;
  TricklingServer& operator=(const TricklingServer&) = delete;

  uint16_t port() const { return server_.port(); }
  // Connections taken so far, and those the client has not closed.
  int connections() const { return connections_; }
  int open() const { return open_; }
  // Bytes of body sent, over every connection.
  std::size_t sent() const { return sent_; }

 private:
  void accept() {
    while (!stop_) {
      const int fd = server_.accept(100);
      if (fd < 0) continue;
      ++connections_;
      ++open_;
      serving_.emplace_back([this, fd] {
        serve(fd);
        ::close(fd);
        --open_;
      });
    }
  }
  // Reads what the client sends; false once it has closed (or the server
  // is stopping).
  bool clientStays(int fd, int waitMs, std::string* request = nullptr) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, waitMs) <= 0) return !stop_;
    char buffer[4096];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n <= 0) return false;
    if (request) request->append(buffer, static_cast<size_t>(n));
    return !stop_;
  }
  void serve(int fd) {
    std::string request;
    while (request.find("\r\n\r\n") == std::string::npos)
      if (!clientStays(fd, 50, &request)) return;
    net_test::sendAll(fd, head_);
    for (;;) {
      if (::send(fd, filler_.data(), filler_.size(), MSG_NOSIGNAL) < 0) return;
      sent_ += filler_.size();
      const auto next = std::chrono::steady_clock::now() + pause_;
      while (std::chrono::steady_clock::now() < next)
        if (!clientStays(fd, 20)) return;
    }
  }

  net_test::LoopbackServer server_;
  std::string head_, filler_;
  std::chrono::milliseconds pause_;
  std::atomic<int> connections_{0}, open_{0};
  std::atomic<std::size_t> sent_{0};
  std::atomic<bool> stop_{false};
  std::thread accepting_;
  std::vector<std::thread> serving_;  // the accepting thread's alone until it ends
};

}  // namespace testing_support
