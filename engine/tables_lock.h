#pragma once
// The lock of the tables' walks: held by the monitoring pass around its walk
// over the tables, by exit from the moment the pass has stopped until the
// tables are closed, and by "Empty Selected Tables" from closing the
// database until it is open again, so that none runs inside another. A
// worker thread takes it as any lock (std::lock_guard); the main thread
// takes it with LockServicing, which keeps handling the calls other threads
// send it while it waits (the pass sends some), so the two cannot deadlock.

#include <mutex>

namespace engine {

class TTablesLock {
 public:
  void lock() { mutex_.lock(); }
  bool try_lock() { return mutex_.try_lock(); }
  // Wakes a main thread waiting in LockServicing at once.
  void unlock();
  void LockServicing();

 private:
  std::mutex mutex_;
};

// The program's one lock of the tables' walks.
TTablesLock& PassTablesLock();

}  // namespace engine
