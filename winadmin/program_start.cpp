/*
 * Starts a program from a name and a parameter string, then either waits for its end or leaves the
 * reaping to the background. Execute runs the two events around start, which splits the command
 * line, launches the child and stores the outcome. Failures of the start itself are reported
 * through the result code, separately from the exit code of the program.
 */
#include "winadmin/program_start.h"

#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/messages/wait.h"
#include "platform/runtime/command_line.h"
#include "platform/vcl/application.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"
#include "platform/winapi/process.h"

namespace winadmin {
namespace {

constexpr std::int32_t ERROR_FILE_NOT_FOUND = 2;

// Owns one descriptor and closes it on scope exit. A negative value means there is none, and
// copying is barred because two owners would close the same number twice.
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

// Waits for the child, running only the calls sent to this thread; false
// when the wait failed.
bool waitForChild(pid_t pid, int& status) {
  // The descriptor becomes readable when the child ends, so the wait can be combined with running
  // sent calls, which a plain waitpid could not do.
  FileDescriptor exited(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
  if (exited.get() >= 0) msg::waitForDescriptor(exited.get(), -1);
  // The child has ended (or the kernel offers no process descriptor): reap it.
  for (;;) {
    if (waitpid(pid, &status, 0) == pid) return true;
    // A signal handler can interrupt waitpid; that is no failure, so it is tried again.
    if (errno != EINTR) return false;
  }
}

}  // namespace

int ShowCommand(TsfShowType type) {
  // Indexed by the enum's value, so both must keep the same order: sstShowMaximized is 4 and gives
  // 3.
  static constexpr int kCommands[] = {0, 6, 9, 5, 3, 2, 7, 8, 4, 1};
  return kCommands[static_cast<int>(type)];
}

std::int32_t StartErrorCode(int errnoValue) {
  return winapi::StartErrorCode(errnoValue);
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
  // A null owner fails the cast too and is refused.
  if (!dynamic_cast<vcl::TCustomForm*>(owner)) {
    vcl::Application->MessageBox("TsfExec can only be placed in a form", "Error", vcl::MB_OK);
    throw vcl::EComponentError("TsfExec can only be placed in a form");
  }
  parentForm_ = owner;
}

void TsfAppExec::Execute() {
  if (BeforeExecute) BeforeExecute(this);
  start();
  // Also runs after a failed start, so a handler should look at ResultCode first.
  if (AfterExecute) AfterExecute(this);
}

void TsfAppExec::start() {
  // The space stands also when there are no parameters, as it always did.
  winapi::ProcessStart request;
  request.args = rtl::splitCommandLine(applicationName_ + " " + parameters_);
  if (request.args.empty()) {
    resultCode_ = ERROR_FILE_NOT_FOUND;
    return;
  }
  pid_t pid = -1;
  if (const std::int32_t error = winapi::StartProcess(request, pid)) {
    // ExitCode keeps the value of an earlier run here.
    resultCode_ = error;
    return;
  }
  resultCode_ = kStarted;
  if (!wait_) {
    // Nobody asks for its end, but it must not stay a zombie.
    winapi::ReapInBackground(pid);
    return;
  }
  int status = 0;
  exitCode_ = waitForChild(pid, status) ? winapi::ExitCodeOf(status) : 0;
}

}  // namespace winadmin
