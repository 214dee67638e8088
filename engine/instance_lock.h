#pragma once
// One engine per installation. Two engines on one database would run two
// schedulers, raise every alert twice, fight over the trap port and write
// each other's settings at exit. The first Kelbrook of an installation
// holds an advisory lock (flock) on "kelbrook.lock" in the installation
// folder for as long as it runs; the kernel releases it when the process
// ends, however it ends (kill -9 included), so no stale lock is ever left.
// The file holds the holder's process id, for the message of a second one.

#include <string>
#include <sys/types.h>

namespace engine {

inline constexpr const char* kInstanceLockFile = "kelbrook.lock";

struct InstanceLockResult {
  bool Held = false;    // this process holds the lock now
  pid_t Holder = 0;     // when another holds it: its process id (0: unknown)
  std::string Failure;  // why the lock file could not be used at all
};

// Takes the lock of the installation folder (a Linux path ending with a
// separator) for the rest of the process's life.
InstanceLockResult takeInstanceLock(const std::string& installFolder);

// The line a second engine logs before it ends.
std::string secondInstanceText(const std::string& installFolder, pid_t holder);

}  // namespace engine
