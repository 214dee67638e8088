// Kelbrook: the monitoring engine behind its tray icon, with the console,
// the preferences and the all-alerts window.
//
//   Kelbrook [--headless] [--help]
//
// Without a display (no DISPLAY or WAYLAND_DISPLAY), or with --headless, no
// window is ever shown: the engine and the web console run with every form
// hidden, the tray icon is recorded rather than shown, and message boxes
// are written to the log and answered with their default button. A display
// named but out of reach stops the start (display.h).
//
// The first start makes the installation folder (see engine/install_folder.h)
// from share/ beside this executable. A registry hive that cannot be read
// (or is over 64 MB), a share/ folder or Mibfill missing or incomplete when
// an installation is to be made, or an installation folder that cannot be
// made or is not an absolute path,
// stops the start with status 1 before anything is made, and so does a
// Kelbrook already running on the same installation (the log and standard
// error name its process), and a database that cannot be opened.
//
// SIGTERM, SIGINT and SIGHUP end the program as "Exit Vantorel" does: the
// boxes and modal windows close, the web console stops, the tables are
// written and closed, the console's settings saved, and the status is 0;
// they are watched from the first step of the start, so a start-up step
// that waits (a registry hive another process keeps locked) is ended
// within a second as well. A main thread that does not take the exit in
// time is ended by the signal's watch (endUnanswered). The display's end
// ends the program the same way (display.h).
// An unknown option ends it with status 2.

#include <QApplication>
#include <QEventLoop>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "apps/kelbrook/display.h"
#include "console/all_alerts_form.h"
#include "console/main_window.h"
#include "engine/database_module.h"
#include "engine/engine_window.h"
#include "engine/install_folder.h"
#include "engine/instance_lock.h"
#include "engine/monitor_thread.h"
#include "engine/program_wiring.h"
#include "engine/splash_form.h"
#include "kits/library_units.h"
#include "platform/registry/registry.h"
#include "platform/runtime/log.h"
#include "platform/runtime/paths.h"
#include "platform/vcl/application.h"
#include "platform/vcl/exit_signals.h"
#include "winadmin/api_binding.h"
#include "winadmin/simple_mapi.h"

namespace {

constexpr const char* kUsage =
    "Usage: Kelbrook [--headless] [--help]\n"
    "\n"
    "The Vantorel monitoring engine, with its tray icon, management console and\n"
    "web console.\n"
    "\n"
    "  --headless  run without any window, as on a server; chosen by itself when\n"
    "              there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set)\n"
    "  --help      print this text and exit\n"
    "\n"
    "The settings live in the registry hive $VANTOREL_REGISTRY/HKEY_LOCAL_MACHINE.reg\n"
    "(by default ~/.config/vantorel/registry); see \"Settings without a display\" in\n"
    "the README. SIGTERM, SIGINT or SIGHUP ends the program as \"Exit Vantorel\" does.\n"
    "\n"
    "Exit status: 0 ended as asked (\"Exit Vantorel\", a signal, the display's end);\n"
    "1 could not start or run (the reason is in the log and on standard error);\n"
    "2 an unknown option.\n";

struct Options {
  bool headless = false;
  bool help = false;
  // The first argument that is no option of ours ("" included).
  std::optional<std::string> unknown;
};

Options readOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    if (arg == "--headless")
      options.headless = true;
    else if (arg == "--help" || arg == "-h")
      options.help = true;
    else if (!options.unknown)
      options.unknown = std::string(arg);
  }
  return options;
}

bool hasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* value = std::getenv(name); value && *value) return true;
  return false;
}

void openLog(const std::string& installPath) {
  if (installPath.empty()) return;
  try {
    // Never a folder relative to wherever the program was started.
    const std::string folder = rtl::mapWindowsPath(installPath);
    if (!folder.empty() && folder.front() == '/' && std::filesystem::is_directory(folder))
      rtl::log::open("Kelbrook", folder);
  } catch (const std::exception& e) {
    rtl::log::swallowed("opening the program log", e);
  }
}

