#pragma once
// The mail peers of the benchmarks: aiosmtpd from tests/peers/smtp_server.py
// saving into "box" under a scratch folder (the rest of which the benchmark
// may use), and Python's smtplib sending a batch over
// one connection while timing its own loop (the interpreter's start left
// out).

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bench/support/source_tree.h"

extern char** environ;

namespace bench_mail {

// Starts a program with its standard output on a pipe; the pipe's reading
// end (-1 when the program could not start).
inline int spawnReading(std::vector<std::string> words, pid_t& pid) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t a;
  posix_spawn_file_actions_init(&a);
  posix_spawn_file_actions_adddup2(&a, out[1], 1);
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const int failed = posix_spawn(&pid, argv[0], &a, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&a);
  close(out[1]);
  if (failed == 0) return out[0];
  close(out[0]);
  return -1;
}

// Runs a program and returns what it wrote; its exit status in status.
inline std::string runAndRead(std::vector<std::string> words, int& status) {
  pid_t pid = -1;
  const int fd = spawnReading(std::move(words), pid);
  status = -1;
  if (fd < 0) return {};
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  close(fd);
  int st = 0;
  waitpid(pid, &st, 0);
  if (WIFEXITED(st)) status = WEXITSTATUS(st);
  return text;
}

class SmtpPeer {
 public:
  SmtpPeer() {
    char tmpl[] = "/tmp/bench_mail.XXXXXX";
    folder_ = mkdtemp(tmpl);
    const std::string script = bench_support::sourceFile("tests/peers/smtp_server.py");
    std::filesystem::create_directories(folder_ + "/box");
    const int fd = spawnReading({"/usr/bin/python3", script, "serve", folder_ + "/box"}, pid_);
    if (fd < 0) throw std::runtime_error("aiosmtpd cannot start");
    std::string line;
    char c;
    while (::read(fd, &c, 1) == 1 && c != '\n') line += c;
    close(fd);
    if (line.rfind("PORT ", 0) != 0) throw std::runtime_error("aiosmtpd did not start");
    port_ = static_cast<uint16_t>(std::stoi(line.substr(5)));
  }
  ~SmtpPeer() {
    kill(pid_, SIGTERM);
    int st;
    waitpid(pid_, &st, 0);
    std::filesystem::remove_all(folder_);
  }
  SmtpPeer(const SmtpPeer&) = delete;
  SmtpPeer& operator=(const SmtpPeer&) = delete;

  uint16_t port() const { return port_; }
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
  pid_t pid_ = -1;
  uint16_t port_ = 0;
};

// smtplib sending one message to each of count addresses over a single
// connection to 127.0.0.1:port; the seconds the sends took, or -1.
inline double smtplibOneConnectionSeconds(uint16_t port, int count, const std::string& body) {
  const std::string script =
      "import smtplib, sys, time\n"
      "port, n, body = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]\n"
      "start = time.perf_counter()\n"
      "s = smtplib.SMTP('127.0.0.1', port, local_hostname='bench')\n"
      "for i in range(n):\n"
      "    to = 'user%d@example.test' % i\n"
      "    msg = 'To: %s\\r\\nFrom: Vantorel\\r\\nSubject: Test\\r\\n\\r\\n%s' % (to, body)\n"
      "    s.sendmail('Vantorel', [to], msg.encode())\n"
      "s.quit()\n"
      "print(time.perf_counter() - start)\n";
  int status = 0;
  const std::string seconds = runAndRead(
      {"/usr/bin/python3", "-c", script, std::to_string(port), std::to_string(count), body}, status);
  if (status != 0 || seconds.empty()) return -1;
  return std::stod(seconds);
}

}  // namespace bench_mail
