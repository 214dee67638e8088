// Kelbrook on a desktop without a system tray, where its way in, the tray
// icon, is nowhere to be seen: a few seconds after the start the console
// comes up by itself, as the icon's "Vantorel Manager..." shows it (the
// setup wizard with it on a first start), and the log says why. While no
// tray is there, closing the console minimises it, and so does its
// minimise box, so there is always a window to come back to; File > "Exit
// Vantorel" ends the program. A tray that comes up later takes the program
// in as usual; with a tray from the start, the console waits for its menu.

#include <signal.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>

#include "platform/registry/tregistry.h"
#include "tests/support/kelbrook_on_desktop.h"

namespace {

using ::testing::HasSubstr;
using testing_support::X11Desktop;

struct Start {
  const char* name;
  bool first;  // a new installation: the first-run work and the setup wizard
};

const Start kStarts[] = {{"SetUp", false}, {"First", true}};

void PrintTo(const Start& start, std::ostream* out) {
  *out << start.name;
}

template <X11Desktop::Tray kTray>
class StartOnDesktop : public testing_support::KelbrookOnDesktop,
                       public ::testing::WithParamInterface<Start> {
 protected:
  StartOnDesktop() : KelbrookOnDesktop(kTray) {}

  void SetUp() override {
    KelbrookOnDesktop::SetUp();
    if (IsSkipped() || HasFatalFailure() || !GetParam().first) return;
    // The marks a first start finds at their design values.
    reg::TRegistry registry;
    registry.SetRootKey(reg::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(registry.OpenKey(kConsoleSettingsKey, false));
    ASSERT_TRUE(registry.DeleteValue("CheckBox1.Checked"));
    ASSERT_TRUE(registry.DeleteValue("CheckBox2.Checked"));
  }

  // How the window manager holds w: "Normal", "Iconic" (minimised) or ""
  // (withdrawn: hidden by the program).
  std::string wmState(X11Desktop::Window w) const {
    const std::string text = desktop.property(w, "WM_STATE");
    const std::string label = "window state: ";
    const size_t at = text.find(label);
    if (at == std::string::npos) return "";
    const size_t from = at + label.size();
    return text.substr(from, text.find('\n', from) - from);
  }
  ::testing::AssertionResult waitState(X11Desktop::Window w, const std::string& state) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      const std::string now = wmState(w);
      if (now == state) return ::testing::AssertionSuccess();
      if (std::chrono::steady_clock::now() > end)
        return ::testing::AssertionFailure()
               << "the window is \"" << now << "\", not \"" << state << "\"";
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

  // The setup wizard a first start shows with the console, closed by its
  // close box.
  void closeTheSetupWizard() {
    const X11Desktop::Window wizard = desktop.waitWindow("^Setup Wizard$");
    ASSERT_NE(wizard, 0u) << output();
    ASSERT_TRUE(desktop.waitOnTop(wizard));
    clickCloseBox(wizard);
    ASSERT_TRUE(desktop.waitNoWindow("^Setup Wizard$")) << output();
  }

  // The console, come up by itself on a desktop without a tray.
  X11Desktop::Window consoleShownByItself() {
    EXPECT_TRUE(waitForOutput("No system tray 3 s after the start-up: the console is shown"))
        << output();
    const X11Desktop::Window console = desktop.waitWindow("^Vantorel Manager$");
    EXPECT_NE(console, 0u) << output();
    return console;
  }

  // w brought back, as a task bar or a window list does, and holding the
  // keyboard.
  ::testing::AssertionResult bringBack(X11Desktop::Window w) const {
    if (desktop.tool({"xdotool", "windowactivate", std::to_string(w)}).status != 0)
      return ::testing::AssertionFailure() << "xdotool could not activate the window";
    if (auto normal = waitState(w, "Normal"); !normal) return normal;
    if (auto onTop = desktop.waitOnTop(w); !onTop) return onTop;
    return desktop.waitActive(w);
  }
};

using NoTray = StartOnDesktop<X11Desktop::Tray::None>;
using WithTray = StartOnDesktop<X11Desktop::Tray::Started>;

TEST_P(NoTray, TheConsoleComesUpByItselfAndClosingItMinimisesIt) {
  ASSERT_TRUE(startKelbrook());
  const X11Desktop::Window console = consoleShownByItself();
  ASSERT_NE(console, 0u);
  desktop.picture(std::string("no-tray-console-") + GetParam().name);
  if (GetParam().first) {
    ASSERT_NO_FATAL_FAILURE(closeTheSetupWizard());
  }
  ASSERT_TRUE(desktop.waitOnTop(console));

  // The close box twice, the window brought back between as a user does:
  // each close minimises it; the minimise box does so too.
  for (const char* box : {"close box", "close box again", "minimise box"}) {
    SCOPED_TRACE(box);
    if (std::string(box) == "minimise box")
      clickMinimiseBox(console);
    else
      clickCloseBox(console);
    EXPECT_TRUE(waitState(console, "Iconic")) << output();
    ASSERT_TRUE(bringBack(console)) << output();
  }

  ASSERT_TRUE(chooseFromConsoleMenu(console, {"File", "Exit Vantorel"}));
  EXPECT_EQ(waitExit(), 0) << output();
  EXPECT_THAT(output(), HasSubstr("Kelbrook ended"));
  // Left as it was brought back, not as it was last minimised.
  EXPECT_EQ(registryValue(kConsoleSettingsKey, "WindowState"), "wsNormal");
}

// The console brought back from a window list as it minimises, while the
// program is busy for a moment (a loaded machine): when it looks at the
// window again, the window is back on the screen. The next close still
// minimises it, and the console ends as it was brought back.
TEST_P(NoTray, BroughtBackAsItMinimisesTheConsoleStillMinimisesOnTheNextClose) {
  ASSERT_TRUE(startKelbrook());
  const X11Desktop::Window console = consoleShownByItself();
  ASSERT_NE(console, 0u);
  if (GetParam().first) {
    ASSERT_NO_FATAL_FAILURE(closeTheSetupWizard());
  }
  ASSERT_TRUE(desktop.waitOnTop(console));

  // The menu opens while the window manager answers (it takes the clicks on
  // the windows it manages before passing them on); the manager then
  // holds the program's minimising until the program is stopped.
  ASSERT_TRUE(desktop.click(console, 18, kMenuBarMiddle));
  const X11Desktop::Window menu = desktop.waitPopupMenu();
  ASSERT_NE(menu, 0u);
  desktop.holdWindowManager();
  const ::testing::AssertionResult closed = desktop.clickMenuItem(
      menu, {"Close Vantorel Manager ", "Exit Vantorel"}, "Close Vantorel Manager ");
  // The program has asked to be minimised once its window's hints say so.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (closed && desktop.property(console, "WM_HINTS").find("Iconic") == std::string::npos &&
         std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ::kill(kelbrook->pid(), SIGSTOP);
  const int activated = desktop.tool({"xdotool", "windowactivate", std::to_string(console)}).status;
  desktop.letGoWindowManager();
  const ::testing::AssertionResult back = waitState(console, "Normal");
  ::kill(kelbrook->pid(), SIGCONT);
  ASSERT_TRUE(closed);
  ASSERT_EQ(activated, 0);
  ASSERT_TRUE(back);
  ASSERT_TRUE(desktop.waitOnTop(console));

  clickCloseBox(console);
  EXPECT_TRUE(waitState(console, "Iconic")) << output();
  ASSERT_TRUE(bringBack(console)) << output();
  ASSERT_TRUE(chooseFromConsoleMenu(console, {"File", "Exit Vantorel"}));
  EXPECT_EQ(waitExit(), 0) << output();
  EXPECT_EQ(registryValue(kConsoleSettingsKey, "WindowState"), "wsNormal");
}

// A tray that comes up after the program (a session's panel started late)
// takes the icon: closing the console hides it again, and the icon's menu
// brings it back and ends the program.
TEST_P(NoTray, ATrayThatComesLaterTakesTheProgramIn) {
  ASSERT_TRUE(startKelbrook());
  const X11Desktop::Window console = consoleShownByItself();
  ASSERT_NE(console, 0u);
  if (GetParam().first) {
    ASSERT_NO_FATAL_FAILURE(closeTheSetupWizard());
  }
  ASSERT_EQ(desktop.startTray(), "");
  ASSERT_TRUE(desktop.waitTrayIcon()) << "the icon did not dock in the tray that came\n"
                                      << output();
  ASSERT_TRUE(desktop.waitOnTop(console));

  clickCloseBox(console);
  EXPECT_TRUE(waitState(console, "")) << output();
  ASSERT_TRUE(chooseFromTray("Vantorel Manager..."));
  // The wizard comes with every showing until it has been finished.
  if (GetParam().first) {
    ASSERT_NO_FATAL_FAILURE(closeTheSetupWizard());
  }
  EXPECT_TRUE(desktop.waitOnTop(console)) << output();
  ASSERT_TRUE(chooseFromTray("Exit Vantorel"));
  EXPECT_EQ(waitExit(), 0) << output();
}

// With a tray the program waits in it: no console and no wizard come by
// themselves.
TEST_P(WithTray, TheConsoleWaitsForTheTrayMenu) {
  ASSERT_TRUE(startKelbrook());
  EXPECT_TRUE(waitForOutput("System tray: the icon is there")) << output();
  EXPECT_TRUE(desktop.windows("^Vantorel Manager$").empty());
  EXPECT_TRUE(desktop.windows("^Setup Wizard$").empty());
  EXPECT_THAT(output(), ::testing::Not(HasSubstr("No system tray")));
  ASSERT_TRUE(chooseFromTray("Exit Vantorel"));
  EXPECT_EQ(waitExit(), 0) << output();
}

INSTANTIATE_TEST_SUITE_P(EachStart, NoTray, ::testing::ValuesIn(kStarts),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(EachStart, WithTray, ::testing::ValuesIn(kStarts),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
