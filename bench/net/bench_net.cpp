// Connect, send a line, receive its echo and close, against a loopback echo
// server: the TCP client component (message-driven, with its wait steps)
// beside the same round trip on plain blocking sockets, in the same run.

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "net/ip_port.h"
#include "platform/messages/wait.h"

namespace {

const std::string kLine(62, 'x');
const std::string kMessage = kLine + "\r\n";

// Echoes every connection until the peer closes, one connection at a time.
class EchoServer {
 public:
  EchoServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 128);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~EchoServer() {
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    thread_.join();
    ::close(fd_);
  }
  uint16_t port() const { return port_; }

 private:
  void serve() {
    char buffer[4096];
    while (!stop_) {
      const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      for (;;) {
        const ssize_t n = ::recv(c, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        ::send(c, buffer, static_cast<size_t>(n), MSG_NOSIGNAL);
      }
      ::close(c);
    }
  }

  int fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

void BM_PlainBlockingSocket(benchmark::State& state) {
  EchoServer server;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(server.port());
  char buffer[256];
  for (auto _ : state) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      state.SkipWithError("connect failed");
      ::close(s);
      break;
    }
    ::send(s, kMessage.data(), kMessage.size(), MSG_NOSIGNAL);
    std::string got;
    while (got.find("\r\n") == std::string::npos) {
      const ssize_t n = ::recv(s, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      got.append(buffer, static_cast<size_t>(n));
    }
    benchmark::DoNotOptimize(got);
    ::close(s);
  }
}
BENCHMARK(BM_PlainBlockingSocket)->MinTime(1.0)->UseRealTime();

void BM_TinetIPPort(benchmark::State& state) {
  EchoServer server;
  net::TinetIPPort port(nullptr);
  port.SetTimeout(5);
  port.SetEOL("\r\n");
  bool lineIn = false;
  port.OnDataIn = [&](vcl::TObject*, std::string_view text, bool eol) {
    benchmark::DoNotOptimize(text);
    lineIn = lineIn || eol;
  };
  for (auto _ : state) {
    lineIn = false;
    port.Connect("127.0.0.1", server.port());
    port.Send(kMessage);
    while (!lineIn) msg::waitStep(10);
    port.Disconnect();
  }
}
BENCHMARK(BM_TinetIPPort)->MinTime(1.0)->UseRealTime();

}  // namespace
