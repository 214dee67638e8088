// The deferred start-up, two seconds after the engine window is made: the
// database, the preferences and the console, the open alerts, the trap
// receiver check and listener, the tray icon, the first run and the
// welcome balloon; the console shown when the desktop has no tray.

#include <exception>
#include <string>

#include "console/all_alerts_form.h"
#include "console/main_window.h"
#include "console/preferences_form.h"
#include "engine/engine_seams.h"
#include "engine/engine_window.h"
#include "engine/program_wiring.h"
#include "platform/runtime/log.h"
#include "platform/vcl/application.h"

namespace engine {
namespace {

// Runs one step of the start-up; a step that fails is logged and the
// others still run, so a damaged part never costs the tray icon.
template <class F>
void guardedStep(const char* what, F&& step) {
  try {
    step();
  } catch (const std::exception& e) {
    rtl::log::swallowed(std::string("Start-up: ") + what, e);
  } catch (...) {
    rtl::log::swallowed(std::string("Start-up: ") + what);
  }
}

}  // namespace

// Once the program is ending (the database could not be opened, or an exit
// came first) nothing more is made: in particular no first run, which
// would spend the first-run mark on a filler that cannot reach its table.
bool TEngine::startupStep(const char* what) {
  if (vcl::Application->Terminated() || ExitRequested()) {
    rtl::log::info(std::string("Start-up stopped before ") + what + ": the program is ending");
    return false;
  }
  rtl::log::info(std::string("Start-up: ") + what);
  return true;
}

void TEngine::Timer1Timer() {
  Timer1->SetEnabled(false);

  if (!startupStep("opening the database")) return;
  Form20->Button1->Click();

  if (!startupStep("creating the preferences and the console")) return;
  guardedStep("creating the preferences", [] {
    vcl::Application->CreateForm(console::Form9);
    connectPreferencesForm(*console::Form9);
  });
  guardedStep("creating the console", [] { vcl::Application->CreateForm(console::Form1); });

  if (!startupStep("loading the open alerts")) return;
  guardedStep("loading the open alerts", [] {
    if (console::Form31) console::Form31->GetAlertUpdates();
  });

  if (!startupStep("checking for another SNMP trap receiver")) return;
  guardedStep("checking for another SNMP trap receiver", [] {
    if (Seams.CheckSNMPTrapService) Seams.CheckSNMPTrapService();
  });
  if (SNMPDisabled) {
    rtl::log::warning("Another SNMP trap receiver holds port 162: traps are not monitored");
  } else {
    guardedStep("creating the trap listener", [] {
      if (Seams.CreateTrapListener) Seams.CreateTrapListener();
    });
  }

  if (!startupStep("showing the tray icon")) return;
  SetEnabled(true);
  BalloonTrayIcon1->SetIconVisible(true);
  console::TForm1* console = console::Form1;
  if (console && console->CheckBox1->Checked()) {
    if (!startupStep("first run")) return;
    FirstRun();
  }
  if (!startupStep("welcome")) return;
  BalloonTrayIcon1->ShowBalloonHint(kWelcomeTitle, kWelcomeText,
                                    winadmin::TBalloonHintIcon::bitInfo, 10);
  rtl::log::info("Start-up complete");
  TrayWait->SetEnabled(true);
}

void TEngine::FirstRun() {
  console::TForm1* console = console::Form1;
  console->CheckBox1->SetChecked(false);
  // Written through to the registry at once: a run ended by a kill before
  // the console is ever hidden must not fill the table again at every start.
  guardedStep("saving the first-run mark", [console] { console->rspropsaver1->SaveNow(); });

  // The installation folder may hold a blank; the program name is one word.
  const std::string program = InstallPath.get() + "Mibfill.exe";
  sfAppExec1->SetApplicationName(
      program.find_first_of(" \t") == std::string::npos ? program : "\"" + program + "\"");
  sfAppExec1->SetParameters("");
  rtl::log::info("First run: starting Mibfill and waiting for it");
  sfAppExec1->Execute();
  if (sfAppExec1->ResultCode() != winadmin::TsfAppExec::kStarted)
    rtl::log::error("First run: Mibfill could not be started (error " +
                    std::to_string(sfAppExec1->ResultCode()) + ")");
  else if (sfAppExec1->ExitCode() != 0)
    rtl::log::error("First run: Mibfill ended with exit code " +
                    std::to_string(sfAppExec1->ExitCode()));
  else
    rtl::log::info("First run: Mibfill ended");
}

}  // namespace engine
