#pragma once
// aiosmtpd as the mail server of the mail tests (tests/peers/smtp_server.py):
// one server process per object on 127.0.0.1 (or another loopback address)
// with a port the system picks (or a given one: 25 inside a network
// namespace of the test's own, or the port of a server on another address),
// saving every message it accepts into a folder; killed with the object.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace peers {

inline std::string smtpServerScript() {
  return (testing_support::sourceRoot() / "tests/peers/smtp_server.py").string();
}

struct SmtpServerOptions {
  std::vector<std::string> refuse{};  // recipients answered 550
  std::string user{}, password{};     // AUTH LOGIN offered when set
  double delay = 0;                 // seconds before every reply
  bool resetAfterData = false;      // a reset right after accepting a message
  uint16_t port = 0;                // 0: one the system picks (25 only in a namespace of the test's)
  std::string host = "127.0.0.1";   // the address it listens on
};

class SmtpServer {
 public:
  using Options = SmtpServerOptions;

  explicit SmtpServer(const std::filesystem::path& folder) : SmtpServer(folder, Options()) {}
  SmtpServer(const std::filesystem::path& folder, const Options& options) : folder_(folder) {
    std::filesystem::create_directories(folder_);
    std::vector<std::string> words{"/usr/bin/python3", smtpServerScript(), "serve", folder_.string()};
    for (const std::string& r : options.refuse) words.insert(words.end(), {"--refuse", r});
    if (!options.user.empty())
      words.insert(words.end(), {"--user", options.user, "--password", options.password});
    if (options.delay > 0) words.insert(words.end(), {"--delay", std::to_string(options.delay)});
    if (options.resetAfterData) words.push_back("--reset-after-data");
    if (options.port != 0) words.insert(words.end(), {"--port", std::to_string(options.port)});
    words.insert(words.end(), {"--host", options.host});
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
      close(fds[0]);
      throw std::runtime_error("the SMTP peer cannot start");
    }
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd p{fds[0], POLLIN, 0};
      if (poll(&p, 1, 100) != 1) continue;
      char c[256];
      const ssize_t n = ::read(fds[0], c, sizeof c);
      if (n <= 0) break;
      line.append(c, static_cast<size_t>(n));
    }
    close(fds[0]);
    if (line.rfind("PORT ", 0) != 0) {
      stop();
      throw std::runtime_error("the SMTP peer did not start: " + line);
    }
    port_ = static_cast<uint16_t>(std::stoi(line.substr(5)));
  }
  ~SmtpServer() { stop(); }
  SmtpServer(const SmtpServer&) = delete;
  SmtpServer& operator=(const SmtpServer&) = delete;

  uint16_t port() const { return port_; }
  const std::filesystem::path& folder() const { return folder_; }

  // Messages received so far.
  int count() const {
    int n = 0;
    while (std::filesystem::exists(folder_ / (std::to_string(n + 1) + ".eml"))) ++n;
    return n;
  }
  // One entry per QUIT received: the number of messages that had arrived.
  std::vector<int> quits() const {
    std::vector<int> out;
    std::istringstream in(read(folder_ / "quits"));
    for (int n; in >> n;) out.push_back(n);
    return out;
  }
  // Message n (from 1) as received.
  std::string message(int n) const { return read(folder_ / (std::to_string(n) + ".eml")); }
  // Its envelope: {"from": ..., "to": [...]}.
  nlohmann::json envelope(int n) const {
    return nlohmann::json::parse(read(folder_ / (std::to_string(n) + ".json")));
  }
  // Message n parsed under Python's strict policy (see the script); a
  // message the strict parser refuses gives {"error": output}.
  nlohmann::json parsed(int n) const {
    const auto run = testing_support::runProgram(
        {"/usr/bin/python3", smtpServerScript(), "check", (folder_ / (std::to_string(n) + ".eml")).string()},
        testing_support::environmentWithout({}), std::chrono::seconds(30));
    if (run.status != 0) return {{"error", run.output}};
    return nlohmann::json::parse(run.output);
  }

 private:
  static std::string read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  std::filesystem::path folder_;
  pid_t pid_ = -1;
  uint16_t port_ = 0;
};

}  // namespace peers
