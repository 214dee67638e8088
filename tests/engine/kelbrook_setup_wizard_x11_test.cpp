// The setup wizard and the preferences' web port on a real desktop, by the
// mouse and by the keys: a port outside 1-65535 is refused where it is
// typed, with a box naming the range, and the field keeps the focus (Ctrl+A
// then selects its text, so what is typed next replaces it); a paste by the
// middle button or the field's context menu obeys the digit filter. What
// the windows leave is read from the hive.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <vector>

#include "platform/registry/tregistry.h"
#include "tests/engine/console_windows_on_desktop.h"
#include "tests/peers/peer_process.h"

namespace {

using ::testing::HasSubstr;
using testing_support::X11Desktop;

using testing_support::Point;

// A port typed over the field's text, and how the window is then left.
struct BadPort {
  const char* typed;
  const char* leave;  // keys; "" for a click on the Next/OK button
};

// Refused, each of them: too big, too long (it was taken whole when Ctrl+A
// did not select), zero.
const std::vector<BadPort> kBadPorts = {{"99999", ""}, {"808021081", ""}, {"0", "Return"}};

class WebPortByHand : public testing_support::ConsoleOnDesktop {
 protected:
  // The preferences as a new installation has them (an earlier test of
  // this process may have switched the web console on).
  void SetUp() override {
    ConsoleOnDesktop::SetUp();
    reg::TRegistry registry;
    registry.SetRootKey(reg::HKEY_LOCAL_MACHINE);
    registry.DeleteKey(kPreferencesKey);
  }

  // Each bad port typed over the field's text (which has the focus) and
  // refused on leaving: the box is on top, answered, and the window stays.
  // The field keeps the focus: the next typing replaces its text.
  void expectRefused(X11Desktop::Window w, Point leaveButton, const std::string& title,
                     const std::vector<BadPort>& ports, const std::string& picture) {
    for (const BadPort& bad : ports) {
      SCOPED_TRACE(bad.typed);
      ASSERT_TRUE(desktop.key("ctrl+a"));
      ASSERT_TRUE(desktop.type(bad.typed));
      if (*bad.leave)
        ASSERT_TRUE(desktop.key(bad.leave));
      else
        ASSERT_TRUE(desktop.click(w, leaveButton.x, leaveButton.y));
      ASSERT_TRUE(answerBox("^Warning$", "Return", picture));
      ASSERT_TRUE(desktop.waitOnTop(w)) << title << " left with port " << bad.typed;
    }
  }

  // Letters pasted by either way are not taken (all of a paste or none);
  // digits are. The field at field ends holding port.
  void pasteOnlyDigits(X11Desktop::Window w, Point field, const std::string& port) {
    ASSERT_TRUE(desktop.key("ctrl+a BackSpace"));
    ASSERT_TRUE(pasteByMiddleButton(w, field.x, field.y, "7x"));
    ASSERT_TRUE(pasteByContextMenu(w, field.x, field.y, "1y"));
    const size_t half = port.size() / 2;
    ASSERT_TRUE(pasteByMiddleButton(w, field.x, field.y, port.substr(0, half)));
    ASSERT_TRUE(pasteByContextMenu(w, field.x, field.y, port.substr(half)));
  }

  std::string setting(const std::string& name) { return registryValue(kPreferencesKey, name); }

