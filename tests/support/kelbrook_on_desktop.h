#pragma once
// The real Kelbrook on a desktop of the test's own (tests/peers/x11_desktop.h):
// an installation folder and registry of its own (the test process's
// sandbox), started as a user starts it, ended by the test's input or a
// signal, its exit status and log read afterwards. Include it from a test
// target that defines KELBROOK_PROGRAM (the executable's path);
// VANTOREL_KELBROOK_UNDER_TEST names another build's executable to run
// instead (to see a test fail on the code before a mend).
//
//   class TrayMenu : public testing_support::KelbrookOnDesktop {};
//   TEST_F(TrayMenu, ...) {
//     ASSERT_TRUE(startKelbrook());
//     ASSERT_TRUE(desktop.clickTrayIcon(3));
//     ...
//     EXPECT_EQ(waitExit(), 0) << output();
//   }
//
// Without an X server the test is skipped, saying so.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "engine/install_folder.h"
#include "platform/registry/tregistry.h"
#include "tests/peers/peer_process.h"
#include "tests/peers/x11_desktop.h"
#include "tests/support/kelbrook_program.h"
#include "tests/support/temp_dir.h"

namespace testing_support {

class KelbrookOnDesktop : public ::testing::Test {
 public:
  // A fixture of a desktop without a system tray passes Tray::None.
  explicit KelbrookOnDesktop(X11Desktop::Tray tray = X11Desktop::Tray::Started) : desktop(tray) {}

  // The console's settings (its layout, the first-run and setup marks) and
  // the preferences', under HKEY_LOCAL_MACHINE.
  static constexpr const char* kConsoleSettingsKey =
      "\\SOFTWARE\\Ombrelec\\Vantorel\\Application\\Form1.psPropSaver1";
  static constexpr const char* kPreferencesKey =
      "\\SOFTWARE\\Ombrelec\\Vantorel\\Application\\Form9.psPropSaver1";
  // The console's menu bar, from the top of its client area.
  static constexpr int kMenuBarMiddle = 8;

