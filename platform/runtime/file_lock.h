#pragma once
// Advisory file locks (flock) shared with other processes. Another process
// may keep a lock as long as it likes: a thread that must go on (the
// monitoring pass, the GUI thread) takes one within a bound and, when it
// cannot, says who holds it.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace rtl {

// Takes flock(operation) (LOCK_SH or LOCK_EX) on fd, waiting for it at
// most limit. 0 when taken; else the errno: EWOULDBLOCK when another holder
// kept it all that time. The wait is flock's own, in the kernel's queue
// (so writers that take turns back to back do not starve it), ended by a
// timer of the calling thread that raises a real-time signal (SIGRTMIN + 7,
// handled by doing nothing, unblocked in that thread while it waits).
int lockWithin(int fd, int operation, std::chrono::milliseconds limit);

// The process that holds a flock on the file open at fd, as /proc/locks
// names it; 0 when none is listed (or it cannot be read).
pid_t flockHolder(int fd);

// The holder's pid in a /proc/locks text: the first FLOCK line (not a
// waiter's "->" line) on the file with that device (major, minor) and
// inode; 0 when none.
pid_t flockHolderIn(std::string_view procLocks, unsigned major, unsigned minor,
                    std::uint64_t inode);

// "process N" or "another process", for messages.
std::string holderText(pid_t holder);

}  // namespace rtl
