#pragma once
// A desktop of the test's own: the private X server of tests/peers/xvfb.h
// with the openbox window manager on it, and what a test asks the X server
// (a window by its title, whether it is mapped, the stacking order) and
// sends it (xdotool). Both are stopped when the object goes.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/peers/xvfb.h"
#include "tests/support/program_runner.h"

namespace console_testing {

class Desktop {
 public:
  Desktop() {
    if (!xvfb_.started()) return;
    std::vector<std::string> words{"/usr/bin/openbox", "--sm-disable"};
    std::vector<std::string> env = environment();
    std::vector<char*> argv, envp;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    if (posix_spawn(&wm_, argv[0], &actions, &attr, argv.data(), envp.data()) != 0) wm_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // The window manager is up once it names its check window on the root.
    for (int i = 0; wm_ > 0 && i < 100 && !managed_; ++i) {
      managed_ = run({"/usr/bin/xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") !=
                 std::string::npos;
      if (!managed_) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  ~Desktop() {
    if (wm_ <= 0) return;
    kill(-wm_, SIGTERM);
    for (int i = 0; i < 300; ++i) {
      if (waitpid(wm_, nullptr, WNOHANG) == wm_) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(-wm_, SIGKILL);
    waitpid(wm_, nullptr, 0);
  }
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  bool started() const { return managed_; }
  const std::string& Display() const { return xvfb_.Display(); }

  // xdotool with these words on the display; its exit status.
  int xdotool(const std::vector<std::string>& words) const { return xvfb_.xdotool(words); }

  // The output of a tool run on the display.
  std::string run(std::vector<std::string> words) const {
    return testing_support::runProgram(std::move(words), environment(), std::chrono::seconds(20))
        .output;
  }

  // A mapped window titled exactly title (0 when none came within 10 s).
  uint64_t WaitForWindow(const std::string& title) const {
    for (int i = 0; i < 100; ++i) {
      std::istringstream ids(run({"/usr/bin/xdotool", "search", "--onlyvisible", "--name",
                                  "^" + escaped(title) + "$"}));
      uint64_t id = 0;
      if (ids >> id) return id;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return 0;
  }

  // Whether the window is mapped and all its ancestors are.
  bool IsViewable(uint64_t window) const {
    return run({"/usr/bin/xwininfo", "-id", std::to_string(window)}).find("IsViewable") !=
           std::string::npos;
  }

  // The managed windows, bottom to top, as the window manager stacks them.
  std::vector<uint64_t> Stacking() const {
    const std::string out = run({"/usr/bin/xprop", "-root", "_NET_CLIENT_LIST_STACKING"});
    std::vector<uint64_t> ids;
    for (size_t at = out.find("0x"); at != std::string::npos; at = out.find("0x", at + 2))
      ids.push_back(std::stoull(out.substr(at), nullptr, 16));
    return ids;
  }
  // Whether upper is stacked above lower (both managed).
  bool Above(uint64_t upper, uint64_t lower) const {
    const std::vector<uint64_t> order = Stacking();
    int u = -1, l = -1;
    for (size_t i = 0; i < order.size(); ++i) {
      if (order[i] == upper) u = static_cast<int>(i);
      if (order[i] == lower) l = static_cast<int>(i);
    }
    return u >= 0 && l >= 0 && u > l;
  }

 private:
  std::vector<std::string> environment() const {
    std::vector<std::string> env = testing_support::environmentWithout({"DISPLAY="});
    env.push_back("DISPLAY=" + xvfb_.Display());
    return env;
  }
  static std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
      if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) out += '\\';
      out += c;
    }
    return out;
  }

  testing_support::Xvfb xvfb_;
  pid_t wm_ = -1;
  bool managed_ = false;
};

}  // namespace console_testing
