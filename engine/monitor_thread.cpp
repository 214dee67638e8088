#include "engine/monitor_thread.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/runtime/log.h"

namespace engine {

namespace {

// The count of running pass threads. Never destroyed: a pass that is still
// ending when the program exits (the exit waits only so long) must not
// find it gone.
struct RunningCount {
  std::mutex mutex;
  std::condition_variable ended;
  int running = 0;
};
RunningCount& runningCount() {
  static RunningCount* const count = new RunningCount;
  return *count;
}

// Counts the thread from its creation to its last step.
struct Running {
  Running() {
    RunningCount& c = runningCount();
    std::lock_guard lock(c.mutex);
    ++c.running;
  }
  ~Running() {
    RunningCount& c = runningCount();
    std::lock_guard lock(c.mutex);
    if (--c.running == 0) c.ended.notify_all();
  }
};

}  // namespace

bool MonitorThread::WaitAllEnded(int timeoutMs) {
  RunningCount& c = runningCount();
  std::unique_lock lock(c.mutex);
  return c.ended.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&c] { return c.running == 0; });
}

void MonitorThread::Start(kits::TThreadPriority priority, std::function<void()> body) {
  try {
    auto counted = std::make_shared<Running>();
    std::thread([priority, body = std::move(body), counted] {
      kits::applyThreadPriority(kits::currentKernelThreadId(), priority);
      try {
        body();
      } catch (const std::exception& e) {
        rtl::log::swallowed("MonitorThread", e);
      } catch (...) {
        rtl::log::swallowed("MonitorThread");
      }
    }).detach();
  } catch (const std::system_error& e) {
    throw kits::EThread(std::string("Thread creation error: ") + e.what());
  }
}

}  // namespace engine
