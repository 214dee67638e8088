#pragma once
// A real peer program running beside a test: started in its own process
// group with its output in a file, stopped (SIGTERM, then SIGKILL to the
// group) and reaped when the object goes. A test that must keep its own
// thread's messages flowing while the peer works (an agent answering
// snmpget) waits with a step function.

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace testing_support {

class PeerProcess {
 public:
  // words[0] is the program's full path; env entries are added to this
  // process's environment, replacing those of the same names.
  PeerProcess(std::vector<std::string> words, const std::string& outputPath,
              const std::vector<std::string>& extraEnv = {})
      : outputPath_(outputPath) {
    std::vector<std::string> env = extraEnv;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      const std::string name = entry.substr(0, entry.find('=') + 1);
      bool replaced = false;
      for (const std::string& given : extraEnv) replaced = replaced || given.rfind(name, 0) == 0;
      if (!replaced) env.push_back(entry);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    std::vector<char*> argv, envp;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, &attr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
  ~PeerProcess() { stop(); }
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  bool started() const { return pid_ > 0; }
  // The process's id; -1 when it did not start or has been reaped.
  pid_t pid() const { return pid_; }

  std::string output() const {
    std::ifstream in(outputPath_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Runs step (or sleeps briefly) until the output holds text or limit
  // passes.
  bool waitForOutput(const std::string& text, std::chrono::milliseconds limit,
                     const std::function<void()>& step = {}) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (output().find(text) != std::string::npos) return true;
      pause(step);
    }
    return output().find(text) != std::string::npos;
  }

  // Runs step until the program ends; its exit status, or -1 (and the
  // program stopped) after limit.
  int waitExit(std::chrono::milliseconds limit, const std::function<void()>& step = {}) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (pid_ > 0 && std::chrono::steady_clock::now() < end) {
      if (reaped()) return status_;
      pause(step);
    }
    if (pid_ <= 0) return status_;
    stop();
    return -1;
  }

  // Still running (an ended program's status is kept for waitExit).
  bool running() {
    reaped();
    return pid_ > 0;
  }

  // SIGTERM to the program alone, then its exit status as waitExit gives
  // it (the program stopped and -1 after limit).
  int terminate(std::chrono::milliseconds limit) {
    if (!running()) return status_;
    kill(pid_, SIGTERM);
    return waitExit(limit);
  }

  void stop() {
    if (pid_ <= 0) return;
    kill(-pid_, SIGTERM);
    for (int i = 0; i < 200; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  static void pause(const std::function<void()>& step) {
    if (step)
      step();
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

  bool reaped() {
    int status = 0;
    if (pid_ <= 0 || waitpid(pid_, &status, WNOHANG) != pid_) return false;
    pid_ = -1;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
  }

  std::string outputPath_;
  pid_t pid_ = -1;
  int status_ = -1;  // once ended
};

// A port of 127.0.0.1 of the socket type (SOCK_DGRAM, SOCK_STREAM) that
// nobody held a moment ago.
inline int freeLoopbackPort(int type) {
  const int s = ::socket(AF_INET, type, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
  ::close(s);
  return ntohs(a.sin_port);
}

// A port, free for UDP and TCP on every address, that no other test
// process on this computer is given at the same time. It is taken from
// below the range the system hands out for port 0 (so no socket of another
// test lands on it), and reserved for the life of this process by an
// abstract local socket named after it (which ends with the process, and
// leaves no file behind).
inline int freeUdpPort() {
  constexpr int kFirst = 20000, kCount = 12000;  // 20000-31999
  static int next = kFirst + static_cast<int>(getpid() % kCount);
  for (int tries = 0; tries < kCount; ++tries) {
    const int port = kFirst + (next++ - kFirst) % kCount;
    const int reservation = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un name{};
    name.sun_family = AF_UNIX;
    const std::string tag = "vantorel-test-port-" + std::to_string(port);
    std::memcpy(name.sun_path + 1, tag.data(), tag.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + tag.size());
    if (::bind(reservation, reinterpret_cast<sockaddr*>(&name), length) != 0) {
      ::close(reservation);
      continue;  // another test process has it
    }
    bool free = true;
    for (const int type : {SOCK_DGRAM, SOCK_STREAM}) {
      const int s = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(static_cast<uint16_t>(port));
      free = free && ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
      ::close(s);
    }
    if (free) return port;  // the reservation stays open until the process ends
    ::close(reservation);
  }
  return 0;
}

// Also a closed port: a connection to it is refused.
inline int freeTcpPort() {
  return freeLoopbackPort(SOCK_STREAM);
}

}  // namespace testing_support
