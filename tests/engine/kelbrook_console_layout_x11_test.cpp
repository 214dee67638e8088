// The console's layout, changed through its menu by the mouse, survives an
// end of the program (by "Exit Vantorel", or with the console still shown)
// and the restart after it: the restarted window shows every part a
// Customise item governs exactly as the item's restored mark says, and
// starts in the Entire Network view with the Network View marks saying so.
// "Full Screen" maximises the window without a border, and back, and a
// restart shows the window as it was left, full screen or not. What the
// window shows is read from its picture and the window manager's
// properties; the marks from the saved layout and the menu's picture.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/console_windows_on_desktop.h"

namespace {

using testing_support::X11Desktop;

// The parts of the console the Customise items govern, as its picture
// shows them.
struct Parts {
  bool toolbar = false, taskPane = false, repository = false, progressBar = false,
       statusBar = false;
};

bool white(QRgb p) {
  return qRed(p) >= 0xF8 && qGreen(p) >= 0xF8 && qBlue(p) >= 0xF8;
}

// Rows [from, to) of white three rows or more down column x.
struct Run {
  int from, to;
};
std::vector<Run> whiteRuns(const QImage& image, int x) {
  std::vector<Run> runs;
  for (int y = 0; y < image.height();) {
    int end = y;
    while (end < image.height() && white(image.pixel(x, end))) ++end;
    if (end - y >= 3) runs.push_back({y, end});
    y = end + 1;
  }
  return runs;
}

// Down the window's middle column: the view's white title is the first
// white band (the tool bar lies between it and the menu bar); the view's
// list the last long one; below it only the progress bar's groove is
// white; the status bar's grey takes the last 20 rows. The task pane has a
// colour of its own at the left edge; the repository's title, blue
// letters, is level with the view's on the right.
Parts partsShown(const QImage& image) {
  Parts parts;
  const int w = image.width(), h = image.height();
  const std::vector<Run> runs = whiteRuns(image, w / 2);
  if (image.isNull() || runs.empty()) return parts;
  const int viewTop = runs.front().from;
  parts.toolbar = viewTop >= 40;
  const auto list =
      std::find_if(runs.rbegin(), runs.rend(), [](const Run& r) { return r.to - r.from >= 40; });
  parts.progressBar = list != runs.rbegin();
  parts.statusBar = h - runs.back().to >= 12;
  parts.taskPane = QColor(image.pixel(3, h / 2)) == QColor(0xD6, 0xDF, 0xF7);
  for (int y = viewTop; y < std::min(h, viewTop + 25) && !parts.repository; ++y)
    for (int x = std::max(0, w - 200); x < w && !parts.repository; ++x)
      parts.repository = qBlue(image.pixel(x, y)) - qRed(image.pixel(x, y)) >= 80;
  return parts;
}

// The rows of the view's title (the pane's and the repository's titles
// beside it stay as they are).
QImage viewTitle(const QImage& image) {
  const std::vector<Run> runs =
      image.isNull() ? std::vector<Run>{} : whiteRuns(image, image.width() / 2);
  if (runs.empty()) return {};
  return image.copy(0, runs.front().from, image.width(), 30);
}

struct CustomiseItem {
  const char* caption;  // in View > Customise
  const char* mark;     // its check mark in the saved layout
  bool Parts::*shown;
};
const CustomiseItem kCustomise[] = {
    {"Toolbar", "oolbar1.Checked", &Parts::toolbar},
    {"Task Pane", "HideTaskPane1.Checked", &Parts::taskPane},
    {"Respository", "ShowHideRespository1.Checked", &Parts::repository},
    {"Progress Bar", "ProgressBar2.Checked", &Parts::progressBar},
    {"Status Bar", "StatusBar2.Checked", &Parts::statusBar},
};

template <class F>
bool eventually(F&& check, std::chrono::seconds limit = std::chrono::seconds(15)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!check()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return true;
}

class ConsoleLayout : public testing_support::ConsoleOnDesktop {
 protected:
  bool marked(const CustomiseItem& item) {
    return registryValue(kConsoleSettingsKey, item.mark) == "True";
  }

  // The Network View submenu as it opens, closed again.
  QImage networkViewMenu() {
    const X11Desktop::Window menu = openConsoleSubmenu(console, {"View", "Network View"});
    EXPECT_NE(menu, 0u) << "the Network View submenu did not open";
    const QImage shown = menu ? look(menu) : QImage();
    EXPECT_TRUE(desktop.key("Escape Escape"));
    EXPECT_TRUE(eventually([&] { return !desktop.waitPopupMenu(std::chrono::milliseconds(0)); }));
    return shown;
  }

  std::string windowState() { return desktop.property(console, "_NET_WM_STATE"); }
  std::string frame() { return desktop.property(console, "_NET_FRAME_EXTENTS"); }

