// Mibfill: refills the built-in part of the trap reference table "SNMPData"
// of the installation's database and ends. Kelbrook starts it once, on first
// run, and waits for it; so it never waits for anyone: every failure is
// logged (standard error and log/mibfill.log) and ends it with exit code 1.

#include <QApplication>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "kits/library_units.h"
#include "mibfill/database_form.h"
#include "mibfill/main_form.h"
#include "platform/runtime/log.h"
#include "platform/runtime/paths.h"
#include "platform/vcl/application.h"

int main(int argc, char** argv) {
  // A server without a display still gets its table refilled.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  // The cipher and string-format library's start-up; its shut-down when
  // main() returns.
  const kits::TLibraryUnits libraryUnits;
  vcl::Application->Initialize();
  vcl::Application->SetTitle("Mibfill");

  // The log lives in the installation folder; a folder that is not there is
  // not made here (the open fails below and says so on standard error).
  try {
    std::string installPath = mibfill::readInstallPath();
    std::string folder = rtl::mapWindowsPath(installPath);
    if (installPath.empty() || std::filesystem::is_directory(folder))
      rtl::log::open("Mibfill", folder);
  } catch (const std::exception& e) {
    rtl::log::swallowed("opening the program log", e);
  }

  int exitCode = 0;
  // Whatever reaches the application's handler (opening the table, the
  // refill) has been logged by it; it ends the program instead of waiting
  // for someone to close a message box.
  vcl::Application->OnException = [&exitCode](vcl::TObject*, const std::exception&) {
    exitCode = 1;
    vcl::Application->Terminate();
  };

  try {
    vcl::Application->CreateForm(mibfill::Form29);
    vcl::Application->CreateForm(mibfill::Form20);
  } catch (const std::exception& e) {
    rtl::log::error(std::string("Mibfill could not start: ") + e.what());
    return 1;
  }
  if (exitCode == 0) vcl::Application->Run();
  if (exitCode != 0)
    rtl::log::error("Mibfill ended without refilling \"SNMPData\"");
  else
    rtl::log::info("Mibfill ended");
  return exitCode;
}
