// Kelbrook's tray icon on a real desktop: every item of its menu chosen by
// the mouse, "Exit Vantorel" included, which ends the program as SIGTERM
// does (status 0, the settings written), so that a preference set through
// its window is still there after a restart.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/registry/tregistry.h"
#include "tests/support/kelbrook_on_desktop.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::X11Desktop;


class KelbrookTray : public testing_support::KelbrookOnDesktop {};

struct Point {
  int x, y;
};
// The preferences' controls, in its client area.
constexpr Point kSmtpTab{183, 23}, kPrimaryServer{250, 79}, kOk{304, 359};

TEST_F(KelbrookTray, EveryItemOfTheMenuAndExitEndsTheProgramOrderly) {
  ASSERT_TRUE(startKelbrook());
  ASSERT_TRUE(chooseFromTray("About..."));
  EXPECT_NE(desktop.waitWindow("^About Vantorel$"), 0u);
  ASSERT_TRUE(chooseFromTray("Show Alerting System Details..."));
  EXPECT_NE(desktop.waitWindow("^All Alerting System Details$"), 0u);
  ASSERT_TRUE(chooseFromTray("Start Monitoring"));
  EXPECT_TRUE(waitForOutput("Monitoring pass started", std::chrono::seconds(60))) << output();
  ASSERT_TRUE(chooseFromTray("Stop Monitoring"));
  ASSERT_TRUE(chooseFromTray("Vantorel Manager..."));
  EXPECT_NE(desktop.waitWindow("^Vantorel Manager$"), 0u);
  desktop.picture("tray-items");

  // A value only the exit writes.
  ASSERT_EQ(registryValue(kConsoleSettingsKey, "WindowState"), "(missing)");
  ASSERT_TRUE(chooseFromTray("Exit Vantorel"));
  EXPECT_EQ(waitExit(), 0) << output();
  EXPECT_THAT(output(), HasSubstr("Exit: database closed"));
  EXPECT_THAT(output(), HasSubstr("Kelbrook ended"));
  EXPECT_EQ(registryValue(kConsoleSettingsKey, "WindowState"), "wsNormal");
}

// The mail server of an alert's mail, set in the preferences by the mouse
// and the keyboard, is there after "Exit Vantorel" and a restart.
TEST_F(KelbrookTray, APreferenceSetInItsWindowSurvivesExitAndRestart) {
  constexpr const char* kServer = "mail.example.test";
  ASSERT_TRUE(startKelbrook());
  const X11Desktop::Window console = openConsole();
  ASSERT_NE(console, 0u);
  ASSERT_TRUE(chooseFromConsoleMenu(console, {"Tools", "Options..."}));
  const X11Desktop::Window preferences = desktop.waitWindow("^Preferences$");
  ASSERT_NE(preferences, 0u);
  ASSERT_TRUE(desktop.click(preferences, kSmtpTab.x, kSmtpTab.y));
  ASSERT_TRUE(desktop.click(preferences, kPrimaryServer.x, kPrimaryServer.y));
  ASSERT_TRUE(desktop.type(kServer));
  desktop.picture("preferences-smtp");
  ASSERT_TRUE(desktop.click(preferences, kOk.x, kOk.y));
  ASSERT_TRUE(desktop.waitNoWindow("^Preferences$"));

  ASSERT_TRUE(chooseFromTray("Exit Vantorel"));
  ASSERT_EQ(waitExit(), 0) << output();
  EXPECT_EQ(registryValue(kPreferencesKey, "Edit5.Text"), kServer);

  // The next run reads it, and writes it again at its own end.
  ASSERT_TRUE(startKelbrook());
  ASSERT_TRUE(chooseFromTray("Exit Vantorel"));
  ASSERT_EQ(waitExit(), 0) << output();
  EXPECT_EQ(registryValue(kPreferencesKey, "Edit5.Text"), kServer);
}

}  // namespace
