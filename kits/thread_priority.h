#pragma once
// What the kit's worker threads share: the seven priority levels the system
// has always used, their mapping onto Linux scheduling, and the thread error.
//
// Linux has no per-thread priority classes; a level becomes a nice value
// relative to the process's own (the main thread's) nice value, and tpIdle
// becomes SCHED_IDLE:
//
//   tpIdle SCHED_IDLE, tpLowest +10, tpLower +5, tpNormal 0, tpHigher -5,
//   tpHighest -10, tpTimeCritical -20 (clamped to -20..19)
//
// Lowering a thread's priority is always allowed; raising it needs
// CAP_SYS_NICE or a RLIMIT_NICE that permits it. A refused change never
// throws: the thread keeps the priority it has, and the first refusal of the
// process is logged as a warning.

#include <sys/types.h>

#include <string>

#include "platform/runtime/exceptions.h"
#include "platform/vcl/core/class_builder.h"

namespace kits {

enum class TThreadPriority {
  tpIdle,
  tpLowest,
  tpLower,
  tpNormal,
  tpHigher,
  tpHighest,
  tpTimeCritical,
};
VCL_ENUM(TThreadPriority, "tpIdle", "tpLowest", "tpLower", "tpNormal", "tpHigher", "tpHighest",
         "tpTimeCritical")

// Creating, suspending or resuming a worker failed: "Thread creation error:
// %s" or "Thread Error: %s (%d)".
class EThread : public rtl::Exception {
 public:
  using rtl::Exception::Exception;
};

// The nice offset of a level (tpIdle: 0, its policy does the work).
int threadPriorityNiceOffset(TThreadPriority priority);

// The nice value a thread of this level gets in this process.
int threadPriorityNice(TThreadPriority priority);

// Applies the level to the thread with kernel id tid (gettid()). False when
// the system refused; nothing is thrown.
bool applyThreadPriority(pid_t tid, TThreadPriority priority);

// The calling thread's kernel id.
pid_t currentKernelThreadId();

}  // namespace kits
