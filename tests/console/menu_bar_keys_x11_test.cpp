// The console's menu bar by the keyboard alone, as a desktop's menu bars
// answer it: F10, or a press and release of Alt, highlights the first
// menu; Left and Right walk the menus (past either end round to the other),
// Down or Return opens one on its first item, Down walks the items, Return
// chooses, Escape closes the menu and then leaves the bar, giving the
// keyboard back to the control that had it. What was chosen is read from
// the log (monitoring started and stopped) and the screen (a window).

#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <chrono>
#include <string>
#include <thread>

#include "tests/support/kelbrook_on_desktop.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::X11Desktop;

class MenuBarKeys : public testing_support::KelbrookOnDesktop {
 protected:
  // The console's menu bar as the screen shows it.
  QImage bar(X11Desktop::Window console) {
    const std::string file = shots_.str() + "/console.png";
    QImage shot;
    if (desktop.windowShot(console, file)) shot.load(QString::fromStdString(file));
    return shot.isNull() ? shot : shot.copy(0, 0, shot.width(), kMenuBarMiddle * 2);
  }
  // Waits until the first menu's caption (File) is drawn otherwise than in
  // before, the bar with no menu marked: most of its pixels changed.
  ::testing::AssertionResult firstMenuMarked(X11Desktop::Window console, const QImage& before) {
    int changed = 0;
    for (int tries = 0; tries < 50; ++tries) {
      const QImage now = bar(console);
      changed = 0;
      if (!now.isNull() && now.size() == before.size())
        for (int y = 0; y < now.height(); ++y)
          for (int x = 0; x < kFirstCaptionWidth; ++x)
            changed += now.pixel(x, y) != before.pixel(x, y);
      if (changed > kFirstCaptionWidth * now.height() / 2) return ::testing::AssertionSuccess();
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return ::testing::AssertionFailure()
           << "the first menu is not marked (" << changed << " pixels of its caption changed)";
  }

  // The console, opened from the tray and holding the keyboard.
  X11Desktop::Window activeConsole() {
    const X11Desktop::Window console = openConsole();
    EXPECT_NE(console, 0u) << output();
    if (console) {
      EXPECT_TRUE(desktop.waitActive(console));
    }
    return console;
  }

 private:
  static constexpr int kFirstCaptionWidth = 36;
  testing_support::TempDir shots_;
};

// Each menu reached from the first by Right and from the first by Left.
TEST_F(MenuBarKeys, MonitoringAndThePreferencesByKeysAlone) {
  ASSERT_TRUE(startKelbrook());
  const X11Desktop::Window console = activeConsole();
  ASSERT_NE(console, 0u);

  // File, View, Monitoring; opened on "Start Monitoring".
  QImage before = bar(console);
  ASSERT_TRUE(desktop.key("F10"));
  EXPECT_TRUE(firstMenuMarked(console, before)) << "by F10";
  desktop.picture("menu-bar-f10");
  ASSERT_TRUE(desktop.key("Right Right Down"));
  ASSERT_NE(desktop.waitPopupMenu(), 0u) << "Down opened no menu\n" << output();
  ASSERT_TRUE(desktop.key("Return"));
  EXPECT_TRUE(waitForOutput("Monitoring: started")) << output();

  // Alt alone; Left from File round to Help, Tools, Wizards, Monitoring;
  // its second item.
  ASSERT_TRUE(desktop.waitActive(console));
  before = bar(console);
  ASSERT_TRUE(desktop.key("alt"));
  EXPECT_TRUE(firstMenuMarked(console, before)) << "by Alt";
  ASSERT_TRUE(desktop.key("Left Left Left Left Down"));
  ASSERT_NE(desktop.waitPopupMenu(), 0u) << "Down opened no menu\n" << output();
  ASSERT_TRUE(desktop.key("Down Return"));
  EXPECT_TRUE(waitForOutput("Monitoring: stopped")) << output();

  // Tools, opened by Return on "SNMP Monitor...": the next is "Options...".
  ASSERT_TRUE(desktop.waitActive(console));
  ASSERT_TRUE(desktop.key("F10"));
  ASSERT_TRUE(desktop.key("Right Right Right Right Return"));
  ASSERT_NE(desktop.waitPopupMenu(), 0u) << "Return opened no menu\n" << output();
  ASSERT_TRUE(desktop.key("Down Return"));
  const X11Desktop::Window preferences = desktop.waitWindow("^Preferences$");
  EXPECT_NE(preferences, 0u) << output();
  desktop.picture("menu-bar-keys-preferences");
  EXPECT_EQ(terminate(), 0) << output();
}

// Escape closes the open menu, then leaves the bar, giving the keyboard
// back to the view that had it: its pop-up menu's shortcut (Ctrl+F,
// "Find...") works again. So it does after F10 pressed twice.
TEST_F(MenuBarKeys, EscapeLeavesTheBarToTheControlThatHadTheKeyboard) {
  ASSERT_TRUE(startKelbrook());
  const X11Desktop::Window console = activeConsole();
  ASSERT_NE(console, 0u);
  // The view of the network takes the keyboard (an empty place of it).
  ASSERT_TRUE(desktop.click(console, 500, 400));

  for (const bool menuOpened : {true, false}) {
    SCOPED_TRACE(menuOpened ? "Monitoring opened, Escape twice" : "F10 twice");
    const QImage before = bar(console);
    ASSERT_TRUE(desktop.key("F10"));
    ASSERT_TRUE(firstMenuMarked(console, before));
    if (menuOpened) {
      ASSERT_TRUE(desktop.key("Right Right Down"));
      ASSERT_NE(desktop.waitPopupMenu(), 0u) << "Down opened no menu\n" << output();
      ASSERT_TRUE(desktop.key("Escape Escape"));
    } else {
      ASSERT_TRUE(desktop.key("F10"));
    }
    ASSERT_TRUE(desktop.key("ctrl+f"));
    const X11Desktop::Window find = desktop.waitWindow("^Find System$");
    ASSERT_NE(find, 0u) << "the keyboard did not come back to the view\n" << output();
    desktop.picture("menu-bar-keys-escape");
    clickCloseBox(find);
    ASSERT_TRUE(desktop.waitNoWindow("^Find System$"));
    ASSERT_TRUE(desktop.waitActive(console));
  }
  EXPECT_EQ(terminate(), 0) << output();
}

}  // namespace
