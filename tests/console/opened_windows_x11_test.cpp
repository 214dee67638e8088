// The windows the console opens, as the window manager of a real display
// handles them: each stays above the console, also when the (disabled)
// console is clicked; the add-item dialogs ask for no caption button; the
// Details tab's gauges start empty.

#include <gmock/gmock.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <atomic>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "console/add_item_dialogs.h"
#include "console/disk_item_dialog.h"
#include "console/notification_manager_form.h"
#include "console/system_alerts_form.h"
#include "grid/smart_grid.h"
#include "kits/instrument_bar.h"
#include "platform/vcl/main_thread.h"
#include "tests/console/console_x11_fixture.h"
#include "tests/console/items_manager_fixture.h"

namespace console_testing {
namespace {

using console::Form1;

class OpenedWindowsOnX : public OnX11<ItemsManagerProgram> {
 protected:
  // What one window, opened by a posted call (a modal one runs its own
  // loop), shows the window manager; closed with Escape once looked at.
  struct Seen {
    bool came = false;
    bool viewable = false;
    bool aboveConsole = false;
    std::string transientFor;    // xprop's WM_TRANSIENT_FOR line
    std::string allowedActions;  // the window manager's
    std::vector<unsigned long> motifHints;  // flags, functions, decorations...
  };
  Seen look(const std::string& title, const std::function<void()>& open, bool clickConsole) {
    // The console, when the window is to be checked against it.
    const vcl::TPoint console =
        clickConsole ? At(*Form1, 30, Form1->ClientHeight() - 30) : vcl::TPoint{};
    const auto consoleWindow =
        clickConsole ? static_cast<testing_support::X11Desktop::Window>(Form1->View()->winId()) : 0;
    Seen seen;
    vcl::PostToMainLoop(open);
    Input([&](X11Input& x) {
      const auto window = TheDesktop().waitWindow(testing_support::X11Desktop::exactly(title),
                                                  std::chrono::seconds(10));
      seen.came = window != 0;
      if (!seen.came) return;
      if (clickConsole) x.Click(console);
      x.Pause(300);
      seen.viewable = TheDesktop().mapped(window);
      seen.aboveConsole = TheDesktop().above(window, consoleWindow);
      const std::string id = std::to_string(window);
      seen.transientFor = TheDesktop().tool({"xprop", "-id", id, "WM_TRANSIENT_FOR"}).output;
      seen.allowedActions =
          TheDesktop().tool({"xprop", "-id", id, "_NET_WM_ALLOWED_ACTIONS"}).output;
      const std::string hints = TheDesktop().tool({"xprop", "-id", id, "_MOTIF_WM_HINTS"}).output;
      for (size_t at = hints.find("0x"); at != std::string::npos; at = hints.find("0x", at + 2))
        seen.motifHints.push_back(std::stoul(hints.substr(at), nullptr, 16));
      x.WaitForWindow(title);
      x.Key("Escape");
    });
    return seen;
  }
  void showConsole() {
    Form1->SetBounds(0, 0, 1000, 700);
    Form1->Show();
    ASSERT_TRUE(Shown(*Form1));
  }
};

// "Default Notifications" disables the console without being modal, "Alert
// Details for System" is modal: a click on the console leaves either above
// it, mapped: each is the console's dialog (transient for its window).
TEST_F(OpenedWindowsOnX, AClickOnTheDisabledConsoleLeavesItsWindowAbove) {
  ASSERT_NO_FATAL_FAILURE(showConsole());
  select(console::kEntireNetwork, "\\\\SRV1");
  const struct {
    const char* title;
    std::function<void()> open;
  } windows[] = {
      {"Default Notifications", [] { Form1->DefaultNotifications1->Click(); }},
      {"Alert Details for System", [] { console::Seams.Dialogs.SystemAlerts("DOM\\\\SRV1"); }},
  };
  for (const auto& w : windows) {
    SCOPED_TRACE(w.title);
    const Seen seen = look(w.title, w.open, true);
    ASSERT_TRUE(seen.came);
    EXPECT_TRUE(seen.viewable);
    EXPECT_TRUE(seen.aboveConsole);
    std::ostringstream console;
    console << "window id # 0x" << std::hex << Form1->View()->winId();
    EXPECT_THAT(seen.transientFor, ::testing::HasSubstr(console.str()));
    PumpUntil([] { return Form1->Enabled(); });
    if (console::Form10) console::Form10->Close();
    ASSERT_TRUE(PumpUntil([] { return console::Form10 == nullptr && Form1->Enabled(); }));
  }
}

// Each add-item dialog of the items manager, opened as its tab opens it,
// has no caption button: it asks the window manager for neither minimise,
// maximise nor close (its Motif hints), and the window manager offers no
// maximise. (Openbox keeps its minimise and close buttons on every window,
// whatever the hints ask.)
TEST_F(OpenedWindowsOnX, TheAddItemDialogsHaveNoMinimiseOrMaximise) {
  console::TForm2& f = openSystem();
  ASSERT_TRUE(Shown(f));
  f.SmartGrid9->SetCells(1, 1, "C$");
  f.SmartGrid9->SetCells(2, 1, "40");
  f.SmartGrid9->SetRow(1);
  const struct {
    const char* title;
    std::function<void()> open;
  } dialogs[] = {
      {"Service Status", [] { new console::TForm3(vcl::Application); }},
      {"Performance Monitor Status", [] { new console::TForm4(vcl::Application); }},
      {"Monitored Process Status", [] { new console::TForm5(vcl::Application); }},
      {"Monitored Eventlog Status", [] { new console::TForm6(vcl::Application); }},
      {" Disk Space Status", [] { new console::TForm7(vcl::Application); }},
  };
  for (const auto& d : dialogs) {
    SCOPED_TRACE(d.title);
    const Seen seen = look(d.title, d.open, false);
    ASSERT_TRUE(seen.came);
    constexpr unsigned long kFunctionsGiven = 0x1, kMinimise = 0x8, kMaximise = 0x10,
                            kClose = 0x20;
    ASSERT_GE(seen.motifHints.size(), 2u);
    EXPECT_TRUE(seen.motifHints[0] & kFunctionsGiven);
    EXPECT_EQ(seen.motifHints[1] & (kMinimise | kMaximise | kClose), 0u);
    EXPECT_THAT(seen.allowedActions, ::testing::HasSubstr("_NET_WM_ACTION_MOVE"));
    EXPECT_THAT(seen.allowedActions, ::testing::Not(::testing::HasSubstr("MAXIMIZE")));
  }
}

// Before the first sample (this system has no performance data) the CPU
// and memory bars show no lit segment.
TEST_F(OpenedWindowsOnX, TheGaugesStartEmpty) {
  console::TForm2& f = openSystem();
  ASSERT_TRUE(Shown(f));
  PumpUntil([] { return false; }, 500);
  for (kits::TIvBar* bar : {f.IvBar1, f.IvBar2}) {
    SCOPED_TRACE(bar->Name());
    const vcl::TPoint at = bar->ClientToScreen({0, 0});
    const QImage shot = QGuiApplication::primaryScreen()
                            ->grabWindow(0, at.X, at.Y, bar->Width(), bar->Height())
                            .toImage();
    ASSERT_FALSE(shot.isNull());
    int lit = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) {
        const QColor c = shot.pixelColor(x, y);
        if (c.green() > 200 && c.red() < 80 && c.blue() < 80) ++lit;
      }
    EXPECT_EQ(lit, 0);
  }
}

}  // namespace
}  // namespace console_testing
