#pragma once
// A plain UDP socket on 127.0.0.1 for the datagram tests: an unruly peer
// that sends what no well-behaved agent would, and the catch of a
// component's coded exception.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "net/component_runtime.h"
#include "tests/net/loopback.h"

namespace net_test {

class RawUdp {
 public:
  explicit RawUdp(bool reuseAddress = false) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    if (reuseAddress) ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  ~RawUdp() { ::close(fd_); }
  RawUdp(const RawUdp&) = delete;
  RawUdp& operator=(const RawUdp&) = delete;

  uint16_t port() const {
    sockaddr_in a{};
    socklen_t n = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
    return ntohs(a.sin_port);
  }
  bool sendTo(uint16_t port, const std::string& bytes) const {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a),
                    sizeof a) == static_cast<ssize_t>(bytes.size());
  }

 private:
  int fd_ = -1;
};

// The code and message of the EInetKit that fn raises; code 0 when none.
struct Raised {
  int code = 0;
  std::string message;
};
inline Raised raised(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const net::EInetKit& e) {
    return {e.Code, e.what()};
  }
  return {};
}

}  // namespace net_test