 protected:
  void SetUp() override {
    if (!desktop.hasXServer()) GTEST_SKIP() << "no desktop to run on: " << desktop.failure();
    ASSERT_TRUE(desktop.started()) << desktop.failure();
    std::filesystem::create_directories(install_.path() / "database");
    reg::TRegistry registry;
    registry.SetRootKey(reg::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(registry.OpenKey(engine::kVantorelKey, true));
    ASSERT_TRUE(registry.WriteString(engine::kInstallPathValue, installFolder()));
    // An installation whose setup is done: no first-run filler, and no
    // setup wizard when the console first shows (a test of the first start
    // writes "True" back before starting).
    ASSERT_TRUE(registry.OpenKey(kConsoleSettingsKey, true));
    ASSERT_TRUE(registry.WriteString("CheckBox1.Checked", "False"));
    ASSERT_TRUE(registry.WriteString("CheckBox2.Checked", "False"));
  }

  void TearDown() override {
    if (kelbrook) {
      // A test that left the program running (a failure on the way) still
      // leaves no process behind; its last words help the reader. The
      // program's exit is given the time a slowed build takes.
      if (const int status = kelbrook->terminate(std::chrono::seconds(60)); status != 0)
        ADD_FAILURE() << "status " << status << "\n" << output();
      kelbrook.reset();
    }
  }

  // Starts Kelbrook (a restart after an earlier run keeps the installation
  // and the registry) and waits until its output holds mark.
  ::testing::AssertionResult startKelbrook(const std::vector<std::string>& extraEnv = {},
                                           const std::string& mark = "Start-up complete",
                                           std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    kelbrook.reset();
    ++runs_;
    std::vector<std::string> words = launcher;
    words.push_back(program());
    kelbrook = desktop.start(words, outputPath(), extraEnv);
    if (!kelbrook->started()) return ::testing::AssertionFailure() << "Kelbrook did not start";
    if (auto sandboxed = worksInTheSandbox(); !sandboxed) return sandboxed;
    if (mark.empty()) return ::testing::AssertionSuccess();
    if (!kelbrook->waitForOutput(mark, limit))
      return ::testing::AssertionFailure() << "no \"" << mark << "\" in Kelbrook's output:\n"
                                           << output();
    // As a user does, wait for the splash (a window with no caption of its
    // own, above every other) to go before clicking: it stays its own
    // seconds after start-up.
    auto splash = [&](X11Desktop::Window w) {
      const std::string title = desktop.title(w);
      return title.empty() || title == "Kelbrook";
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    for (X11Desktop::Window top = desktop.topWindow();
         top && splash(top) && std::chrono::steady_clock::now() < end; top = desktop.topWindow())
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return ::testing::AssertionSuccess();
  }

  // Waits for the program's end: its exit status (128 + signal when
  // killed), or -1 after limit (the program then stopped).
  int waitExit(std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    if (!kelbrook) return -1;
    const int status = kelbrook->waitExit(limit);
    finished_ = kelbrook->output();
    kelbrook.reset();
    return status;
  }

  // SIGTERM to the program; its exit status as waitExit gives it.
  int terminate(std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    if (!kelbrook) return -1;
    const int status = kelbrook->terminate(limit);
    finished_ = kelbrook->output();
    kelbrook.reset();
    return status;
  }

  // Standard output and error of the latest run.
  std::string output() const { return kelbrook ? kelbrook->output() : finished_; }
  bool waitForOutput(const std::string& text,
                     std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    return kelbrook && kelbrook->waitForOutput(text, limit);
  }

  // Right-clicks the tray icon and clicks the item of the caption in its
  // menu.
  ::testing::AssertionResult chooseFromTray(const std::string& caption) {
    static const std::vector<std::string> kRows = {
        "Vantorel Manager...", "Show Alerting System Details...", "-", "Start Monitoring",
        "Stop Monitoring",     "-",                               "About...", "Exit Vantorel"};
    if (auto clicked = desktop.clickTrayIcon(3); !clicked) return clicked;
    const X11Desktop::Window menu = desktop.waitPopupMenu();
    if (!menu) return ::testing::AssertionFailure() << "the tray menu did not open";
    return desktop.clickMenuItem(menu, kRows, caption);
  }

  // The console, shown from the tray menu; 0 when it does not come up.
  X11Desktop::Window openConsole() {
    if (!chooseFromTray("Vantorel Manager...")) return 0;
    return desktop.waitWindow("^Vantorel Manager$");
  }

  // Chooses an item of the console's menu bar by the mouse: path holds the
  // bar's caption, then the captions down the submenus ("View",
  // "Customise", "Status Bar"). lastMenu, when given, receives the menu of
  // the last click.
  ::testing::AssertionResult chooseFromConsoleMenu(X11Desktop::Window console,
                                                   const std::vector<std::string>& path,
                                                   X11Desktop::Window* lastMenu = nullptr) {
    struct Menu {
      const char* caption;
      int x;  // the caption's middle on the bar
      std::vector<std::string> rows;
    };
    static const std::vector<Menu> kBar = {
        {"File", 18, {"Close Vantorel Manager ", "Exit Vantorel"}},
        {"View", 53, {"Network View", "Customise", "Full Screen", "Find..."}},
        {"Monitoring", 105, {"Start Monitoring", "Stop Monitoring", "Monitor Now"}},
        {"Wizards",
         165,
         {"Generic Device...", "Monitoring Items...", "Setup...", "System Discovery..."}},
        {"Tools", 212, {"SNMP Monitor...", "Options...", "Default Notifications..."}},
        {"Help", 250, {"About..."}}};
    static const std::vector<std::pair<std::string, std::vector<std::string>>> kSubmenus = {
        {"Network View", {"Entire Network", "Monitored Systems"}},
        {"Customise", {"Toolbar", "Task Pane", "Respository", "Progress Bar", "Status Bar"}}};
    if (path.size() < 2) return ::testing::AssertionFailure() << "no item named";
    const auto bar = std::find_if(kBar.begin(), kBar.end(),
                                  [&](const Menu& m) { return path[0] == m.caption; });
    if (bar == kBar.end()) return ::testing::AssertionFailure() << "no menu " << path[0];
    if (auto clicked = desktop.click(console, bar->x, kMenuBarMiddle); !clicked) return clicked;
    std::vector<std::vector<std::string>> rows = {bar->rows};
    for (size_t i = 2; i < path.size(); ++i) {
      const auto sub = std::find_if(kSubmenus.begin(), kSubmenus.end(),
                                    [&](const auto& m) { return m.first == path[i - 1]; });
      if (sub == kSubmenus.end()) return ::testing::AssertionFailure() << "no submenu " << path[i - 1];
      rows.push_back(sub->second);
    }
    return chooseFromOpenMenu(rows, {path.begin() + 1, path.end()}, lastMenu);
  }

  // The submenu that path (as above, ending with the submenu's own row)
  // opens in the console's menu bar; 0 when it does not open.
  X11Desktop::Window openConsoleSubmenu(X11Desktop::Window console,
                                        const std::vector<std::string>& path) {
    X11Desktop::Window menu = 0;
    if (!chooseFromConsoleMenu(console, path, &menu)) return 0;
    return desktop.waitPopupMenu(std::chrono::seconds(10), menu);
  }

  // Clicks down an open pop-up menu and its submenus: rows[i] are the rows
  // of the menu where captions[i] is clicked.
  ::testing::AssertionResult chooseFromOpenMenu(const std::vector<std::vector<std::string>>& rows,
                                                const std::vector<std::string>& captions,
                                                X11Desktop::Window* lastMenu = nullptr) {
    X11Desktop::Window menu = 0;
    for (size_t i = 0; i < captions.size() && i < rows.size(); ++i) {
      // A submenu opens over its menu.
      menu = desktop.waitPopupMenu(std::chrono::seconds(10), menu);
      if (!menu) return ::testing::AssertionFailure() << "no menu opened for " << captions[i];
      if (auto clicked = desktop.clickMenuItem(menu, rows[i], captions[i]); !clicked) return clicked;
    }
    if (lastMenu) *lastMenu = menu;
    return ::testing::AssertionSuccess();
  }

  // A click on the close box of w's frame (the window manager draws it at
  // the right end of the title bar, just above the client area).
  void clickCloseBox(X11Desktop::Window w) { clickTitleBar(w, 10); }
  // The minimise box, two boxes to the left of the close box.
  void clickMinimiseBox(X11Desktop::Window w) { clickTitleBar(w, 42); }
  // Only where no other window lies over the box: a click that landed on
  // another window would leave w on the screen as a refused close does.
  void clickTitleBar(X11Desktop::Window w, int fromRight) {
    const auto where = desktop.geometry(w);
    ASSERT_TRUE(where);
    ASSERT_TRUE(desktop.clickFrame(w, where->width - fromRight, -10));
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
  }

  // Runs SQL on the installation's database (sqlite3); its output.
  std::string sql(const std::string& statements) const {
    return runProgram({"/usr/bin/sqlite3", databaseFile(), statements},
                      environmentWithout({}), std::chrono::seconds(30))
        .output;
  }

  // With a trailing slash, as the registry holds it.
  std::string installFolder() const { return install_.str() + "/"; }
  std::string databaseFile() const { return install_.str() + "/database/Vantorel.db"; }

  // A value of HKEY_LOCAL_MACHINE as the program left it; "(missing)".
  static std::string registryValue(const std::string& key, const std::string& name) {
    reg::TRegistry registry(reg::KEY_READ);
    registry.SetRootKey(reg::HKEY_LOCAL_MACHINE);
    if (!registry.OpenKeyReadOnly(key) || !registry.ValueExists(name)) return "(missing)";
    return registry.ReadString(name);
  }

  // The executable (kelbrook_program.h).
  static std::string program() { return kelbrookProgram(); }

  // The program's file choosers open on its working folder, and the input
  // sent to them can rename or delete what they show (F2, Delete): that
  // folder must be the test's sandbox (test_main.cpp), never the folder
  // the tests were started from, such as the source tree.
  ::testing::AssertionResult worksInTheSandbox() const {
    std::error_code ec;
    const std::filesystem::path folder =
        std::filesystem::read_symlink("/proc/" + std::to_string(kelbrook->pid()) + "/cwd", ec);
    // Gone already: its output tells why.
    if (ec) return ::testing::AssertionSuccess();
    const std::filesystem::path sandbox = std::filesystem::weakly_canonical(sandboxRoot(), ec);
    if (std::mismatch(sandbox.begin(), sandbox.end(), folder.begin(), folder.end()).first ==
        sandbox.end())
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "Kelbrook works in " << folder
                                         << ", outside the test's sandbox " << sandbox;
  }

  X11Desktop desktop;
  std::unique_ptr<PeerProcess> kelbrook;
  // Words put before the program's path (a command that runs it elsewhere,
  // such as inside a network namespace); it must exec the program, so that
  // the signals of the test reach it.
  std::vector<std::string> launcher;

 private:
  std::string outputPath() const { return folder_.str() + "/kelbrook-" + std::to_string(runs_) + ".out"; }

  TempDir install_, folder_;
  std::string finished_;
  int runs_ = 0;
};

}  // namespace testing_support
