// Kelbrook: the monitoring engine behind its tray icon, with the console,
// the preferences and the all-alerts window.
//
//   Kelbrook [--headless]
//
// Without a display (no DISPLAY or WAYLAND_DISPLAY), or with --headless, no
// window is ever shown: the engine and the web console run with every form
// hidden, the tray icon is recorded rather than shown, and message boxes
// are written to the log and answered with their default button.
//
// The first start makes the installation folder (see engine/install_folder.h)
// from share/ beside this executable. SIGTERM and SIGINT end the program as
// "Exit Vantorel" does: the tables are written and closed, the console's
// settings saved, and the status is 0.

#include <QApplication>
#include <QEventLoop>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

#include "console/all_alerts_form.h"
#include "console/main_window.h"
#include "engine/database_module.h"
#include "engine/engine_window.h"
#include "engine/exit_signals.h"
#include "engine/install_folder.h"
#include "engine/program_wiring.h"
#include "engine/splash_form.h"
#include "platform/runtime/log.h"
#include "platform/runtime/paths.h"
#include "platform/vcl/application.h"
#include "winadmin/api_binding.h"

namespace {

bool hasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* value = std::getenv(name); value && *value) return true;
  return false;
}

void openLog(const std::string& installPath) {
  try {
    const std::string folder =
        installPath.empty() ? std::string() : rtl::mapWindowsPath(installPath);
    if (folder.empty() || std::filesystem::is_directory(folder)) rtl::log::open("Kelbrook", folder);
  } catch (const std::exception& e) {
    rtl::log::swallowed("opening the program log", e);
  }
}

const char* signalName(int signal) {
  return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "a signal";
}

// After the message loop: the forms are freed, the last made first, as the
// application always freed them; the console's settings reach the registry
// as its window goes.
int finish() {
  engine::TEngine* engine = engine::Engine;
  if (engine && engine->CurrentlyMonitoring) {
    // The pass never stopped and still holds the tables: nothing may be
    // freed under it. The settings are written and the process ends now.
    if (console::Form1) {
      try {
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
  engine::blockExitSignals();

  bool headless = !hasDisplay();
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]) == "--headless") headless = true;
  if (headless) setenv("QT_QPA_PLATFORM", "offscreen", 1);

  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  vcl::Application->Initialize();
  vcl::Application->SetHeadless(headless);

  const engine::InstallationResult installation = engine::ensureInstallation();
  openLog(installation.InstallPath);
  rtl::log::info(headless ? "Kelbrook starting without a display" : "Kelbrook starting");
  if (installation.Created)
    rtl::log::info("Created the installation folder \"" + installation.InstallPath + "\" from \"" +
                   engine::shareFolder() + "\"");
  if (!installation.Failure.empty()) rtl::log::error(installation.Failure);
  // The administration components' platform entries, bound once on this
  // thread before any component or worker uses them.
  winadmin::BindAll();

  engine::TExitSignals exitSignals([](int signal) {
    rtl::log::info(std::string("Received ") + signalName(signal) + ": exiting");
    if (engine::Engine)
      engine::Engine->Exit();
    else
      vcl::Application->Terminate();
  });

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
