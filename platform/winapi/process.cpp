/*
 * Starts child programs through posix_spawn and follows each one to its end by pid. StartProcess
 * hands out the pid, and WaitForExit may then look at the child repeatedly because it leaves it
 * unreaped. One final step collects the child: ReapProcess, EndProcessGroup or ReapInBackground;
 * after it the kernel may give the pid to another process, so it must not be used again. Nothing
 * is kept here between calls, so the pid is all that ties them together.
 */
#include "platform/winapi/process.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <thread>

#include "platform/runtime/paths.h"
#include "platform/runtime/unique_fd.h"
#include "platform/winapi/spawn_setup.h"
#include "platform/winapi/types.h"

extern char** environ;

namespace winapi {
namespace {

constexpr std::int32_t ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr std::int32_t ERROR_GEN_FAILURE = 31;
constexpr std::int32_t ERROR_BAD_EXE_FORMAT = 193;
constexpr std::int32_t ERROR_FILENAME_EXCED_RANGE = 206;

}  // namespace

// The class is compared as a whole value, not bit by bit, so one combined with other flags falls
// to the default. That 0 also covers the normal class, and StartProcess takes it as "leave the
// priority alone".
int NiceValueOf(std::int32_t priorityClass) {
  switch (priorityClass) {
    case IDLE_PRIORITY_CLASS:
      return 19;
    case BELOW_NORMAL_PRIORITY_CLASS:
      return 10;
    case ABOVE_NORMAL_PRIORITY_CLASS:
      return -5;
    case HIGH_PRIORITY_CLASS:
      return -10;
    case REALTIME_PRIORITY_CLASS:
      return -20;
    default:
      return 0;
  }
}

std::int32_t StartErrorCode(int errnoValue) {
  switch (errnoValue) {
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ELOOP:
      return ERROR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM:
    case EISDIR:
      return ERROR_ACCESS_DENIED;
    case ENOMEM:
    case EAGAIN:
      return ERROR_NOT_ENOUGH_MEMORY;
    case ETXTBSY:
      return ERROR_SHARING_VIOLATION;
    case E2BIG:
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    case ENOEXEC:
      return ERROR_BAD_EXE_FORMAT;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    default:
      return ERROR_GEN_FAILURE;
  }
}

// A child killed by SIGKILL (9) gives 128 + 9 = 137, which cannot be told from a program that
// itself exits with 137.
std::int32_t ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 0;
}

std::int32_t StartProcess(const ProcessStart& start, pid_t& pid) {
  pid = -1;
  if (start.args.empty() || start.args[0].empty()) return ERROR_FILE_NOT_FOUND;
  std::string program;
  try {
    program = rtl::mapProgramPath(start.args[0]);
  } catch (const std::exception&) {
    // A network path or an unknown drive names nothing that can be run here.
    return ERROR_PATH_NOT_FOUND;
  }
  // argv points into the strings of this copy, so args must stay unchanged until the spawn call
  // has returned. The child sees argv[0] as the user wrote it, not the mapped path.
  std::vector<std::string> args = start.args;
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  // Spawn carries out file actions in the order they were added, so the standard descriptors are
  // set up before closeTheRest.
  FileActions actions;
  if (start.input >= 0) actions.dup(start.input, STDIN_FILENO);
  if (start.output >= 0) {
    actions.dup(start.output, STDOUT_FILENO);
    actions.dup(start.output, STDERR_FILENO);
  }
  actions.closeTheRest();
  SpawnAttributes attributes;
  const bool searchPath = program.find('/') == std::string::npos;
  const int rc = searchPath ? posix_spawnp(&pid, program.c_str(), actions.get(), attributes.get(),
                                           argv.data(), environ)
                            : posix_spawn(&pid, program.c_str(), actions.get(), attributes.get(),
                                          argv.data(), environ);
  // The spawn functions return the error number instead of setting errno, and leave pid
  // unspecified on failure, hence the reset.
  if (rc != 0) {
    pid = -1;
    return StartErrorCode(rc);
  }
  // The child is already running here, so it may spend a moment at our own priority.
  if (start.niceValue != 0) setpriority(PRIO_PROCESS, static_cast<id_t>(pid), start.niceValue);
  return 0;
}

namespace {

// stat follows links, so a link to a program counts. The regular file test is needed because
// directories commonly pass the X_OK check too.
bool isProgram(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string ProgramStartProblem(const std::vector<std::string>& args) {
  if (args.empty() || args[0].empty()) return "no program given";
  std::string path;
  try {
    path = rtl::mapProgramPath(args[0]);
  } catch (const std::exception& e) {
    return "\"" + args[0] + "\" names nothing that can be run here (" + e.what() + ")";
  }
  if (path.find('/') != std::string::npos)
    return isProgram(path) ? std::string() : "\"" + path + "\" is no program that can be run";
  const char* searched = std::getenv("PATH");
  const std::string dirs = searched ? searched : "/usr/bin:/bin";
  // "<=" lets the loop visit an empty last entry: "/bin:" is searched as "/bin" and then ".", and
  // an empty PATH as "." alone.
  for (std::size_t start = 0; start <= dirs.size();) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
    if (isProgram(dir + "/" + path)) return {};
    start = end + 1;
  }
  return "\"" + path + "\" is not found on the PATH";
}

bool WaitForExit(pid_t pid, int timeoutMs) {
  // A process descriptor polls readable once the process has ended, which gives a wait with a
  // timeout that does not reap.
  rtl::UniqueFd exited(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
  if (exited) {
    pollfd p{exited.get(), POLLIN, 0};
    for (;;) {
      const int n = poll(&p, 1, timeoutMs);
      if (n >= 0) return n > 0;
      if (errno != EINTR) break;
    }
  }
  // No process descriptor: look without reaping, in small steps.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // With WNOHANG, waitid also returns 0 when nothing has ended yet; only si_pid tells the cases
    // apart, so info starts zeroed. WNOWAIT leaves the child for a later reap.
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == pid)
      return true;
    if (timeoutMs >= 0 && std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Blocks without a limit until the child ends, so a caller that needs a timeout uses WaitForExit
// first.
std::int32_t ReapProcess(pid_t pid) {
  int status = 0;
  for (;;) {
    if (waitpid(pid, &status, 0) == pid) return ExitCodeOf(status);
    if (errno != EINTR) return 0;
  }
}

std::int32_t EndProcessGroup(pid_t pid, int graceMs) {
  // The pid serves as the group id, which holds because the child leads its own group.
  killpg(pid, SIGTERM);
  WaitForExit(pid, graceMs);
  // Whatever the child left behind in its group goes too; the unreaped
  // child still holds the group's id.
  killpg(pid, SIGKILL);
  // A child that SIGTERM ended gives 143, one that needed SIGKILL 137, and one that handled
  // SIGTERM and exited its own code.
  return ReapProcess(pid);
}

// The thread owns the pid from here on: the caller must neither wait for it nor signal it
// afterwards.
void ReapInBackground(pid_t pid) {
  std::thread([pid] { ReapProcess(pid); }).detach();
}

}  // namespace winapi
