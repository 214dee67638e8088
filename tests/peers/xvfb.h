#pragma once
// A display server of the test's own: Xvfb started with -displayfd, so it
// takes the first free display number and says which; stopped (SIGTERM,
// then SIGKILL to its process group) and reaped when the object goes.
// Programs run on it with ProgramEnvironment() (DISPLAY=Display(),
// QT_QPA_PLATFORM=xcb and no session bus); xdotool drives its mouse.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/program_runner.h"

extern char** environ;

namespace testing_support {

class Xvfb {
 public:
  Xvfb() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    // The server writes its display number to descriptor 3.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    // Killed with the test process, should that be killed before it can
    // stop the server (a test's time limit).
    std::vector<std::string> words{"/usr/bin/setpriv", "--pdeathsig", "KILL", "--",
                                   "/usr/bin/Xvfb",     "-displayfd",   "3",    "-screen",
                                   "0",                 "1024x768x24",  "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, &attr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    close(fds[1]);
    std::string number;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (pid_ > 0 && std::chrono::steady_clock::now() < end) {
      pollfd p{fds[0], POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char c = 0;
      if (read(fds[0], &c, 1) != 1) break;
      if (c == '\n') break;
      number += c;
    }
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~Xvfb() { stop(SIGTERM); }

  // Ends the server (signal: SIGTERM, or SIGKILL as a crash or a power cut
  // ends it) and reaps it; its clients lose their connection.
  void stop(int signal) {
    if (pid_ <= 0) return;
    kill(-pid_, signal);
    for (int i = 0; i < 300; ++i) {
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
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  bool started() const { return !display_.empty(); }
  // ":N".
  const std::string& Display() const { return display_; }
  // The whole environment of a Qt program on this display. No session bus:
  // without one, D-Bus would start a bus daemon for the display that
  // outlives the test.
  std::vector<std::string> ProgramEnvironment() const {
    return {"DISPLAY=" + display_, "QT_QPA_PLATFORM=xcb", "DBUS_SESSION_BUS_ADDRESS=disabled:"};
  }

  // Runs xdotool with these words on the display; its exit status.
  int xdotool(const std::vector<std::string>& words) const {
    std::vector<std::string> all{"/usr/bin/xdotool"};
    all.insert(all.end(), words.begin(), words.end());
    std::vector<std::string> env = environmentWithout({"DISPLAY="});
    env.push_back("DISPLAY=" + display_);
    return runProgram(all, env, std::chrono::seconds(20)).status;
  }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace testing_support
