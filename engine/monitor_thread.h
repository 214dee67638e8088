#pragma once
// MonitorThread: the thread that carries one monitoring pass. Created
// running with its priority, it runs its body once and ends on its own
// (nobody joins it); an exception that leaves the body is logged.

#include <functional>

#include "kits/thread_priority.h"

namespace engine {

class MonitorThread {
 public:
  // Starts the thread; throws kits::EThread when it cannot be created.
  static void Start(kits::TThreadPriority priority, std::function<void()> body);
  // Waits up to timeoutMs for every pass thread to end; true when none
  // runs. The program's end asks, so that no form is freed under a pass.
  static bool WaitAllEnded(int timeoutMs);
};

}  // namespace engine
