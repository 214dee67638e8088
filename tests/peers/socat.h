#pragma once
// socat as a TCP peer on 127.0.0.1: one listener per object, on a port that
// was free a moment ago, serving with the given socat address ("PIPE"
// echoes; "SYSTEM:..." runs a command per connection). Killed with the
// object.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/peers/net_namespace.h"
#include "tests/support/program_runner.h"

extern char** environ;

namespace peers {

class SocatServer {
 public:
  explicit SocatServer(const std::string& serve, bool fork = true) {
    port_ = freePort();
    std::string listen = "TCP4-LISTEN:" + std::to_string(port_) + ",bind=127.0.0.1,reuseaddr";
    if (fork) listen += ",fork";
    std::vector<std::string> words{"/usr/bin/socat", listen, serve};
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
      throw std::runtime_error("socat cannot start");
    // Ready once it accepts; the probe connection is served and dropped.
    for (int i = 0; i < 200; ++i) {
      if (probe()) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    throw std::runtime_error("socat does not listen");
  }
  ~SocatServer() {
    kill(pid_, SIGTERM);
    int status;
    waitpid(pid_, &status, 0);
  }
  SocatServer(const SocatServer&) = delete;
  SocatServer& operator=(const SocatServer&) = delete;

  uint16_t port() const { return port_; }

 private:
  static uint16_t freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
  }
  bool probe() const {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port_);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
  }

  pid_t pid_ = -1;
  uint16_t port_ = 0;
};

// socat on 127.0.0.1:port of the calling thread's network namespace (a
// port below 1024 needs root), serving each connection with the socat
// address. Ready once `ss` lists it: no connection is made to find out, so
// the command runs only for the connections of the test. Killed with the
// object.
class SocatOnPort {
 public:
  SocatOnPort(int port, const std::string& serve) {
    std::vector<std::string> words{
        "/usr/bin/socat", "TCP4-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr,fork",
        serve};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
      throw std::runtime_error("socat cannot start");
    for (int i = 0; i < 200 && !listening(port); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ~SocatOnPort() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  SocatOnPort(const SocatOnPort&) = delete;
  SocatOnPort& operator=(const SocatOnPort&) = delete;

 private:
  static bool listening(int port) {
    return testing_support::runProgram({systemProgram("ss"), "-ltnH"},
                                       testing_support::environmentWithout({}),
                                       std::chrono::seconds(5))
               .output.find("127.0.0.1:" + std::to_string(port) + " ") != std::string::npos;
  }
  pid_t pid_ = -1;
};

}  // namespace peers
