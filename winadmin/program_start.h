#pragma once
// TsfAppExec: starts a program with parameters and, when asked, waits until
// it ends and keeps its exit code. The engine starts Mibfill with it on the
// first run (on the main thread) and the program of a "Run" action (on a
// worker thread).
//
// The command line is ApplicationName, one space and Parameters, split into
// an argument vector by the Windows quoting rules (rtl::splitCommandLine);
// the program is found by rtl::mapProgramPath ("Mibfill.exe" is the Mibfill
// beside the running executable, a bare name is searched on PATH). No shell
// is involved unless the command line starts one. The child runs in a
// process group of its own, with the default signal dispositions and an
// empty signal mask whatever this process blocks or ignores, and is always
// reaped: waited for with Wait, else by a reaper of its own.
//
// While it waits, the calling thread runs only the calls that other threads
// send to it (msg::waitForDescriptor): its timers, posted work and window
// events wait, as a blocked thread's would, but a thread that sends to it
// is never left hanging.
//
// ShowType has no meaning for the programs this system starts here; it is
// kept for the forms that set it.

#include <cstdint>
#include <string>

#include "platform/vcl/core/class_builder.h"
#include "platform/vcl/core/component.h"

namespace winadmin {

enum class TsfShowType {
  sstHide,
  sstMinimize,
  sstRestore,
  sstShow,
  sstShowMaximized,
  sstShowMinimized,
  sstShowMinNoActive,
  sstShowNA,
  sstShowNoActivate,
  sstShowNormal
};
VCL_ENUM(TsfShowType, "sstHide", "sstMinimize", "sstRestore", "sstShow", "sstShowMaximized",
         "sstShowMinimized", "sstShowMinNoActive", "sstShowNA", "sstShowNoActivate",
         "sstShowNormal")

// The platform's show command of a show type (SW_SHOWNORMAL is 1...).
int ShowCommand(TsfShowType type);

// The Windows error code that stands for a failed start's errno (2 for a
// missing program, 5 for one that may not be run...).
std::int32_t StartErrorCode(int errnoValue);

class TsfAppExec : public vcl::TComponent {
  VCL_CLASS(TsfAppExec)
 public:
  // ResultCode of a program that was started.
  static constexpr std::int32_t kStarted = -1;

  // The owner must be a form: otherwise the box "TsfExec can only be placed
  // in a form" is shown and the component is not created (EComponentError).
  explicit TsfAppExec(vcl::TComponent* owner);

  vcl::TComponent* ParentForm() const { return parentForm_; }
  const std::string& ApplicationName() const { return applicationName_; }
  void SetApplicationName(const std::string& name) { applicationName_ = name; }
  const std::string& Parameters() const { return parameters_; }
  void SetParameters(const std::string& parameters) { parameters_ = parameters; }
  TsfShowType ShowType() const { return showType_; }
  void SetShowType(TsfShowType type) { showType_ = type; }
  bool Wait() const { return wait_; }
  void SetWait(bool wait) { wait_ = wait; }
  // kStarted, or the Windows error code of the failed start.
  std::int32_t ResultCode() const { return resultCode_; }
  // The program's exit code (with Wait); 128 + the signal for a program
  // ended by a signal; unchanged when the program was not waited for.
  std::int32_t ExitCode() const { return exitCode_; }

  // Starts the program (and waits for it when Wait is set). Never raises:
  // the caller reads ResultCode.
  void Execute();

  vcl::TNotifyEvent BeforeExecute;
  vcl::TNotifyEvent AfterExecute;

 private:
  void start();

  vcl::TComponent* parentForm_ = nullptr;
  std::string applicationName_;
  std::string parameters_;
  TsfShowType showType_ = TsfShowType::sstShowNormal;
  bool wait_ = true;
  std::int32_t resultCode_ = 0;
  std::int32_t exitCode_ = 0;
};

}  // namespace winadmin
