#pragma once
// Loopback peers for the network tests: a listening socket on 127.0.0.1
// with a port the system picks, the accepted side as a plain blocking
// socket, and a pump that runs the calling thread's messages until a
// condition holds.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "platform/messages/clock.h"
#include "platform/messages/wait.h"
#include "platform/runtime/unique_fd.h"

namespace net_test {

class LoopbackServer {
 public:
  LoopbackServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 16);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~LoopbackServer() { ::close(fd_); }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  uint16_t port() const { return port_; }
  // The next connection (the handshake needs no help from the client's
  // thread); -1 when none comes within timeoutMs.
  int accept(int timeoutMs = 5000) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) != 1) return -1;
    return ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

// A port on which nothing listens (bound, then released).
inline uint16_t closedPort() {
  LoopbackServer s;
  return s.port();
}

inline void sendAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// Runs the calling thread's messages until pred holds; false after timeoutMs.
template <class Pred>
bool pumpUntil(Pred pred, int64_t timeoutMs = 5000) {
  const int64_t deadline = msg::tickCount64() + timeoutMs;
  while (!pred()) {
    if (msg::tickCount64() > deadline) return false;
    msg::waitStep(10);
  }
  return true;
}

// Runs the calling thread's messages for a while.
inline void pumpFor(int64_t ms) {
  const int64_t end = msg::tickCount64() + ms;
  while (msg::tickCount64() < end) msg::waitStep(5);
}

}  // namespace net_test
