#pragma once
// The mail clients the mail benchmarks are compared with: Python's smtplib
// (timing its own loop, so the interpreter's start is left out) and any
// program fed a message on its standard input (msmtp).

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace bench_mail {

// Runs a program with its output read back; the exit status in status.
inline std::string output(std::vector<std::string> words, const std::string& input, int& status) {
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t a;
  posix_spawn_file_actions_init(&a);
  posix_spawn_file_actions_adddup2(&a, in[0], 0);
  posix_spawn_file_actions_adddup2(&a, out[1], 1);
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, argv[0], &a, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&a);
  close(in[0]);
  close(out[1]);
  if (failed != 0) {
    close(in[1]);
    close(out[0]);
    status = -1;
    return {};
  }
  for (size_t done = 0; done < input.size();) {
    const ssize_t n = ::write(in[1], input.data() + done, input.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  close(in[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  int st = 0;
  waitpid(pid, &st, 0);
  status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return text;
}

// Sends message (headers, a blank line, the body; CR LF line ends) count
// times to 127.0.0.1:port with smtplib, one connection each (sendmail, then
// quit); the seconds the sends took, or -1 when they failed.
inline double smtplibSeconds(uint16_t port, int count, const std::string& message) {
  const std::string script =
      "import smtplib, sys, time\n"
      "port, n = int(sys.argv[1]), int(sys.argv[2])\n"
      "msg = sys.stdin.buffer.read()\n"
      "start = time.perf_counter()\n"
      "for i in range(n):\n"
      "    s = smtplib.SMTP('127.0.0.1', port, local_hostname='bench')\n"
      "    s.sendmail('monitor@example.test', ['ann@example.test'], msg)\n"
      "    s.quit()\n"
      "print(time.perf_counter() - start)\n";
  int status = 0;
  const std::string seconds =
      output({"/usr/bin/python3", "-c", script, std::to_string(port), std::to_string(count)},
             message, status);
  if (status != 0 || seconds.empty()) return -1;
  return std::stod(seconds);
}

}  // namespace bench_mail
