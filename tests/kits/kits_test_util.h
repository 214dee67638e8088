#pragma once
// Helpers of the kits tests: waiting on the GUI thread's queue or on other
// threads, a child process, and the console's registry storage.

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "kits/registry_storage.h"
#include "platform/messages/wait.h"

namespace kits_test {

constexpr std::int64_t kGenerousMs = 20000;

// Pumps the GUI thread's queue until pred holds or a generous bound passes.
inline bool pumpUntil(const std::function<bool()>& pred) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGenerousMs);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    msg::waitStep(10);
  }
  return true;
}

// Waits without touching the queue (the GUI thread busy elsewhere).
inline bool spinUntil(const std::function<bool()>& pred) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGenerousMs);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Runs body in a child process; its exit code (0 when body gave true).
inline int inChild(const std::function<bool()>& body) {
  pid_t pid = fork();
  if (pid == 0) {
    int rc = 1;
    try {
      rc = body() ? 0 : 1;
    } catch (...) {
      rc = 2;
    }
    _exit(rc);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline const std::string kRoot = "SOFTWARE\\Ombrelec\\Vantorel\\Application";

// The console's storage: a registry back end below the application's key.
struct Settings {
  kits::TpsStorage storage{nullptr};
  kits::TpsRegData data{nullptr};
  Settings() {
    data.SetRootPath(kRoot);
    storage.SetStorageData(&data);
  }
};

}  // namespace kits_test
