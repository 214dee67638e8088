#include "winadmin/program_start.h"

#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "platform/messages/wait.h"
#include "platform/runtime/command_line.h"
#include "platform/runtime/paths.h"
#include "platform/vcl/application.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"

extern char** environ;

namespace winadmin {
namespace {

// Windows error codes a failed start reports.
constexpr std::int32_t ERROR_FILE_NOT_FOUND = 2;
constexpr std::int32_t ERROR_PATH_NOT_FOUND = 3;
constexpr std::int32_t ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr std::int32_t ERROR_ACCESS_DENIED = 5;
constexpr std::int32_t ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr std::int32_t ERROR_GEN_FAILURE = 31;
constexpr std::int32_t ERROR_SHARING_VIOLATION = 32;
constexpr std::int32_t ERROR_INVALID_PARAMETER = 87;
constexpr std::int32_t ERROR_BAD_EXE_FORMAT = 193;
constexpr std::int32_t ERROR_FILENAME_EXCED_RANGE = 206;

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

class SpawnAttributes {
 public:
  SpawnAttributes() {
    posix_spawnattr_init(&attr_);
    // A group of its own: a Ctrl+C meant for us does not reach it, and the
    // whole tree it starts can be signalled at once.
    posix_spawnattr_setpgroup(&attr_, 0);
    // We block the exit signals (they are read from a descriptor) and ignore
    // SIGPIPE; the child must get neither.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr_, &none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigdefault(&attr_, &all);
    posix_spawnattr_setflags(
        &attr_, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attr_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  const posix_spawnattr_t* get() const { return &attr_; }

 private:
  posix_spawnattr_t attr_;
};

std::int32_t exitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 0;
}

// Waits for the child, running only the calls sent to this thread; false
// when the wait failed.
bool waitForChild(pid_t pid, int& status) {
  FileDescriptor exited(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
  if (exited.get() >= 0) msg::waitForDescriptor(exited.get(), -1);
  // The child has ended (or the kernel offers no process descriptor): reap it.
  for (;;) {
    if (waitpid(pid, &status, 0) == pid) return true;
    if (errno != EINTR) return false;
  }
}

}  // namespace

int ShowCommand(TsfShowType type) {
  static constexpr int kCommands[] = {0, 6, 9, 5, 3, 2, 7, 8, 4, 1};
  return kCommands[static_cast<int>(type)];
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

const vcl::TClassInfo& TsfAppExec::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TsfAppExec>("TsfAppExec", &vcl::TComponent::StaticClass())
          .Property("ApplicationName", &TsfAppExec::ApplicationName,
                    &TsfAppExec::SetApplicationName)
          .Property("Parameters", &TsfAppExec::Parameters, &TsfAppExec::SetParameters)
          .Property("ShowType", &TsfAppExec::ShowType, &TsfAppExec::SetShowType)
          .Property("Wait", &TsfAppExec::Wait, &TsfAppExec::SetWait)
          .Property("ResultCode", &TsfAppExec::ResultCode)
          .Property("ExitCode", &TsfAppExec::ExitCode)
          .Build();
  return info;
}

TsfAppExec::TsfAppExec(vcl::TComponent* owner) : vcl::TComponent(owner) {
  if (!dynamic_cast<vcl::TCustomForm*>(owner)) {
    vcl::Application->MessageBox("TsfExec can only be placed in a form", "Error", vcl::MB_OK);
    throw vcl::EComponentError("TsfExec can only be placed in a form");
  }
  parentForm_ = owner;
}

void TsfAppExec::Execute() {
  if (BeforeExecute) BeforeExecute(this);
  start();
  if (AfterExecute) AfterExecute(this);
}

void TsfAppExec::start() {
  // The space stands also when there are no parameters, as it always did.
  std::vector<std::string> args = rtl::splitCommandLine(applicationName_ + " " + parameters_);
  if (args.empty()) {
    resultCode_ = ERROR_FILE_NOT_FOUND;
    return;
  }
  std::string program;
  try {
    program = rtl::mapProgramPath(args[0]);
  } catch (const std::exception&) {
    // A network path or an unknown drive names nothing that can be run here.
    resultCode_ = ERROR_PATH_NOT_FOUND;
    return;
  }
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  SpawnAttributes attributes;
  pid_t pid = -1;
  const bool searchPath = program.find('/') == std::string::npos;
  int rc =
      searchPath
          ? posix_spawnp(&pid, program.c_str(), nullptr, attributes.get(), argv.data(), environ)
          : posix_spawn(&pid, program.c_str(), nullptr, attributes.get(), argv.data(), environ);
  if (rc != 0) {
    resultCode_ = StartErrorCode(rc);
    return;
  }
  resultCode_ = kStarted;
  if (!wait_) {
    // Nobody asks for its end, but it must not stay a zombie.
    std::thread([pid] {
      int status;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
    return;
  }
  int status = 0;
  exitCode_ = waitForChild(pid, status) ? exitCodeOf(status) : 0;
}

}  // namespace winadmin
