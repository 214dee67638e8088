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

std::mutex runningMutex;
std::condition_variable runningEnded;
int running = 0;

// Counts the thread from its creation to its last step.
struct Running {
  Running() {
    std::lock_guard lock(runningMutex);
    ++running;
  }
  ~Running() {
    std::lock_guard lock(runningMutex);
    if (--running == 0) runningEnded.notify_all();
  }
};

}  // namespace

bool MonitorThread::WaitAllEnded(int timeoutMs) {
  std::unique_lock lock(runningMutex);
  return runningEnded.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                               [] { return running == 0; });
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
