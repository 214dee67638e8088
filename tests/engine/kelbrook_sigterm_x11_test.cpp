// SIGTERM ends Kelbrook with status 0 whatever window of the console is
// open: a wizard, the preferences, a message box over them. The boxes give
// up, the nested loops are left, and the exit runs as "Exit Vantorel" does.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/support/kelbrook_on_desktop.h"

namespace {

using ::testing::HasSubstr;
using testing_support::X11Desktop;

class SigtermWithAWindowOpen : public testing_support::KelbrookOnDesktop {
 protected:
  void SetUp() override {
    KelbrookOnDesktop::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(startKelbrook());
    console_ = openConsole();
    ASSERT_NE(console_, 0u) << output();
  }

  // The window of the title pattern, once it is on top.
  X11Desktop::Window onTop(const std::string& title) {
    const X11Desktop::Window w = desktop.waitWindow(title);
    EXPECT_NE(w, 0u) << title << "\n" << output();
    if (w) {
      EXPECT_TRUE(desktop.waitOnTop(w));
    }
    return w;
  }

  X11Desktop::Window openPreferences() {
    EXPECT_TRUE(chooseFromConsoleMenu(console_, {"Tools", "Options..."}));
    return onTop("^Preferences$");
  }

  // SIGTERM now: status 0, the exit's steps in the log, no window left.
  void expectSigtermEndsTheProgram(const std::string& picture) {
    desktop.picture(picture);
    EXPECT_EQ(terminate(), 0) << output();
    EXPECT_THAT(output(), HasSubstr("Exit: database closed"));
    EXPECT_THAT(output(), HasSubstr("Kelbrook ended"));
  }

  X11Desktop::Window console_ = 0;
};

TEST_F(SigtermWithAWindowOpen, TheSetupWizard) {
  ASSERT_TRUE(chooseFromConsoleMenu(console_, {"Wizards", "Setup..."}));
  ASSERT_NE(onTop("^Setup Wizard$"), 0u);
  expectSigtermEndsTheProgram("sigterm-setup-wizard");
}

TEST_F(SigtermWithAWindowOpen, ThePreferences) {
  ASSERT_NE(openPreferences(), 0u);
  expectSigtermEndsTheProgram("sigterm-preferences");
}

// The box that says the two passwords differ, over the preferences.
TEST_F(SigtermWithAWindowOpen, AWarningBoxOverThePreferences) {
  const X11Desktop::Window preferences = openPreferences();
  ASSERT_NE(preferences, 0u);
  ASSERT_TRUE(desktop.click(preferences, 214, 127));  // the first password
  ASSERT_TRUE(desktop.type("a"));
  ASSERT_TRUE(desktop.click(preferences, 304, 359));  // OK
  ASSERT_NE(onTop("^Warning$"), 0u);
  expectSigtermEndsTheProgram("sigterm-warning-box");
}

TEST_F(SigtermWithAWindowOpen, TheGenericDeviceWizard) {
  ASSERT_TRUE(chooseFromConsoleMenu(console_, {"Wizards", "Generic Device..."}));
  ASSERT_NE(onTop("^New Gerneric Device$"), 0u);
  expectSigtermEndsTheProgram("sigterm-generic-device-wizard");
}

}  // namespace
