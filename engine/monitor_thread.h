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
};

}  // namespace engine
