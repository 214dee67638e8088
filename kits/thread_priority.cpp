/*
 * Turns a priority level into a nice value or the SCHED_IDLE policy and applies it to one kernel
 * thread. applyThreadPriority does the work: it reads the thread's present policy, changes that
 * first where needed, then sets a nice value counted from the main thread's. Refusals come back as
 * false and share one process-wide flag, so at most one of them is logged.
 */
#include "kits/thread_priority.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/runtime/log.h"

namespace kits {

namespace {

std::atomic<bool> g_refusalLogged{false};

void logRefusalOnce(TThreadPriority priority, int error) {
  // exchange sets the flag and returns its old value in one step, so of several threads refused at
  // once just one logs.
  if (g_refusalLogged.exchange(true)) return;
  // A refusal to raise is the usual case: an unprivileged process may only
  // lower its threads' priority.
  const bool denied = error == EPERM || error == EACCES;
  rtl::log::warning("Thread priority " + vcl::EnumInfoOf<TThreadPriority>().NameOf(int(priority)) +
                    " could not be applied (" + std::strerror(error) + ")" +
                    (denied ? ": raising a thread's priority needs the CAP_SYS_NICE capability "
                              "(setcap cap_sys_nice+ep on the program) or a RLIMIT_NICE that "
                              "allows it"
                            : "") +
                    "; the thread keeps its current priority. Further refusals are not logged.");
}

int baseNice() {
  // On Linux the nice value belongs to each thread; the main thread's
  // (whose id is the process id) stands for the process.
  errno = 0;
  // -1 is a valid nice value, so only errno, cleared beforehand, tells a failure; the base is then
  // 0.
  int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
  return errno == 0 ? nice : 0;
}

}  // namespace

int threadPriorityNiceOffset(TThreadPriority priority) {
  switch (priority) {
    case TThreadPriority::tpIdle:
      return 0;
    case TThreadPriority::tpLowest:
      return 10;
    case TThreadPriority::tpLower:
      return 5;
    case TThreadPriority::tpNormal:
      return 0;
    case TThreadPriority::tpHigher:
      return -5;
    case TThreadPriority::tpHighest:
      return -10;
    case TThreadPriority::tpTimeCritical:
      return -20;
  }
  return 0;
}

int threadPriorityNice(TThreadPriority priority) {
  // With the main thread at nice 15, tpLowest gives 25, cut to 19.
  return std::clamp(baseNice() + threadPriorityNiceOffset(priority), -20, 19);
}

pid_t currentKernelThreadId() {
  return static_cast<pid_t>(syscall(SYS_gettid));
}

bool applyThreadPriority(pid_t tid, TThreadPriority priority) {
  if (tid <= 0) return false;
  int policy = sched_getscheduler(tid);
  if (policy < 0) return false;  // the thread has ended
  sched_param param{};
  if (priority == TThreadPriority::tpIdle) {
    if (policy == SCHED_IDLE) return true;
    if (sched_setscheduler(tid, SCHED_IDLE, &param) == 0) return true;
    logRefusalOnce(priority, errno);
    return false;
  }
  // The policy has to change first: under SCHED_IDLE a nice value has no effect.
  if (policy == SCHED_IDLE && sched_setscheduler(tid, SCHED_OTHER, &param) != 0) {
    logRefusalOnce(priority, errno);
    return false;
  }
  int wanted = threadPriorityNice(priority);
  errno = 0;
  int current = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
  if (errno == 0 && current == wanted) return true;
  if (setpriority(PRIO_PROCESS, static_cast<id_t>(tid), wanted) == 0) return true;
  int error = errno;
  // The thread ended after the policy was read; that is no refusal and must not use up the one
  // warning.
  if (error == ESRCH) return false;
  logRefusalOnce(priority, error);
  return false;
}

}  // namespace kits