// A start that cannot be made: said on standard error and, when the hive
// still names an installation, in its log too, where a user of a server
// looks first.
void refuseStart(const std::string& why) {
  if (rtl::log::filePath().empty())
    openLog(reg::salvagedString(reg::HKEY_LOCAL_MACHINE, engine::kVantorelKey,
                                engine::kInstallPathValue));
  rtl::log::error("Kelbrook cannot start: " + why);
}

// The installation's lock (engine/instance_lock.h): 0 when this process
// holds it, else the exit status.
int takeInstallation(const std::string& installPath) {
  std::string folder;
  try {
    folder = rtl::mapWindowsPath(installPath);
  } catch (const std::exception& e) {
    rtl::log::error(std::string("Kelbrook cannot start: ") + e.what());
    return 1;
  }
  if (folder.empty() || folder.back() != '/') folder += '/';
  const engine::InstanceLockResult lock = engine::takeInstanceLock(folder);
  if (lock.Held) return 0;
  if (!lock.Failure.empty())
    rtl::log::error("Kelbrook cannot start: one engine per installation cannot be ensured: " +
                    lock.Failure);
  else
    rtl::log::error(engine::secondInstanceText(installPath, lock.Holder));
  return 1;
}

const char* signalName(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "a signal";
  }
}

// The message loop runs: a signal is taken by the orderly exit from then on.
std::atomic<bool> loopReached{false};

// The main thread did not take the exit a signal asked for (busy in a long
// loop, stuck in the closing, or still in a start-up step that waits).
// Every row the program wrote is already in the database (each change is
// committed as it is made), so ending here loses no table; what only the
// main thread can gather (the windows' settings of this run) is left as it
// was last saved. Runs on the signal watch's thread.
[[noreturn]] void endUnanswered(int signal) {
  if (loopReached.load())
    rtl::log::warning(std::string("Received ") + signalName(signal) +
                      " but the main thread did not end the program in time: ending now; the "
                      "tables are on disk, the settings of this run may not be saved");
  else
    rtl::log::warning(std::string("Received ") + signalName(signal) +
                      " while a start-up step was still waiting: ending now");
  rtl::log::info("Kelbrook ended");
  std::_Exit(0);
}

// The console's settings (its layout, the preferences) to the registry,
// for an end that frees no form.
void saveConsoleSettings() {
  if (!console::Form1) return;
  try {
    if (console::Form1->Visible()) console::Form1->SaveLayout();
    console::Form1->psStorage1->Save();
  } catch (const std::exception& e) {
    rtl::log::swallowed("saving the console's settings", e);
  }
}

// The status the program ends with, and its last line: 1 when the
// database could not be opened (the program ended for that), else 0.
int endingStatus() {
  const bool failed = engine::Form20 && engine::Form20->OpenFailed();
  rtl::log::info(failed ? "Kelbrook ended with status 1: the database could not be opened"
                        : "Kelbrook ended");
  return failed ? 1 : 0;
}

