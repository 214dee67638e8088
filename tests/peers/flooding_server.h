#pragma once
// A hostile server on a loopback port, for one connection: it answers the
// client's lines with a script, then sends its filler over and over (up to
// a total) without ever ending a line, reading and dropping whatever the
// client sends, and keeps the connection open until the client closes it.
// Without a filler it closes as soon as the script is done. Flooded()
// tells how much went out before the client stopped taking it.

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/net/loopback.h"

namespace testing_support {

class FloodingServer {
 public:
  // script: pairs of (a text the client's input must hold first, empty for
  // none; what is sent then).
  // pause: the time between two fillers (none: as fast as the client
  // takes them); closeAtTotal: the connection is closed once total bytes
  // went out, as a server ends a body without a length.
  FloodingServer(std::vector<std::pair<std::string, std::string>> script, std::string filler,
                 size_t total, std::chrono::milliseconds pause = {}, bool closeAtTotal = false)
      : script_(std::move(script)),
        filler_(std::move(filler)),
        total_(total),
        pause_(pause),
        closeAtTotal_(closeAtTotal) {
    thread_ = std::thread([this] { run(); });
  }
  ~FloodingServer() {
    stop_ = true;
    thread_.join();
  }
  FloodingServer(const FloodingServer&) = delete;
  FloodingServer& operator=(const FloodingServer&) = delete;

  uint16_t port() const { return server_.port(); }
  size_t Flooded() const { return flooded_; }
  std::string Received() const {
    std::lock_guard lock(mu_);
    return received_;
  }

 private:
  // Waits for fd to be ready for events (or the end of the object); false
  // when the connection failed or the server is stopping.
  bool ready(int fd, short events) {
    while (!stop_) {
      pollfd p{fd, static_cast<short>(events | POLLIN), 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      if (p.revents & POLLIN) {
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n == 0) return false;
        std::lock_guard lock(mu_);
        if (n > 0 && received_.size() < 65536) received_.append(buffer, static_cast<size_t>(n));
      }
      if (p.revents & (POLLERR | POLLHUP)) return false;
      if (events != POLLIN && (p.revents & events)) return true;
      if (events == POLLIN) return true;
    }
    return false;
  }

  void run() {
    const int fd = server_.accept(10000);
    if (fd < 0) return;
    for (const auto& [awaited, answer] : script_) {
      while (Received().find(awaited) == std::string::npos)
        if (!ready(fd, POLLIN)) return finish(fd);
      net_test::sendAll(fd, answer);
    }
    if (filler_.empty()) return finish(fd);
    // A filler the socket takes in part goes on where it stopped.
    size_t at = 0;
    while (flooded_ < total_ && ready(fd, POLLOUT)) {
      const ssize_t n =
          ::send(fd, filler_.data() + at, filler_.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0 && errno != EAGAIN) break;
      if (n <= 0) continue;
      flooded_ += static_cast<size_t>(n);
      at = (at + static_cast<size_t>(n)) % filler_.size();
      if (at == 0 && pause_.count() > 0) std::this_thread::sleep_for(pause_);
    }
    if (closeAtTotal_ && flooded_ >= total_) return finish(fd);
    // Held open until the client goes.
    while (ready(fd, POLLIN)) {
    }
    finish(fd);
  }
  void finish(int fd) { ::close(fd); }

  net_test::LoopbackServer server_;
  std::vector<std::pair<std::string, std::string>> script_;
  std::string filler_;
  size_t total_;
  std::chrono::milliseconds pause_;
  bool closeAtTotal_;
  std::atomic<size_t> flooded_{0};
  mutable std::mutex mu_;
  std::string received_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace testing_support
