// The console's layout, changed through its menu by the mouse, survives an
// end of the program while the console is still shown, and the restart
// after it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/support/kelbrook_on_desktop.h"

namespace {

using testing_support::X11Desktop;

class ConsoleLayout : public testing_support::KelbrookOnDesktop {};

TEST_F(ConsoleLayout, BarsHiddenThroughTheMenuStayHiddenAfterExitAndRestart) {
  ASSERT_TRUE(startKelbrook());
  const X11Desktop::Window console = openConsole();
  ASSERT_NE(console, 0u) << output();
  ASSERT_TRUE(chooseFromConsoleMenu(console, {"View", "Customise", "Progress Bar"}));
  ASSERT_TRUE(chooseFromConsoleMenu(console, {"View", "Customise", "Status Bar"}));
  desktop.picture("console-without-bars");
  // Ended with the console on the screen (SIGTERM, as "Exit Vantorel").
  ASSERT_EQ(terminate(), 0) << output();
  for (const char* value :
       {"ProgressBar2.Checked", "StatusBar2.Checked", "StatusBar1.Visible"})
    EXPECT_EQ(registryValue(kConsoleSettingsKey, value), "False") << value;

  // The next run shows them unticked, and keeps them so at its own end.
  ASSERT_TRUE(startKelbrook());
  ASSERT_NE(openConsole(), 0u);
  ASSERT_EQ(terminate(), 0) << output();
  for (const char* value : {"ProgressBar2.Checked", "StatusBar2.Checked"})
    EXPECT_EQ(registryValue(kConsoleSettingsKey, value), "False") << value;
}

}  // namespace
