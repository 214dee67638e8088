// The window manager's close and minimise boxes on a window the program
// keeps open: the console, disabled while a manager opened over it is open,
// stays on the screen with the manager, and the tray brings both back
// however they were left.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>
#include <thread>

#include "tests/support/kelbrook_on_desktop.h"

namespace {

using testing_support::X11Desktop;

class CloseBox : public testing_support::KelbrookOnDesktop {};

TEST_F(CloseBox, ADisabledConsoleAndItsManagerStayOnTheScreen) {
  ASSERT_TRUE(startKelbrook());
  X11Desktop::Window console = openConsole();
  ASSERT_NE(console, 0u) << output();
  ASSERT_TRUE(chooseFromConsoleMenu(console, {"Tools", "Default Notifications..."}));
  const X11Desktop::Window manager = desktop.waitWindow("Notifi");
  ASSERT_NE(manager, 0u) << output();

  // Twice: the second request comes while the first would still be open.
  clickCloseBox(console);
  clickCloseBox(console);
  desktop.picture("close-box-disabled-console");
  EXPECT_TRUE(desktop.mapped(console)) << "the console's window went";
  EXPECT_TRUE(desktop.mapped(manager)) << "the manager's window went";
  EXPECT_EQ(desktop.windows("^Vantorel Manager$").size(), 1u);

  // The manager closes by its own close box; the console, enabled again,
  // closes by its own, and the tray shows it again.
  clickCloseBox(manager);
  ASSERT_TRUE(desktop.waitNoWindow("Notifi")) << output();
  clickCloseBox(console);
  ASSERT_TRUE(desktop.waitNoWindow("^Vantorel Manager$")) << output();
  console = openConsole();
  EXPECT_NE(console, 0u) << output();
  if (console) {
    EXPECT_TRUE(desktop.waitOnTop(console));
  }
  EXPECT_EQ(terminate(), 0) << output();
}

// Minimising either window takes the program into the tray (the window
// manager minimises the console and the manager together); the tray's
// "Vantorel Manager..." must bring back the manager with the console, or
// the console stays disabled behind a window nobody can reach.
TEST_F(CloseBox, AMinimisedManagerComesBackWithTheConsoleFromTheTray) {
  for (const bool minimiseTheManager : {true, false}) {
    SCOPED_TRACE(minimiseTheManager ? "the manager's minimise box" : "the console's minimise box");
    ASSERT_TRUE(startKelbrook());
    X11Desktop::Window console = openConsole();
    ASSERT_NE(console, 0u) << output();
    ASSERT_TRUE(chooseFromConsoleMenu(console, {"Tools", "Default Notifications..."}));
    X11Desktop::Window manager = desktop.waitWindow("Notifi");
    ASSERT_NE(manager, 0u) << output();
    ASSERT_TRUE(desktop.waitOnTop(manager));

    clickMinimiseBox(minimiseTheManager ? manager : console);
    EXPECT_FALSE(desktop.mapped(manager)) << "the minimise box did nothing";
    EXPECT_FALSE(desktop.mapped(console)) << "the console stayed with its manager gone";

    console = openConsole();
    ASSERT_NE(console, 0u) << output();
    EXPECT_TRUE(desktop.waitOnTop(manager)) << "the manager did not come back with the console";
    desktop.picture("minimised-manager-back");
    // The manager answers, and once it is closed the console does too.
    clickCloseBox(manager);
    EXPECT_TRUE(desktop.waitNoWindow("Notifi")) << output();
    EXPECT_TRUE(chooseFromConsoleMenu(console, {"Tools", "Default Notifications..."}));
    manager = desktop.waitWindow("Notifi");
    EXPECT_NE(manager, 0u) << output();
    EXPECT_EQ(terminate(), 0) << output();
  }
}

}  // namespace