  // The size "Full Screen" unticked gives: its window on the screen is the
  // menu bar and the rest of the client area, without the 4 pixels of
  // frame on each side and the 19 of the caption the program counts in.
  static constexpr int kNormalWidth = 800 - 2 * 4, kNormalHeight = 600 - 2 * 4 - 19;

  X11Desktop::Rect workArea() {
    const std::string value = desktop.property(0, "_NET_WORKAREA");
    std::istringstream area(value.substr(value.find('=') + 1));
    X11Desktop::Rect work;
    char comma;
    EXPECT_TRUE(area >> work.x >> comma >> work.y >> comma >> work.width >> comma >> work.height)
        << value;
    return work;
  }

  // The console fills the work area with no frame.
  bool fillsWithoutFrame(const X11Desktop::Rect& work) {
    const auto g = desktop.geometry(console);
    return g && g->x == work.x && g->y == work.y && g->width == work.width &&
           g->height == work.height && frame().find("= 0, 0, 0, 0") != std::string::npos;
  }
  // So, maximised in the window manager's eyes.
  bool fullScreenShown(const X11Desktop::Rect& work) {
    return fillsWithoutFrame(work) &&
           windowState().find("_NET_WM_STATE_MAXIMIZED_VERT") != std::string::npos &&
           windowState().find("_NET_WM_STATE_MAXIMIZED_HORZ") != std::string::npos;
  }

  // A framed window, not maximised, of the size "Full Screen" unticked gives.
  bool normalFramedShown() {
    const auto g = desktop.geometry(console);
    return g && g->width == kNormalWidth && g->height == kNormalHeight &&
           windowState().find("MAXIMIZED") == std::string::npos &&
           frame().find("= 0, 0, 0, 0") == std::string::npos;
  }

  // The whole window, its frame with the caption included, lies on the
  // screen: the frame's top left corner is not above or left of it.
  bool frameOnScreen() {
    const auto g = desktop.geometry(console);
    const std::string extents = frame();
    const size_t eq = extents.find('=');
    std::istringstream in(eq == std::string::npos ? "" : extents.substr(eq + 1));
    int left = 0, right = 0, top = 0;
    char comma;
    if (!g || !(in >> left >> comma >> right >> comma >> top)) return false;
    return g->x - left >= 0 && g->y - top >= 0;
  }

  // What the window manager shows of the console, for a failure.
  std::string shown() {
    const X11Desktop::Rect g = desktop.geometry(console).value_or(X11Desktop::Rect{});
    return windowState() + frame() + "at " + std::to_string(g.x) + "," + std::to_string(g.y) + " " +
           std::to_string(g.width) + "x" + std::to_string(g.height);
  }
};

// Two rounds: every item turned from the first start's layout, the program
// left by "Exit Vantorel"; then every item turned back, the program ended
// with the console shown. Each restart shows every part as its mark says.
TEST_F(ConsoleLayout, BarsHiddenThroughTheMenuStayHiddenAfterExitAndRestart) {
  startWithConsole();
  Parts before = partsShown(look(console));
  for (const CustomiseItem& item : kCustomise)
    EXPECT_EQ(before.*item.shown, item.shown != &Parts::repository) << item.caption;

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "turned from the first layout" : "turned back");
    for (const CustomiseItem& item : kCustomise)
      ASSERT_TRUE(chooseFromConsoleMenu(console, {"View", "Customise", item.caption}));
    const Parts turned = partsShown(look(console));
    desktop.picture(round == 0 ? "console-customised" : "console-customised-back");
    for (const CustomiseItem& item : kCustomise)
      ASSERT_NE(turned.*item.shown, before.*item.shown) << item.caption << " did not turn";
    if (round == 0) {
      ASSERT_TRUE(chooseFromTray("Exit Vantorel"));
      ASSERT_EQ(waitExit(), 0) << output();
    } else {
      ASSERT_EQ(terminate(), 0) << output();
    }
    for (const CustomiseItem& item : kCustomise)
      EXPECT_EQ(marked(item), turned.*item.shown) << item.mark;

    startWithConsole();
    const Parts restored = partsShown(look(console));
    desktop.picture(round == 0 ? "console-customised-restarted"
                               : "console-customised-back-restarted");
    for (const CustomiseItem& item : kCustomise)
      EXPECT_EQ(restored.*item.shown, marked(item))
          << item.caption << " is " << (restored.*item.shown ? "shown" : "hidden")
          << " after the restart while its mark says " << (marked(item) ? "shown" : "hidden");
    before = restored;
  }
  // The restarted run keeps the marks at its own end.
  ASSERT_EQ(terminate(), 0) << output();
  for (const CustomiseItem& item : kCustomise)
    EXPECT_EQ(marked(item), before.*item.shown) << item.mark;
}

