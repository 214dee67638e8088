// Kelbrook's tray icon on a real desktop: every item of its menu chosen by
// the mouse, "Exit Vantorel" included, which ends the program as SIGTERM
// does (status 0, the settings written), so that a preference set through
// its window is still there after a restart. The icon turns while the
// monitoring runs and stands still once it is stopped.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry/tregistry.h"
#include "tests/support/kelbrook_on_desktop.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::X11Desktop;

class KelbrookTray : public testing_support::KelbrookOnDesktop {
 protected:
  // The pictures the tray's icon showed, as the screen shows it, over a
  // while (a turning icon shows several), each by a hash of its pixels:
  // at least kLooks looks over at least `during`, or until a second
  // picture is seen. (On a loaded machine one look takes a second or more,
  // and two looks may both fall on one picture of a turning icon.) A
  // moment when another window of the program lies over the icon (a
  // balloon, shown for seconds after a start or a stop) is left out; the
  // set is empty when the icon was never uncovered within a minute.
  std::set<size_t> iconPictures(std::chrono::milliseconds during = std::chrono::seconds(2)) {
    constexpr int kLooks = 6;
    using Clock = std::chrono::steady_clock;
    std::set<size_t> seen;
    const auto icon = desktop.waitTrayIcon();
    if (!icon) return seen;
    // The pointer moves on from the menu: a balloon stays for as long as
    // the pointer rests on it.
    std::vector<std::string> away = X11Desktop::pointerTo(20, icon->y + 500);
    away.insert(away.begin(), "xdotool");
    desktop.tool(away);
    const std::string area = std::to_string(icon->width) + "x" + std::to_string(icon->height) +
                             "+" + std::to_string(icon->x) + "+" + std::to_string(icon->y);
    Clock::duration looked{};
    int looks = 0;
    for (auto limit = Clock::now() + std::chrono::minutes(1);
         (looked < during || looks < kLooks) && seen.size() < 2 && Clock::now() < limit;
         std::this_thread::sleep_for(std::chrono::milliseconds(60))) {
      const auto from = Clock::now();
      if (covered(*icon)) continue;
      const std::string pixels =
          desktop.tool({"import", "-window", "root", "-crop", area, "ppm:-"}).output;
      if (covered(*icon)) continue;
      seen.insert(std::hash<std::string>{}(pixels));
      ++looks;
      looked += Clock::now() - from + std::chrono::milliseconds(60);
    }
    return seen;
  }
  // Whether a window of the program other than the icon's own lies over
  // the icon.
  bool covered(const X11Desktop::Rect& icon) const {
    std::istringstream ids(
        desktop.tool({"xdotool", "search", "--onlyvisible", "--class", "Kelbrook"}).output);
    for (X11Desktop::Window w; ids >> w;) {
      const auto r = desktop.geometry(w);
      if (!r) continue;
      const bool inside = r->x >= icon.x && r->y >= icon.y &&
                          r->x + r->width <= icon.x + icon.width &&
                          r->y + r->height <= icon.y + icon.height;
      const bool overlaps = r->x < icon.x + icon.width && icon.x < r->x + r->width &&
                            r->y < icon.y + icon.height && icon.y < r->y + r->height;
      if (overlaps && !inside) return true;
    }
    return false;
  }
};

using testing_support::Point;
// The preferences' controls, in its client area.
constexpr Point kSmtpTab{183, 23}, kPrimaryServer{250, 79}, kSmtpOk{304, 359};

TEST_F(KelbrookTray, EveryItemOfTheMenuAndExitEndsTheProgramOrderly) {
  ASSERT_TRUE(startKelbrook());
  ASSERT_TRUE(chooseFromTray("About..."));
  EXPECT_NE(desktop.waitWindow("^About Vantorel$"), 0u);
  ASSERT_TRUE(chooseFromTray("Show Alerting System Details..."));
  EXPECT_NE(desktop.waitWindow("^All Alerting System Details$"), 0u);
  // The monitoring is off at the start: the icon stands still.
  const std::set<size_t> still = iconPictures();
  ASSERT_EQ(still.size(), 1u) << "the icon is covered or turns before the monitoring is started";
  ASSERT_TRUE(chooseFromTray("Start Monitoring"));
  EXPECT_TRUE(waitForOutput("Monitoring pass started", std::chrono::seconds(60))) << output();
  EXPECT_GT(iconPictures().size(), 1u) << "the icon does not turn while the monitoring runs";
  // Stopped: the icon stands still again, on its first picture.
  ASSERT_TRUE(chooseFromTray("Stop Monitoring"));
  EXPECT_EQ(iconPictures(), still) << "the icon does not stand still after \"Stop Monitoring\"";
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
  ASSERT_TRUE(desktop.click(preferences, kSmtpOk.x, kSmtpOk.y));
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
