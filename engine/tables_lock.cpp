#include "engine/tables_lock.h"

#include "platform/messages/wait.h"

namespace engine {

void TTablesLock::unlock() {
  mutex_.unlock();
  msg::wakeWaiters();
}

void TTablesLock::LockServicing() {
  // The bound only paces the polling: an unlock wakes the step at once.
  while (!mutex_.try_lock()) msg::waitStep(50);
}

TTablesLock& PassTablesLock() {
  static TTablesLock lock;
  return lock;
}

}  // namespace engine
