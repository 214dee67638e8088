#include "engine/monitor_thread.h"

#include <system_error>
#include <thread>

#include "platform/runtime/log.h"

namespace engine {

void MonitorThread::Start(kits::TThreadPriority priority, std::function<void()> body) {
  try {
    std::thread([priority, body = std::move(body)] {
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
