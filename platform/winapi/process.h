#pragma once
// Starting console programs the way the administration components need it:
// a command line split by the Windows rules into an argument vector, the
// program found by rtl::mapProgramPath, no shell unless the command line
// names one. The child runs in a process group of its own (a Ctrl+C meant
// for us does not reach it, and everything it starts can be signalled at
// once), with the default signal dispositions and an empty signal mask
// whatever this process blocks or ignores.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace winapi {

// Priority classes of a process start, and the nice value each stands for.
inline constexpr std::int32_t NORMAL_PRIORITY_CLASS = 0x20;
inline constexpr std::int32_t IDLE_PRIORITY_CLASS = 0x40;
inline constexpr std::int32_t HIGH_PRIORITY_CLASS = 0x80;
inline constexpr std::int32_t REALTIME_PRIORITY_CLASS = 0x100;
inline constexpr std::int32_t BELOW_NORMAL_PRIORITY_CLASS = 0x4000;
inline constexpr std::int32_t ABOVE_NORMAL_PRIORITY_CLASS = 0x8000;
int NiceValueOf(std::int32_t priorityClass);

// The Windows error code that stands for a failed start's errno (2 for a
// missing program, 5 for one that may not be run...).
std::int32_t StartErrorCode(int errnoValue);

// An exit status as a Windows exit code: the program's code, or 128 + the
// signal for a program ended by a signal.
std::int32_t ExitCodeOf(int waitStatus);

struct ProcessStart {
  // args[0] is the program as the user wrote it.
  std::vector<std::string> args;
  // Descriptors for the child's standard input and for its standard output
  // and error together; -1 leaves this process's own.
  int input = -1;
  int output = -1;
  // A nice value applied right after the start (best effort: raising the
  // priority needs a privilege we may lack); 0 leaves it as ours.
  int niceValue = 0;
};

// Starts the program; 0 with pid set, else the Windows error code of the
// failed start (nothing was started then). The caller reaps the child.
std::int32_t StartProcess(const ProcessStart& start, pid_t& pid);

// Why StartProcess could not start args[0], found without starting it: a
// path must be a regular file that may be run, a bare name such a file on
// the PATH. Empty when it can be started (as far as looking tells).
std::string ProgramStartProblem(const std::vector<std::string>& args);

// Waits for the child's end without reaping it; true when it has ended
// within timeoutMs (-1: no limit).
bool WaitForExit(pid_t pid, int timeoutMs);

// Reaps an ended (or ending) child; its exit code as ExitCodeOf gives it,
// 0 when it could not be reaped.
std::int32_t ReapProcess(pid_t pid);

// Ends the child's whole process group: SIGTERM, up to graceMs for the child
// to end, then SIGKILL to whatever of the group is left, and the child is
// reaped. The child is reaped only here, so its group id cannot have been
// taken by someone else while we signal it.
std::int32_t EndProcessGroup(pid_t pid, int graceMs);

// A reaper of its own for a child nobody waits for, so it never stays a
// zombie.
void ReapInBackground(pid_t pid);

}  // namespace winapi
