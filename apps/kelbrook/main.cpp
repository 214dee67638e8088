// Kelbrook: the monitoring engine behind its tray icon, with the console,
// the preferences and the all-alerts window.
//
//   Kelbrook [--headless] [--help]
//
// Without a display (no DISPLAY or WAYLAND_DISPLAY), or with --headless, no
// window is ever shown: the engine and the web console run with every form
// hidden, the tray icon is recorded rather than shown, and message boxes
// are written to the log and answered with their default button.
//
// The first start makes the installation folder (see engine/install_folder.h)
// from share/ beside this executable. A registry hive that cannot be read,
// or an installation folder that cannot be made or is not an absolute path,
// stops the start with status 1 before anything is made, and so does a
// Kelbrook already running on the same installation (the log and standard
// error name its process). SIGTERM and SIGINT end the program as "Exit
// Vantorel" does: the boxes and modal windows close, the web console stops,
// the tables are written and closed, the console's settings saved, and the
// status is 0; a main thread that does not take the exit in time is ended
// by the signal's watch (endUnanswered).
// An unknown option ends it with status 2.

#include <QApplication>
#include <QEventLoop>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

#include "console/all_alerts_form.h"
#include "console/main_window.h"
#include "engine/database_module.h"
#include "engine/engine_window.h"
#include "platform/vcl/exit_signals.h"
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
    "the README. SIGTERM or SIGINT ends the program as \"Exit Vantorel\" does.\n";

struct Options {
  bool headless = false;
  bool help = false;
  std::string unknown;  // the first argument that is no option of ours
};

Options readOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    if (arg == "--headless")
      options.headless = true;
    else if (arg == "--help" || arg == "-h")
      options.help = true;
    else if (options.unknown.empty())
      options.unknown = arg;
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
    const std::string folder = rtl::mapWindowsPath(installPath);
    if (std::filesystem::is_directory(folder)) rtl::log::open("Kelbrook", folder);
  } catch (const std::exception& e) {
    rtl::log::swallowed("opening the program log", e);
  }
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
  return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "a signal";
}

// The main thread did not take the exit a signal asked for (busy in a long
// loop, or stuck in the closing). Every row the program wrote is already
// in the database (each change is committed as it is made), so ending here
// loses no table; what only the main thread can gather (the windows'
// settings of this run) is left as it was last saved. Runs on the signal
// watch's thread.
[[noreturn]] void endUnanswered(int signal) {
  rtl::log::warning(std::string("Received ") + signalName(signal) +
                    " but the main thread did not end the program in time: ending now; the "
                    "tables are on disk, the settings of this run may not be saved");
  rtl::log::info("Kelbrook ended");
  std::_Exit(0);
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
    if (console::Form1) {
      try {
        if (console::Form1->Visible()) console::Form1->SaveLayout();
        console::Form1->psStorage1->Save();
      } catch (const std::exception& e) {
        rtl::log::swallowed("saving the console's settings", e);
      }
    }
    rtl::log::info("Kelbrook ended");
    std::_Exit(0);
  }
  try {
    vcl::Application->DestroyComponents();
  } catch (const std::exception& e) {
    rtl::log::swallowed("freeing the forms", e);
  }
  winadmin::ReleaseAll();
  rtl::log::info("Kelbrook ended");
  rtl::log::close();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Before any thread exists, so that every thread inherits the mask.
  vcl::blockExitSignals();

  const Options options = readOptions(argc, argv);
  if (options.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (!options.unknown.empty()) {
    std::fprintf(stderr, "Kelbrook: unknown option \"%s\"\n\n%s", options.unknown.c_str(), kUsage);
    return 2;
  }
  // A damaged hive reads as an empty one: the program would then make a new
  // installation over the user's, or work in the current folder. It stops
  // instead, naming the file and the line, before it makes anything.
  if (const std::string damage = reg::hiveDamage(reg::HKEY_LOCAL_MACHINE); !damage.empty()) {
    // Said in the installation's log too, when the rest of the hive still
    // names one, where a user of a server looks first.
    openLog(reg::salvagedString(reg::HKEY_LOCAL_MACHINE, engine::kVantorelKey,
                                engine::kInstallPathValue));
    rtl::log::error("Kelbrook cannot start: " + damage);
    return 1;
  }

  const bool headless = options.headless || !hasDisplay();
  if (headless) setenv("QT_QPA_PLATFORM", "offscreen", 1);

  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  // The cipher and string-format library's start-up; its shut-down when
  // main() returns.
  const kits::TLibraryUnits libraryUnits;
  vcl::Application->Initialize();
  vcl::Application->SetHeadless(headless);

  const engine::InstallationResult installation = engine::ensureInstallation();
  openLog(installation.InstallPath);
  rtl::log::info(headless ? "Kelbrook starting without a display" : "Kelbrook starting");
  if (installation.Created)
    rtl::log::info("Created the installation folder \"" + installation.InstallPath + "\" from \"" +
                   engine::shareFolder() + "\"");
  if (!installation.Failure.empty()) {
    rtl::log::error("Kelbrook cannot start: " + installation.Failure);
    return 1;
  }
  // Before anything of the installation is opened: a second engine ends
  // here and leaves the running one as it is.
  if (const int status = takeInstallation(installation.InstallPath); status != 0) return status;
  // The administration components' platform entries, bound once on this
  // thread before any component or worker uses them.
  winadmin::BindAll();
  // Simple MAPI's entries, once, as the mail client's registry keys say.
  winadmin::InitializeSMAPI();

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

  vcl::Application->Run();
  return finish();
}