// After the message loop: the forms are freed, the last made first, as the
// application always freed them; the console's settings reach the registry
// as its window goes.
int finish() {
  engine::TEngine* engine = engine::Engine;
  // A pass thread may still be on its last steps (one whose thread began
  // just as exit did ends at once); the forms are freed only once none runs.
  if (engine && (engine->CurrentlyMonitoring || !engine::MonitorThread::WaitAllEnded(500))) {
    // The pass never stopped and still holds the tables: nothing may be
    // freed under it. The settings are written and the process ends now.
    saveConsoleSettings();
    std::_Exit(endingStatus());
  }
  const int status = endingStatus();
  try {
    vcl::Application->DestroyComponents();
  } catch (const std::exception& e) {
    rtl::log::swallowed("freeing the forms", e);
  }
  winadmin::ReleaseAll();
  rtl::log::close();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // Before any thread exists, so that every thread inherits the mask; the
  // watch comes at once, so that no start-up step is deaf to the signals.
  vcl::blockExitSignals();
  // Once the terminal or the session it was started from has gone (SIGHUP),
  // writing the log to standard error fails: it must not end the program
  // before its orderly exit. Programs it starts get the default back.
  std::signal(SIGPIPE, SIG_IGN);
  vcl::TExitSignals exitSignals(
      [](int signal) {
        rtl::log::info(std::string("Received ") + signalName(signal) + ": exiting");
        if (engine::Engine) {
          engine::Engine->RequestExit();
        } else {
          vcl::TExitSignals::ExitBegun();
          vcl::Application->Terminate();
        }
      },
      [](int signal) { endUnanswered(signal); });

  const Options options = readOptions(argc, argv);
  if (options.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (options.unknown) {
    std::fprintf(stderr, "Kelbrook: unknown option \"%s\"\n\n%s", options.unknown->c_str(), kUsage);
    return 2;
  }
  // A damaged hive reads as an empty one: the program would then make a new
  // installation over the user's, or work in the current folder. It stops
  // instead, naming the file and the line, before it makes anything.
  if (const std::string damage = reg::hiveDamage(reg::HKEY_LOCAL_MACHINE); !damage.empty()) {
    refuseStart(damage);
    return 1;
  }

  const bool headless = options.headless || !hasDisplay();
  if (headless) setenv("QT_QPA_PLATFORM", "offscreen", 1);

  const std::unique_ptr<QApplication> app = kelbrook::openDisplay(argc, argv, refuseStart);
  QApplication::setQuitOnLastWindowClosed(false);
  // The cipher and string-format library's start-up; its shut-down when
  // main() returns.
  const kits::TLibraryUnits libraryUnits;
  vcl::Application->Initialize();
  vcl::Application->SetHeadless(headless);

  const engine::InstallationResult installation = engine::ensureInstallation();
  if (!installation.Failure.empty()) {
    refuseStart(installation.Failure);
    return 1;
  }
  openLog(installation.InstallPath);
  rtl::log::info(headless ? "Kelbrook starting without a display" : "Kelbrook starting");
  if (installation.Created)
    rtl::log::info("Created the installation folder \"" + installation.InstallPath + "\" from \"" +
                   engine::shareFolder() + "\"");
  // Before anything of the installation is opened: a second engine ends
  // here and leaves the running one as it is.
  if (const int status = takeInstallation(installation.InstallPath); status != 0) return status;
  // The administration components' platform entries, bound once on this
  // thread before any component or worker uses them.
  winadmin::BindAll();
  // Simple MAPI's entries, once, as the mail client's registry keys say.
  winadmin::InitializeSMAPI();

  try {
    engine::Form24 = new engine::TForm24(vcl::Application);
    // Painted at once, before the rest of the start keeps the loop busy.
    if (!headless)
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                      QEventLoop::ExcludeSocketNotifiers);
    vcl::Application->SetTitle(engine::kApplicationTitle);
    vcl::Application->CreateForm(engine::Engine);
    vcl::Application->CreateForm(engine::Form20);
    vcl::Application->SetShowMainForm(false);
    engine::Engine->SetVisible(false);
    vcl::Application->CreateForm(console::Form31);
    engine::connectProgramForms();
  } catch (const std::exception& e) {
    rtl::log::error(std::string("Kelbrook could not start: ") + e.what());
    return 1;
  }
  rtl::log::info("Installation folder: \"" + engine::Engine->InstallPath.get() + "\"");

  // The display's end closes the tables and saves the settings as an exit
  // would, rather than leaving both as they were.
  if (!headless)
    kelbrook::watchTheDisplay([] {
      if (engine::Engine) engine::Engine->Exit();
      saveConsoleSettings();
    });
  loopReached.store(true);
  vcl::Application->Run();
  kelbrook::stopWatchingTheDisplay();
  return finish();
}
