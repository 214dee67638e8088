// External: Def1 is a command line, run with a time limit; Def3 is a text
// whose appearance in a line of its output raises the alert. Def2, the
// terminate time the items manager shows, must be a whole number.
//
// The command's handlers run on its worker thread: they only record the
// match and the end and wake the pass, which raises the alert after its
// wait, on its own thread.

#include <chrono>
#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "engine/check_dispatch.h"
#include "engine/checks/windows_components.h"
#include "engine/engine_window.h"
#include "engine/monitoring_host.h"
#include "engine/monitoring_pass.h"
#include "platform/runtime/command_line.h"
#include "platform/runtime/convert.h"
#include "platform/winapi/process.h"
#include "winadmin/console_command.h"

namespace engine {

namespace {

struct Outcome {
  std::mutex mutex;
  std::condition_variable changed;
  bool matched = false;
  bool ended = false;
};

void externalCheck(CheckContext& context) {
  const MonitoringItem& item = context.Item();
  WindowsComponents& components = context.Components();
  components.Memo1.Clear();
  context.Host().SetStatusText(
      checkStatusText(item.serverDomainName, "External Test: " + item.def[0]));
  rtl::StrToInt(item.def[1]);  // a terminate time that is not a number ends the item
  // A command that cannot be started checks nothing: the item alerts with
  // the reason rather than showing as well.
  if (const std::string reason = winapi::ProgramStartProblem(rtl::splitCommandLine(item.def[0]));
      !reason.empty())
    throw std::runtime_error("not started: " + reason);

  winadmin::TConsoleCommand& command = *components.ConsoleCommand1;
  command.SetCommandLine(item.def[0]);
  command.SetMaxTimeAfterBeginning(externalTestSeconds.load());
  Outcome outcome;
  const std::string wanted = item.def[2];
  // An open line is reported again, longer, after every read: only what
  // it gained (with the wanted text's length less one before it) is
  // searched again. Runs on the command's worker only.
  auto searched = std::make_shared<std::size_t>(0);
  command.OnNewLine = [&outcome, &command, wanted, searched](
                          vcl::TObject*, const std::string& line, winadmin::TOutputType type) {
    const bool open = type == winadmin::TOutputType::otBeginningOfLine;
    const std::size_t from =
        *searched > line.size() ? 0 : *searched - std::min(*searched, wanted.size() - 1);
    *searched = open ? line.size() : 0;
    if (wanted.empty() || line.find(wanted, from) == std::string::npos) return;
    {
      std::lock_guard lock(outcome.mutex);
      if (outcome.matched) return;
      outcome.matched = true;
    }
    command.Stop();
    outcome.changed.notify_all();
  };
  command.OnTerminated = [&outcome](vcl::TObject*) {
    {
      std::lock_guard lock(outcome.mutex);
      outcome.ended = true;
    }
    outcome.changed.notify_all();
  };
  if (Engine) Engine->TestingExternal = true;
  command.Execute();
  {
    std::unique_lock lock(outcome.mutex);
    // The command's own limit ends the run; a stop of monitoring ends the
    // wait sooner.
    while (!outcome.ended && !context.StopRequested())
      outcome.changed.wait_for(lock, std::chrono::milliseconds(25));
  }
  // Joins the run (and ends it, when the pass is stopping) before the
  // handlers' data goes.
  command.Stop();
  command.OnNewLine = nullptr;
  command.OnTerminated = nullptr;
  if (Engine) Engine->TestingExternal = false;
  if (outcome.matched)
    context.RaiseAlert("External Test",
                       "External Test: " + item.def[0] + ". Output Contained: " + item.def[2]);
}

}  // namespace

ENGINE_REGISTER_CHECK(external, "External", externalCheck)

}  // namespace engine
