#pragma once
// The real Kelbrook on a desktop with its console open, and the steps its
// windows' tests share: a box seen on top and answered, a window awaited on
// top, a window's picture once it holds still, text offered on the X
// selections (as another program offers it) for a paste by the middle
// button or a context menu.

#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "platform/registry/tregistry.h"
#include "tests/support/kelbrook_on_desktop.h"

namespace testing_support {

// A generic device, router1 (127.0.0.1, domain OFFICE), with its system
// row: alone, it is the first entry of the monitored systems' view, at
// (kFirstMonitoredX, kFirstMonitoredY) in the console's client area.
inline constexpr const char* kRouter1 =
    "INSERT INTO GenericDevice (DeviceHostName, DeviceDomain, DeviceAddress, DeviceCategory, "
    "DeviceImage) VALUES ('router1', 'OFFICE', '127.0.0.1', 'Router', 2); "
    "INSERT INTO SystemInfo (ServerDomainName, ServerName, SysDomain, SysType, SysOS) "
    "VALUES ('OFFICErouter1', 'router1', 'OFFICE', 'Router', 'Generic Device');";
inline constexpr int kFirstMonitoredX = 250, kFirstMonitoredY = 110;

class ConsoleOnDesktop : public KelbrookOnDesktop {
 protected:
  // Qt's context menu of a one-line field.
  static inline const std::vector<std::string> kFieldMenu = {
      "Undo", "Redo", "-", "Cut", "Copy", "Paste", "Delete", "-", "Select All"};

  // Starts the program and opens its console.
  void startWithConsole() {
    ASSERT_TRUE(startKelbrook());
    console = openConsole();
    ASSERT_NE(console, 0u) << output();
  }

