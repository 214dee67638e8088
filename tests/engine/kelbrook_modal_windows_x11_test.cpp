// Every window the console opens over itself takes the keyboard as it
// appears: its first key reaches it, not the console that waits for it,
// with no Alt+Tab first; closed, it hands the keyboard back to the console.
// The windows are opened as a user opens them: the setup wizard of a first
// start as the console first shows from the tray, the others from the
// console's menus. The key that closes each (Alt+F4) goes through the
// window manager to the active window.

#include <gtest/gtest.h>

#include <chrono>

#include <string>
#include <vector>

#include "platform/registry/tregistry.h"
#include "tests/engine/console_windows_on_desktop.h"

namespace {

using testing_support::X11Desktop;

struct OpenedWindow {
  const char* name;
  std::vector<std::string> menu;  // empty: the one the console opens as it first shows
  const char* title;
};

const OpenedWindow kWindows[] = {
    {"the setup wizard of a first start", {}, "^Setup Wizard$"},
    {"the setup wizard", {"Wizards", "Setup..."}, "^Setup Wizard$"},
    {"the generic device wizard", {"Wizards", "Generic Device..."}, "^New Gerneric Device$"},
    {"the system discovery wizard",
     {"Wizards", "System Discovery..."},
     "^System Discovery Wizard$"},
    {"the default notifications", {"Tools", "Default Notifications..."}, "Notifi"},
    {"the trap monitor", {"Tools", "SNMP Monitor..."}, "^SNMP Trap Monitor$"},
    {"the preferences", {"Tools", "Options..."}, "^Preferences$"},
    {"the search", {"View", "Find..."}, "^Find System$"},
    {"the About box", {"Help", "About..."}, "^About Vantorel$"},
};

class ConsoleWindows : public testing_support::ConsoleOnDesktop {};

TEST_F(ConsoleWindows, EachTakesTheKeyboardAsItAppears) {
  {
    // A first start: no layout saved, so "Run Setup" is ticked.
    reg::TRegistry registry;
    registry.SetRootKey(reg::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(registry.DeleteKey(kConsoleSettingsKey));
  }
  startWithConsole();
  for (const OpenedWindow& opened : kWindows) {
    SCOPED_TRACE(opened.name);
    if (!opened.menu.empty()) {
      ASSERT_TRUE(chooseFromConsoleMenu(console, opened.menu));
    }
    const X11Desktop::Window w = onTop(opened.title);
    ASSERT_NE(w, 0u);
    EXPECT_TRUE(desktop.waitActive(w));
    // Alt+F4 is the window manager's key. Now and then (1 in 8 on two
    // busy cores) openbox lets one through as plain keys to the window,
    // which then gets no close request: the window's part is shown by
    // the close a second Alt+F4 brings.
    ASSERT_TRUE(desktop.key("alt+F4"));
    if (!desktop.waitNoWindow(opened.title, std::chrono::seconds(5))) {
      ASSERT_TRUE(desktop.key("alt+F4"));
    }
    ASSERT_TRUE(desktop.waitNoWindow(opened.title))
        << "Alt+F4 did not reach it; active: \"" << desktop.title(desktop.activeWindow())
        << "\", keyboard: \"" << desktop.title(desktop.focusedWindow()) << "\"\n"
        << output();
    EXPECT_TRUE(desktop.waitActive(console));
  }
}

}  // namespace