  // From the wizard's first page to its options by the keys: Start, the
  // user name (the first field Tab reaches), the password twice, Next.
  ::testing::AssertionResult accountByTheKeys(const std::string& user,
                                              const std::string& password) {
    if (auto done = desktop.key("Return Tab"); !done) return done;
    if (auto done = desktop.type(user); !done) return done;
    for (int i = 0; i < 2; ++i) {
      if (auto done = desktop.key("Tab"); !done) return done;
      if (auto done = desktop.type(password); !done) return done;
    }
    return desktop.key("Return");
  }
};

// The setup wizard's controls, in its client area.
constexpr Point kNext{516, 294}, kUser{364, 46}, kPassword{364, 78}, kAgain{364, 110},
    kDoubleKnock{183, 36}, kWebServer{183, 64}, kWizardPort{430, 64}, kStartEngine{183, 180};

using SetupWizardByHand = WebPortByHand;

TEST_F(SetupWizardByHand, StartToFinishByTheMouse) {
  startWithConsole();
  ASSERT_TRUE(chooseFromConsoleMenu(console, {"Wizards", "Setup..."}));
  const X11Desktop::Window w = onTop("^Setup Wizard$");
  ASSERT_NE(w, 0u);
  desktop.picture("setup-wizard-1-welcome");
  ASSERT_TRUE(desktop.click(w, kNext.x, kNext.y));  // Start
  ASSERT_TRUE(desktop.click(w, kUser.x, kUser.y));
  ASSERT_TRUE(desktop.type("DOM\\admin"));
  ASSERT_TRUE(desktop.click(w, kPassword.x, kPassword.y));
  ASSERT_TRUE(desktop.type("pw"));
  ASSERT_TRUE(desktop.click(w, kAgain.x, kAgain.y));
  ASSERT_TRUE(desktop.type("pw"));
  desktop.picture("setup-wizard-2-account");
  ASSERT_TRUE(desktop.click(w, kNext.x, kNext.y));

  ASSERT_TRUE(desktop.click(w, kDoubleKnock.x, kDoubleKnock.y));  // off
  ASSERT_TRUE(desktop.click(w, kStartEngine.x, kStartEngine.y));  // on
  ASSERT_TRUE(desktop.click(w, kWebServer.x, kWebServer.y));
  ASSERT_TRUE(desktop.click(w, kWizardPort.x, kWizardPort.y));
  expectRefused(w, kNext, "the setup wizard", kBadPorts, "setup-wizard-3-port-refused");
  const std::string port = std::to_string(testing_support::freeTcpPort());
  pasteOnlyDigits(w, kWizardPort, port);
  desktop.picture("setup-wizard-3-options");
  ASSERT_TRUE(desktop.click(w, kNext.x, kNext.y));
  desktop.picture("setup-wizard-4-finish");
  ASSERT_TRUE(desktop.click(w, kNext.x, kNext.y));  // Finish
  ASSERT_TRUE(desktop.waitNoWindow("^Setup Wizard$"));

  EXPECT_EQ(setting("Edit1.Text"), "DOM\\admin");
  EXPECT_EQ(setting("Edit2.Text"), "pw");
  EXPECT_EQ(setting("CheckBox5.Checked"), "False");  // double knock
  EXPECT_EQ(setting("CheckBox2.Checked"), "True");   // the engine starts with the program
  EXPECT_EQ(setting("CheckBox19.Checked"), "True");
  EXPECT_EQ(setting("Edit4.Text"), port);
}

TEST_F(SetupWizardByHand, StartToFinishByTheKeys) {
  startWithConsole();
  ASSERT_TRUE(chooseFromConsoleMenu(console, {"Wizards", "Setup..."}));
  const X11Desktop::Window w = onTop("^Setup Wizard$");
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(accountByTheKeys("DOM\\keys", "pw2"));
  // Double knock off, the web server on, its port.
  ASSERT_TRUE(desktop.key("Tab space Tab space Tab"));
  expectRefused(w, kNext, "the setup wizard",
                {{"99999", "Return"}, {"808021081", "Return"}}, "");
  const std::string port = std::to_string(testing_support::freeTcpPort());
  ASSERT_TRUE(desktop.key("ctrl+a"));
  ASSERT_TRUE(desktop.type(port));
  ASSERT_TRUE(desktop.key("Return"));  // Next
  ASSERT_TRUE(desktop.key("Return"));  // Finish
  ASSERT_TRUE(desktop.waitNoWindow("^Setup Wizard$"));

  EXPECT_EQ(setting("Edit1.Text"), "DOM\\keys");
  EXPECT_EQ(setting("Edit2.Text"), "pw2");
  EXPECT_EQ(setting("CheckBox5.Checked"), "False");
  EXPECT_EQ(setting("CheckBox19.Checked"), "True");
  EXPECT_EQ(setting("Edit4.Text"), port);
}

// A first start (no layout saved, so "Run Setup" is ticked): the console,
// shown from the tray, brings the wizard up with the keyboard in it, and
// the keys alone take it to Finish. On the options page each Tab moves a
// mark the screen shows, round the controls that act only: the five boxes
// that are enabled and the two buttons (the port and the second alert box
// stay disabled until their boxes are ticked).
TEST_F(SetupWizardByHand, FirstStartToFinishByTheKeysAlone) {
  {
    reg::TRegistry registry;
    registry.SetRootKey(reg::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(registry.DeleteKey(kConsoleSettingsKey));
  }
  startWithConsole();
  const X11Desktop::Window w = onTop("^Setup Wizard$");
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(desktop.waitActive(w)) << "the keys go elsewhere";
  ASSERT_TRUE(accountByTheKeys("DOM\\first", "pw3"));

  constexpr int kStops = 7;
  std::vector<QImage> shots{look(w)};
  for (int i = 1; i <= kStops + 1; ++i) {
    ASSERT_TRUE(desktop.key("Tab"));
    shots.push_back(look(w));
    EXPECT_FALSE(shots[i] == shots[i - 1]) << "Tab " << i << " changed no pixel";
  }
  desktop.picture("setup-wizard-3-focus-marked");
  for (int i = 2; i <= kStops; ++i)
    EXPECT_FALSE(shots[i] == shots[1]) << "Tab " << i << " came back to the first stop";
  EXPECT_TRUE(shots[kStops + 1] == shots[1])
      << "Tab passes more than the " << kStops << " controls that act";
  // Round again at the first box: double knock off, the web server on with
  // its port, both alert boxes on (the second one is not among the saved
  // settings), the engine at start-up.
  const std::string port = std::to_string(testing_support::freeTcpPort());
  ASSERT_TRUE(desktop.key("space Tab space Tab ctrl+a"));
  ASSERT_TRUE(desktop.type(port));
  ASSERT_TRUE(desktop.key("Tab space Tab space Tab Tab space"));
  desktop.picture("setup-wizard-3-by-keys");
  ASSERT_TRUE(desktop.key("Return"));  // Next
  ASSERT_TRUE(desktop.key("Return"));  // Finish
  ASSERT_TRUE(desktop.waitNoWindow("^Setup Wizard$"));

  EXPECT_EQ(setting("Edit1.Text"), "DOM\\first");
  EXPECT_EQ(setting("Edit2.Text"), "pw3");
  EXPECT_EQ(setting("CheckBox5.Checked"), "False");  // double knock
  EXPECT_EQ(setting("CheckBox19.Checked"), "True");  // the web console
  EXPECT_EQ(setting("Edit4.Text"), port);
  EXPECT_EQ(setting("CheckBox6.Checked"), "True");   // systems after an alert
  EXPECT_EQ(setting("CheckBox1.Checked"), "False");  // autorun
  EXPECT_EQ(setting("CheckBox2.Checked"), "True");   // the engine at start-up
  EXPECT_EQ(registryValue(kConsoleSettingsKey, "CheckBox2.Checked"), "False");  // set up
}

// The preferences' controls, in their client area.
constexpr Point kWebServerTab{114, 22}, kPreferencesPort{160, 104}, kOk{304, 359},
    kCancel{386, 359};

using PreferencesWebPortByHand = WebPortByHand;

// Refused at OK, at Cancel and at the window's close; a paste obeys the
// digits; the port is kept once valid.
TEST_F(PreferencesWebPortByHand, RefusedOutsideTheRangeAndPastesObeyTheDigits) {
  startWithConsole();
  ASSERT_TRUE(chooseFromConsoleMenu(console, {"Tools", "Options..."}));
  const X11Desktop::Window w = onTop("^Preferences$");
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(desktop.click(w, kWebServerTab.x, kWebServerTab.y));
  ASSERT_TRUE(desktop.click(w, kPreferencesPort.x, kPreferencesPort.y));
  expectRefused(w, kOk, "the preferences", {{"99999", ""}}, "preferences-port-refused");
  expectRefused(w, kCancel, "the preferences", {{"808021081", ""}}, "");
  expectRefused(w, kOk, "the preferences", {{"0", "alt+F4"}}, "");
  const std::string port = std::to_string(testing_support::freeTcpPort());
  pasteOnlyDigits(w, kPreferencesPort, port);
  desktop.picture("preferences-port-pasted");
  ASSERT_TRUE(desktop.click(w, kOk.x, kOk.y));
  ASSERT_TRUE(desktop.waitNoWindow("^Preferences$"));
  // Written to the hive file by the program's orderly end.
  ASSERT_EQ(terminate(), 0) << output();
  EXPECT_EQ(setting("Edit4.Text"), port);
}

// A port outside the range already stored with the web server ticked (a
// hand-edited hive, an older version): the program starts and runs on, the
// log says why the web console does not run, the preferences refuse the
// port at OK, and what was stored is kept.
TEST_F(PreferencesWebPortByHand, AStoredPortOutsideTheRangeIsToldAndKept) {
  {
    reg::TRegistry registry;
    registry.SetRootKey(reg::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(registry.OpenKey(kPreferencesKey, true));
    ASSERT_TRUE(registry.WriteString("Edit4.Text", "99999"));
    ASSERT_TRUE(registry.WriteString("CheckBox19.Checked", "True"));
  }
  startWithConsole();
  ASSERT_TRUE(waitForOutput("Web console: switched on but not listening")) << output();
  EXPECT_THAT(output(), HasSubstr("Web console: Not running: the port \"99999\" is not a port "
                                  "number"));
  ASSERT_TRUE(chooseFromConsoleMenu(console, {"Tools", "Options..."}));
  const X11Desktop::Window w = onTop("^Preferences$");
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(desktop.click(w, kWebServerTab.x, kWebServerTab.y));
  desktop.picture("preferences-stored-port");
  ASSERT_TRUE(desktop.click(w, kOk.x, kOk.y));
  ASSERT_TRUE(answerBox("^Warning$", "Return"));
  ASSERT_TRUE(desktop.waitOnTop(w)) << "the preferences left with port 99999";
  ASSERT_EQ(terminate(), 0) << output();
  EXPECT_EQ(setting("Edit4.Text"), "99999");
  EXPECT_EQ(setting("CheckBox19.Checked"), "True");
}

}  // namespace