  // The preferences' account (by default as the setup leaves it: "admin",
  // "pw"), and no question about the repository when an items manager
  // closes.
  void writePreferencesAccount(const std::string& user = "admin",
                               const std::string& password = "pw") {
    reg::TRegistry registry;
    registry.SetRootKey(reg::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(registry.OpenKey(kPreferencesKey, true));
    ASSERT_TRUE(registry.WriteString("Edit1.Text", user));
    ASSERT_TRUE(registry.WriteString("Edit2.Text", password));
    ASSERT_TRUE(registry.WriteString("CheckBox3.Checked", "False"));
  }

  // The window of the title pattern once it is on top; 0 (and a failure)
  // when it does not come.
  X11Desktop::Window onTop(const std::string& title) {
    const X11Desktop::Window w = desktop.waitWindow(title);
    EXPECT_NE(w, 0u) << "no window " << title << "\n" << output();
    if (w && !desktop.waitOnTop(w)) {
      ADD_FAILURE() << title << " is not on top";
      return 0;
    }
    return w;
  }

  // The picture of w's client area once it holds still (two shots alike a
  // tenth of a second apart; the last one after five seconds).
  QImage look(X11Desktop::Window w) {
    QImage last;
    for (int i = 0; i < 50; ++i) {
      const QImage shot = shotOf(w);
      if (!shot.isNull() && shot == last) return shot;
      last = shot;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return last;
  }

  // w's picture once it differs from before and has then held still for
  // a second: a program that reads what it shows on its main thread paints
  // nothing meanwhile, so two alike shots are not yet the end. A null
  // picture when nothing changed within the limit.
  QImage changedFrom(X11Desktop::Window w, const QImage& before,
                     std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      const QImage shot = shotOf(w);
      if (!shot.isNull() && shot != before) return stillFor(w, shot, std::chrono::seconds(1));
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return {};
  }

  // Browses the console's network view into the entry at (x, y) of its
  // client area by a double click, and waits until the view shows what
  // the entry holds. The entry is selected first by a click of its own,
  // so that only the browse changes the picture waited on; the wait for
  // that picture (a second still at least) keeps the click from making
  // one double click with the next.
  ::testing::AssertionResult browseInto(int x, int y) {
    const QImage unselected = look(console);
    if (auto c = desktop.click(console, x, y); !c) return c;
    QImage selected = changedFrom(console, unselected, std::chrono::seconds(5));
    if (selected.isNull()) selected = unselected;  // it was selected already
    if (auto d = desktop.doubleClick(console, x, y); !d) return d;
    if (changedFrom(console, selected).isNull())
      return ::testing::AssertionFailure() << "the view at (" << x << ", " << y
                                           << ") did not change on a double click";
    return ::testing::AssertionSuccess();
  }

  // The box of the title seen on top (its picture taken), answered with
  // keys, and gone.
  ::testing::AssertionResult answerBox(const std::string& title, const std::string& keys,
                                       const std::string& picture = "") {
    const X11Desktop::Window box = desktop.waitWindow(title, std::chrono::seconds(10));
    if (!box) return ::testing::AssertionFailure() << "no box " << title;
    if (auto top = desktop.waitOnTop(box); !top) return top;
    if (!picture.empty()) desktop.picture(picture);
    if (auto pressed = desktop.key(keys); !pressed) return pressed;
    if (!desktop.waitNoWindow(title, std::chrono::seconds(10)))
      return ::testing::AssertionFailure() << "the box " << title << " stayed";
    return ::testing::AssertionSuccess();
  }

  // Text put on the PRIMARY or CLIPBOARD selection by another program
  // (xclip, which serves it until the X server goes).
  ::testing::AssertionResult offer(const std::string& selection, const std::string& text) {
    const std::string file = folder_.str() + "/offer-" + selection;
    std::ofstream(file) << text;
    const ProgramRun run = desktop.tool(
        {"/bin/sh", "-c",
         "/usr/bin/xclip -selection " + selection + " -i " + file + " >/dev/null 2>&1"});
    if (run.status != 0) return ::testing::AssertionFailure() << "xclip: " << run.output;
    // xclip takes the selection from its background process, after the
    // command above has returned: the offer stands once it can be read.
    ProgramRun back;
    for (int i = 0; i < 300; ++i) {
      back = desktop.tool({"/usr/bin/xclip", "-o", "-selection", selection});
      if (back.output == text) return ::testing::AssertionSuccess();
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return ::testing::AssertionFailure() << "the " << selection << " holds " << back.output;
  }

  // Pastes text into the field at (x, y) of w: by the middle button from
  // PRIMARY, or by the field's context menu from CLIPBOARD.
  ::testing::AssertionResult pasteByMiddleButton(X11Desktop::Window w, int x, int y,
                                                 const std::string& text) {
    if (auto offered = offer("primary", text); !offered) return offered;
    return desktop.click(w, x, y, 2);
  }
  ::testing::AssertionResult pasteByContextMenu(X11Desktop::Window w, int x, int y,
                                                const std::string& text) {
    if (auto offered = offer("clipboard", text); !offered) return offered;
    if (auto clicked = desktop.rightClick(w, x, y); !clicked) return clicked;
    const X11Desktop::Window menu = desktop.waitPopupMenu();
    if (!menu) return ::testing::AssertionFailure() << "no context menu";
    return desktop.clickMenuItem(menu, kFieldMenu, "Paste");
  }

  // The program started once to make its database and ended, then the
  // statements run on that database: the rows a test starts from.
  void makeDatabase(const std::string& statements) {
    ASSERT_TRUE(startKelbrook());
    ASSERT_EQ(terminate(), 0) << output();
    sql(statements);
  }

  // The console's monitored systems' view, chosen from its menu, once it
  // is shown.
  ::testing::AssertionResult showMonitoredSystems() {
    const QImage before = look(console);
    if (auto chosen = chooseFromConsoleMenu(console, {"View", "Network View", "Monitored Systems"});
        !chosen)
      return chosen;
    if (changedFrom(console, before).isNull())
      return ::testing::AssertionFailure() << "the console did not change to its monitored systems";
    return ::testing::AssertionSuccess();
  }

  X11Desktop::Window console = 0;

 private:
  // w's picture now; null when it could not be taken.
  QImage shotOf(X11Desktop::Window w) {
    const std::string file = folder_.str() + "/shot.png";
    QImage shot;
    if (desktop.windowShot(w, file)) shot.load(QString::fromStdString(file));
    return shot;
  }
  // w's picture once it has stayed as it is for the span (last the
  // picture it had); the newest after ten seconds of changes.
  QImage stillFor(X11Desktop::Window w, QImage last, std::chrono::milliseconds span) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto since = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      const QImage shot = shotOf(w);
      if (shot != last) {
        last = shot;
        since = std::chrono::steady_clock::now();
      } else if (std::chrono::steady_clock::now() - since >= span) {
        break;
      }
    }
    return last;
  }

  TempDir folder_;
};

}  // namespace testing_support
