// "Run": the row's program started with the row's parameters on a worker
// of its own; the walk does not wait for it.
//
// The worker takes copies of the row's values and a program starter of its
// own: the walk goes on to the next row at once, and Run rows of one alert
// overlap.

#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/actions/action_context.h"
#include "engine/notification_dispatch.h"
#include "platform/runtime/command_line.h"
#include "platform/runtime/log.h"
#include "platform/winapi/process.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/main_thread.h"
#include "winadmin/program_start.h"

namespace engine {

namespace {

// The starter must sit on a form: a hidden one of the workers' own, made
// on the GUI thread; its list of starters changes only under this lock.
std::mutex startersLock;

vcl::TForm& starterForm() {
  static vcl::TForm* form = vcl::RunOnMainThread([] { return new vcl::TForm(nullptr); });
  return *form;
}

struct Starter {
  winadmin::TsfAppExec* exec;
  Starter() {
    vcl::TForm& form = starterForm();
    std::lock_guard lock(startersLock);
    exec = new winadmin::TsfAppExec(&form);
  }
  ~Starter() {
    std::lock_guard lock(startersLock);
    delete exec;
  }
};

}  // namespace

void runAction(const NotificationRow& row, const AlertInfo&, ActionContext&) {
  const std::string program = row.def[0];
  const std::string parameters = row.def[1];
  ActionContext::SetTarget(program);
  // Found out before the worker takes it: the walk does not wait for the
  // worker, and a missing program must fail the row rather than show as
  // carried out.
  if (const std::string reason =
          winapi::ProgramStartProblem(rtl::splitCommandLine(program + " " + parameters));
      !reason.empty())
    throw std::runtime_error("not started: " + reason);
  std::thread([program, parameters] {
    try {
      Starter own;
      winadmin::TsfAppExec& starter = *own.exec;
      starter.SetApplicationName(program);
      starter.SetParameters(parameters);
      starter.SetShowType(winadmin::TsfShowType::sstShowNormal);
      starter.SetWait(true);
      starter.Execute();
      if (starter.ResultCode() != winadmin::TsfAppExec::kStarted)
        rtl::log::warning("Run: \"" + program + "\" could not be started (error " +
                          std::to_string(starter.ResultCode()) + ")");
    } catch (const std::exception& e) {
      rtl::log::warning("Run: \"" + program + "\": " + e.what());
    } catch (...) {
      rtl::log::warning("Run: \"" + program + "\" failed");
    }
  }).detach();
}

ENGINE_REGISTER_ACTION(run, "Run", runAction)

}  // namespace engine
