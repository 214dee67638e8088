// The tray's balloon on a desktop of the test's own (X server, window
// manager, tray): an alert's text, whatever it holds, shows as its
// characters. Read from the balloon's window as the desktop shows it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <cstdlib>
#include <string>

#include "platform/vcl/testing/gui_test.h"
#include "tests/peers/x11_desktop.h"
#include "tests/support/hostile_texts.h"
#include "tests/support/shown_texts.h"
#include "winadmin/tray_icon.h"

namespace {

// Shows tray balloons on a private desktop shared by the whole suite and inspects the widgets that
// appear. The suite's set-up starts the desktop and points the process environment at it before
// the base class set-up runs; if the desktop did not start, each test is skipped with its reason.
// For each sample text a balloon is raised, found among the top-level widgets, checked and closed
// before the next.
testing_support::X11Desktop* desktop = nullptr;

class TrayBalloonOnX : public vcl_testing::GuiTest {
 public:
  static void SetUpTestSuite() {
    desktop = new testing_support::X11Desktop();
    // The one application of this process runs on that desktop.
    if (desktop->started())
      for (const std::string& entry : desktop->environment()) {
        // Splits at the first equals sign only, since a value such as a D-Bus address can hold
        // further ones.
        const size_t eq = entry.find('=');
        const std::string name = entry.substr(0, eq);
        if (name == "DISPLAY" || name == "QT_QPA_PLATFORM" || name == "DBUS_SESSION_BUS_ADDRESS" ||
            name == "NO_AT_BRIDGE" || name == "QT_ACCESSIBILITY")
          setenv(name.c_str(), entry.substr(eq + 1).c_str(), 1);
      }
    // Has to follow the setenv calls: Qt picks its platform and display when the application
    // object is created.
    GuiTest::SetUpTestSuite();
  }
  static void TearDownTestSuite() {
    delete desktop;
    desktop = nullptr;
  }

 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (!desktop->started()) GTEST_SKIP() << desktop->failure();
  }
  // Finds a balloon by its class name and returns the first visible one, or null. It cannot tell
  // two balloons apart, so a test must close one before it raises the next.
  static QWidget* balloon() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && QString(w->metaObject()->className()).contains("Balloon")) return w;
    return nullptr;
  }
};

TEST_F(TrayBalloonOnX, AnAlertsTextShowsAsItsCharacters) {
  winadmin::TBalloonTrayIcon icon(nullptr);
  QImage picture(16, 16, QImage::Format_ARGB32);
  picture.fill(Qt::red);
  icon.SetIcon(picture);
  icon.SetIconVisible(true);
  ASSERT_TRUE(desktop->waitTrayIcon()) << "the icon did not dock";
  for (const auto& h : testing_support::HostileTexts()) {
    SCOPED_TRACE(testing::PrintToString(h.text));
    const std::string text = "Description: " + h.text;
    ASSERT_TRUE(icon.ShowBalloonHint("Alert " + h.text, text, winadmin::TBalloonHintIcon::bitError, 10));
    QWidget* shown = nullptr;
    // The condition also stores the widget it finds, so shown is set once the wait succeeds.
    ASSERT_TRUE(PumpUntil([&] { return (shown = balloon()) != nullptr; })) << "no balloon";
    for (const std::string& part : {text, "Alert " + h.text}) {
      const auto found = testing_support::find(shown, part);
      EXPECT_FALSE(found.widgets.empty()) << testing::PrintToString(part) << " not shown";
      EXPECT_FALSE(found.rich) << testing::PrintToString(part) << " drawn as markup";
    }
    if (&h == &testing_support::HostileTexts().front()) {
      // The condition is never true, so this simply handles messages for the given time before the
      // picture is taken.
      PumpUntil([] { return false; }, 500);  // drawn on the desktop
      desktop->picture("tray_balloon_markup");
    }
    // Closed and processed here, or the next round's balloon() could return this old window.
    shown->close();
    ProcessMessages();
  }
}

}  // namespace
