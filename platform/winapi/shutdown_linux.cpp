// Runs this computer's shutdown command: an argument vector, never a shell,
// in its own process group, always reaped.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/winapi/shutdown_command.h"

namespace winapi::shutdown {
namespace {

// Polls every 5 ms instead of blocking, so that the limit can be kept. True means there is nothing
// left to wait for: the child was reaped or waitpid failed for good. False means the time ran out
// and the child still needs reaping.
bool waitFor(pid_t pid, int& status, std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return true;
    if (r < 0 && errno != EINTR) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace

std::vector<std::string> commandFor(const Request& r) {
  // Rounds up: 90 seconds give (90 + 59) / 60 = 2, 60 give 1 and 0 gives 0. The sum is taken in 64
  // bits because adding 59 to a time-out near the DWORD maximum would wrap.
  std::vector<std::string> words{"shutdown", r.reboot ? "-r" : "-h",
                                 "+" + std::to_string((static_cast<unsigned long long>(r.timeout) + 59) / 60)};
  // A message is never taken for an option.
  if (!r.message.empty()) words.push_back(r.message[0] == '-' ? " " + r.message : r.message);
  return words;
}

DWORD run(const std::vector<std::string>& words) {
  if (words.empty()) return ERROR_INVALID_PARAMETER;
  // execvp wants writable strings, and argv points into this copy, so it must not change
  // afterwards.
  std::vector<std::string> copy = words;
  std::vector<char*> argv;
  for (std::string& w : copy) argv.push_back(w.data());
  argv.push_back(nullptr);
  int report[2];
  // A successful exec closes the write end, so the parent reads end-of-file; a failed one sends
  // its errno instead.
  if (pipe2(report, O_CLOEXEC) != 0) return ERROR_NOT_ENOUGH_MEMORY;
  pid_t pid = fork();
  if (pid < 0) {
    close(report[0]);
    close(report[1]);
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  if (pid == 0) {
    // Set in the child and again in the parent, so the group exists whichever runs first and
    // kill(-pid) reaches it.
    setpgid(0, 0);
    int devnull = open("/dev/null", O_RDWR);
    if (devnull >= 0) dup2(devnull, 0);
    execvp(argv[0], argv.data());
    int e = errno;
    ssize_t ignored = write(report[1], &e, sizeof e);
    (void)ignored;
    // Leaves without running the parent's exit handlers or flushing its copied buffers.
    _exit(127);
  }
  setpgid(pid, pid);
  // Must precede the read: while the parent holds a write end, end-of-file cannot arrive.
  close(report[1]);
  int execError = 0;
  ssize_t n;
  do {
    n = read(report[0], &execError, sizeof execError);
  } while (n < 0 && errno == EINTR);
  close(report[0]);
  int status = 0;
  if (n == static_cast<ssize_t>(sizeof execError)) {
    waitFor(pid, status, std::chrono::seconds(5));
    return ERROR_FILE_NOT_FOUND;
  }
  if (!waitFor(pid, status, std::chrono::seconds(30))) {
    kill(-pid, SIGTERM);
    if (!waitFor(pid, status, std::chrono::seconds(2))) {
      kill(-pid, SIGKILL);
      waitFor(pid, status, std::chrono::seconds(5));
    }
    return kCommandFailed;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ERROR_SUCCESS : kCommandFailed;
}

}  // namespace winapi::shutdown