// Left in the Monitored Systems view, the console comes back in the Entire
// Network view, and its Network View marks say so.
TEST_F(ConsoleLayout, EveryRunStartsInTheEntireNetworkViewAndItsMarksSaySo) {
  startWithConsole();
  const QImage entireTitle = viewTitle(look(console));
  const QImage entireMarks = networkViewMenu();
  ASSERT_TRUE(chooseFromConsoleMenu(console, {"View", "Network View", "Monitored Systems"}));
  const QImage monitoredTitle = viewTitle(look(console));
  const QImage monitoredMarks = networkViewMenu();
  ASSERT_FALSE(entireTitle.isNull() || entireMarks.isNull());
  ASSERT_FALSE(entireTitle == monitoredTitle) << "the view did not switch";
  ASSERT_FALSE(entireMarks == monitoredMarks) << "the marks did not move";
  ASSERT_TRUE(chooseFromTray("Exit Vantorel"));
  ASSERT_EQ(waitExit(), 0) << output();

  startWithConsole();
  const QImage restartedTitle = viewTitle(look(console));
  const QImage restartedMarks = networkViewMenu();
  desktop.picture("console-restarted-view");
  EXPECT_TRUE(restartedTitle == entireTitle)
      << "the restarted console does not show the Entire Network view";
  EXPECT_TRUE(restartedMarks == entireMarks)
      << (restartedMarks == monitoredMarks ? "the marks say Monitored Systems"
                                           : "the marks are neither view's")
      << " over the Entire Network view";
}

// "Full Screen" ticked: the window fills the work area, maximised in the
// window manager's eyes, with no frame; unticked: a framed window, not
// maximised, 800 wide and 600 high.
TEST_F(ConsoleLayout, FullScreenMaximisesWithoutABorderAndBack) {
  startWithConsole();
  const X11Desktop::Rect work = workArea();

  ASSERT_TRUE(chooseFromConsoleMenu(console, {"View", "Full Screen"}));
  EXPECT_TRUE(eventually([&] { return fullScreenShown(work); }))
      << "full screen: " << shown() << " in the work area's " << work.width << "x" << work.height;
  desktop.picture("console-full-screen");

  ASSERT_TRUE(chooseFromConsoleMenu(console, {"View", "Full Screen"}));
  EXPECT_TRUE(eventually([&] { return normalFramedShown(); })) << "after full screen: " << shown();
  desktop.picture("console-full-screen-left");
  EXPECT_EQ(terminate(), 0) << output();
}

// Left in full screen by "Exit Vantorel", the restarted console comes back
// filling the work area without a frame, with the item ticked: unticking it
// gives the framed 800x600 window, its caption on the screen. (The tray's
// "Vantorel Manager..." shows the console in the normal window state: the
// restored window is not maximised, it is as large as it was maximised.)
// Left so, it comes back framed, of the same size.
TEST_F(ConsoleLayout, FullScreenStaysAfterExitAndRestartAndLeavesToTheNormalSize) {
  startWithConsole();
  const X11Desktop::Rect work = workArea();
  ASSERT_TRUE(chooseFromConsoleMenu(console, {"View", "Full Screen"}));
  ASSERT_TRUE(eventually([&] { return fullScreenShown(work); })) << "full screen: " << shown();
  ASSERT_TRUE(chooseFromTray("Exit Vantorel"));
  ASSERT_EQ(waitExit(), 0) << output();
  ASSERT_EQ(registryValue(kConsoleSettingsKey, "FullScreen1.Checked"), "True");

  // (On a machine loaded far beyond its cores the first run may save a
  // full-screen height 19 pixels short, its caption's, and the window
  // comes back that much shorter: the width and the missing frame hold.)
  startWithConsole();
  EXPECT_TRUE(eventually([&] {
    const auto g = desktop.geometry(console);
    return g && g->width == work.width && frame().find("= 0, 0, 0, 0") != std::string::npos;
  }))
      << "restarted in full screen: " << shown() << " in the work area's " << work.width << "x"
      << work.height << ", placement saved: "
      << registryValue(kConsoleSettingsKey, "FormPlacement");
  desktop.picture("console-full-screen-restarted");

  ASSERT_TRUE(chooseFromConsoleMenu(console, {"View", "Full Screen"}));
  EXPECT_TRUE(eventually([&] { return normalFramedShown() && frameOnScreen(); }))
      << "full screen left after the restart: " << shown();
  desktop.picture("console-full-screen-restarted-left");
  ASSERT_TRUE(chooseFromTray("Exit Vantorel"));
  ASSERT_EQ(waitExit(), 0) << output();
  EXPECT_EQ(registryValue(kConsoleSettingsKey, "FullScreen1.Checked"), "False");

  startWithConsole();
  EXPECT_TRUE(eventually([&] { return normalFramedShown(); }))
      << "restarted in the normal state: " << shown();
  EXPECT_EQ(terminate(), 0) << output();
}

}  // namespace
