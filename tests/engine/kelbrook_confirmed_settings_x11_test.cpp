// What the user confirms is on the registry at once: a preference confirmed
// with OK, a Customise tick, the console's placement as it is hidden. A
// kill -9 right after keeps all of them; so does the end of the display (the
// X server goes, as with the session), which ends the program as SIGTERM
// does: status 0, the tables closed.

#include <signal.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/engine/console_windows_on_desktop.h"

namespace {

using ::testing::HasSubstr;
using testing_support::X11Desktop;

class ConfirmedSettings : public testing_support::ConsoleOnDesktop {
 protected:
  // Types user as the default logon account's user name in the
  // preferences and confirms it with OK.
  ::testing::AssertionResult confirmLogonUser(const std::string& user) {
    if (auto chosen = chooseFromConsoleMenu(console, {"Tools", "Options..."}); !chosen)
      return chosen;
    const X11Desktop::Window preferences = onTop("^Preferences$");
    if (!preferences) return ::testing::AssertionFailure() << "no preferences";
    if (auto clicked = desktop.click(preferences, 260, 75); !clicked) return clicked;
    if (auto keys = desktop.key("ctrl+a"); !keys) return keys;
    if (auto typed = desktop.type(user); !typed) return typed;
    desktop.picture("confirmed-settings-preferences");
    if (auto ok = desktop.click(preferences, 304, 359); !ok) return ok;
    if (!desktop.waitNoWindow("^Preferences$"))
      return ::testing::AssertionFailure() << "the preferences stayed";
    return ::testing::AssertionSuccess();
  }
};

TEST_F(ConfirmedSettings, OutliveAKillAndTheEndOfTheDisplay) {
  startWithConsole();
  ASSERT_TRUE(confirmLogonUser("OFFICE\\kelly"));
  ASSERT_TRUE(chooseFromConsoleMenu(console, {"View", "Customise", "Status Bar"}));
  ASSERT_TRUE(chooseFromConsoleMenu(console, {"File", "Close Vantorel Manager "}));
  ASSERT_TRUE(desktop.waitNoWindow("^Vantorel Manager$"));

  ::kill(kelbrook->pid(), SIGKILL);
  ASSERT_EQ(waitExit(), 128 + SIGKILL);
  EXPECT_EQ(registryValue(kPreferencesKey, "Edit1.Text"), "OFFICE\\kelly");
  EXPECT_EQ(registryValue(kConsoleSettingsKey, "StatusBar2.Checked"), "False");
  EXPECT_NE(registryValue(kConsoleSettingsKey, "FormPlacement"), "(missing)");

  // What the next run confirms outlives the X server, which goes with the
  // console on the screen and the preferences open over it (a modal loop
  // the end never returns to).
  startWithConsole();
  ASSERT_TRUE(confirmLogonUser("OFFICE\\lee"));
  ASSERT_TRUE(chooseFromConsoleMenu(console, {"View", "Customise", "Toolbar"}));
  ASSERT_TRUE(chooseFromConsoleMenu(console, {"Tools", "Options..."}));
  ASSERT_NE(onTop("^Preferences$"), 0u);
  desktop.picture("confirmed-settings-before-the-display-ends");
  desktop.killXServer();
  EXPECT_EQ(waitExit(), 0) << output();
  EXPECT_THAT(output(), HasSubstr("The display connection was lost"));
  EXPECT_THAT(output(), HasSubstr("Exit: database closed"));
  EXPECT_THAT(output(), HasSubstr("Kelbrook ended"));
  EXPECT_EQ(registryValue(kPreferencesKey, "Edit1.Text"), "OFFICE\\lee");
  EXPECT_EQ(registryValue(kConsoleSettingsKey, "oolbar1.Checked"), "False");
  EXPECT_EQ(registryValue(kConsoleSettingsKey, "StatusBar2.Checked"), "False");
}

}  // namespace
