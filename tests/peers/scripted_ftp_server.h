#pragma once
// An FTP server for one session that does what real servers do not: each
// command line gets what the test's script answers, or the plain answer
// (USER 331, PASS 230, TYPE and PORT 200, QUIT 221 and a close). The script
// may also act on the data port the client gave with PORT (connect from
// another address, for example), reset the control connection, or stay
// silent.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/net/loopback.h"

namespace testing_support {

class ScriptedFtpServer {
 public:
  // What a script may answer besides reply lines.
  static constexpr const char* kReset = "<reset>";    // the connection ends with RST
  static constexpr const char* kSilent = "<silent>";  // no answer at all
  using Script = std::function<std::optional<std::string>(ScriptedFtpServer&, const std::string& command)>;

  explicit ScriptedFtpServer(Script script, std::string greeting = "220 Ready\r\n")
      : script_(std::move(script)), greeting_(std::move(greeting)) {
    thread_ = std::thread([this] { run(); });
  }
  ~ScriptedFtpServer() { thread_.join(); }
  ScriptedFtpServer(const ScriptedFtpServer&) = delete;
  ScriptedFtpServer& operator=(const ScriptedFtpServer&) = delete;

  uint16_t port() const { return server_.port(); }
  std::vector<std::string> Commands() const {
    std::lock_guard lock(mu_);
    return commands_;
  }
  // The port of the client's last PORT command (0 before one).
  uint16_t ActivePort() const { return activePort_; }

  // A TCP connection from a loopback address of choice to a local port.
  static int ConnectFrom(const char* from, uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = inet_addr(from);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    a.sin_addr.s_addr = inet_addr("127.0.0.1");
    a.sin_port = htons(port);
    ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    return fd;
  }

 private:
  static std::string readLine(int fd) {
    std::string line;
    char c;
    while (::recv(fd, &c, 1, 0) == 1) {
      if (c == '\n') return line;
      if (c != '\r') line += c;
    }
    return line;
  }

  void run() {
    const int fd = server_.accept(10000);
    if (fd < 0) return;
    net_test::sendAll(fd, greeting_);
    for (;;) {
      const std::string line = readLine(fd);
      if (line.empty()) break;
      {
        std::lock_guard lock(mu_);
        commands_.push_back(line);
      }
      const std::string verb = line.substr(0, 4);
      if (verb == "PORT") {
        int h[6] = {};
        std::sscanf(line.c_str() + 5, "%d,%d,%d,%d,%d,%d", &h[0], &h[1], &h[2], &h[3], &h[4], &h[5]);
        activePort_ = static_cast<uint16_t>(h[4] * 256 + h[5]);
      }
      std::optional<std::string> answer = script_(*this, line);
      if (!answer) answer = verb == "USER"   ? "331 Password\r\n"
                            : verb == "PASS" ? "230 Logged in\r\n"
                            : verb == "QUIT" ? "221 Bye\r\n"
                                             : "200 Ok\r\n";
      if (*answer == kReset) {
        const linger hard{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        break;
      }
      if (*answer != kSilent) net_test::sendAll(fd, *answer);
      if (verb == "QUIT" && *answer != kSilent) break;
    }
    ::close(fd);
  }

  net_test::LoopbackServer server_;
  Script script_;
  std::string greeting_;
  mutable std::mutex mu_;
  std::vector<std::string> commands_;
  std::atomic<uint16_t> activePort_{0};
  std::thread thread_;
};

}  // namespace testing_support
