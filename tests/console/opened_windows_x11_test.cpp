// The windows the console opens, as the window manager of a real display
// handles them: each stays above the console, also when the (disabled)
// console is clicked; the add-item dialogs ask for no caption button; the
// Details tab's gauges start empty and light up with the first sample.
// Every window is opened by the mouse, as a user opens it.

#include <gmock/gmock.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "console/main_window.h"
#include "grid/smart_grid.h"
#include "kits/instrument_bar.h"
#include "platform/db/table.h"
#include "platform/vcl/tree_view.h"
#include "tests/console/console_on_x11.h"

namespace console_testing {
namespace {

using console::Form1;
using Json = testing_support::WinHostModel::Json;

class OpenedWindowsOnX : public ItemsManagerOnX11<ItemsManagerProgram> {
 protected:
  // What one window, opened by the input's steps open, shows the window
  // manager; closed with Escape once looked at. With a point of the
  // console given, the console is clicked there first (beside the window).
  struct Seen {
    bool came = false;
    bool viewable = false;
    bool aboveConsole = false;
    bool closedByEscape = false;
    std::string transientFor;               // xprop's WM_TRANSIENT_FOR line
    std::string allowedActions;             // the window manager's
    std::vector<unsigned long> motifHints;  // flags, functions, decorations...
  };
  Seen look(const std::string& title, const std::function<void(X11Input&)>& open,
            ScreenPoint console = {}) {
    Seen seen;
    Input([&](X11Input& x) {
      open(x);
      if (x.Failed()) return;
      const auto window = TheDesktop().waitWindow(testing_support::X11Desktop::exactly(title),
                                                  std::chrono::seconds(10));
      seen.came = window != 0;
      if (!seen.came) return;
      if (console.window) x.ClickUncovered(console);
      x.Pause(300);
      seen.viewable = TheDesktop().mapped(window);
      if (console.window) seen.aboveConsole = TheDesktop().above(window, console.window);
      const std::string id = std::to_string(window);
      seen.transientFor = TheDesktop().tool({"xprop", "-id", id, "WM_TRANSIENT_FOR"}).output;
      seen.allowedActions =
          TheDesktop().tool({"xprop", "-id", id, "_NET_WM_ALLOWED_ACTIONS"}).output;
      const std::string hints = TheDesktop().tool({"xprop", "-id", id, "_MOTIF_WM_HINTS"}).output;
      for (size_t at = hints.find("0x"); at != std::string::npos; at = hints.find("0x", at + 2))
        seen.motifHints.push_back(std::stoul(hints.substr(at), nullptr, 16));
      x.WaitForWindow(title);
      x.Key("Escape");
      seen.closedByEscape =
          !x.Failed() && TheDesktop().waitNoWindow(testing_support::X11Desktop::exactly(title),
                                                   std::chrono::seconds(10));
    });
    return seen;
  }
  // The middle of a data row of a grid, for a click.
  static ScreenPoint rowOf(grid::TSmartGrid& g, int row) {
    const vcl::TRect r = g.CellRect(1, row);
    return At(g, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  }
};

// "Default Notifications" disables the console without being modal, "Alert
// Details for System" (a double click on a system with an open alert in
// the monitored systems' view) is modal: a click on the console leaves
// either above it, mapped: each is the console's dialog (transient for its
// window).
TEST_F(OpenedWindowsOnX, AClickOnTheDisabledConsoleLeavesItsWindowAbove) {
  // SRV1 monitored, with an open alert.
  db::TTable& info = *engine::Form20->SystemInfo;
  info.Append();
  for (const auto& [field, value] : {std::pair{"ServerDomainName", "DOM\\\\SRV1"},
                                     {"ServerName", "\\\\SRV1"},
                                     {"SysDomain", "DOM"},
                                     {"SysType", "Server"},
                                     {"SysOS", "Windows 2000"}})
    info.FieldByName(field).SetAsString(value);
  info.Post();
  addItem(
      {"DOM\\\\SRV1", "\\\\SRV1", "DOM", "Service", "DNS Server", "DNS", "Not Started", "-", "-"});
  addAlert("SRV1", "DNS Server is not running", "False", "1");
  ASSERT_NO_FATAL_FAILURE(ShowConsole());
  const ScreenPoint console = At(*Form1, 30, Form1->ClientHeight() - 30);

  const struct {
    const char* title;
    std::function<void(X11Input&)> open;
  } windows[] = {
      {"Default Notifications",
       [](X11Input& x) {
         x.ChooseFromMenuBar(*Form1->MainMenu1, {"Tools", "Default Notifications..."});
       }},
      {"Alert Details for System",
       [](X11Input& x) {
         x.ChooseFromMenuBar(*Form1->MainMenu1, {"View", "Network View", "Monitored Systems"});
         x.Pause(300);
         x.DoubleClick(x.OnMain([] { return EntryAt(*Form1->MonitoredServerView, "\\\\SRV1"); }));
       }},
  };
  for (const auto& w : windows) {
    SCOPED_TRACE(w.title);
    const Seen seen = look(w.title, w.open, console);
    ASSERT_TRUE(seen.came);
    EXPECT_TRUE(seen.viewable);
    EXPECT_TRUE(seen.aboveConsole);
    std::ostringstream consoleId;
    consoleId << "window id # 0x" << std::hex << console.window;
    EXPECT_THAT(seen.transientFor, ::testing::HasSubstr(consoleId.str()));
    ASSERT_TRUE(seen.closedByEscape);
    ASSERT_TRUE(PumpUntil([] { return console::Form10 == nullptr && Form1->Enabled(); }));
  }
}

// Each add-item dialog of the items manager, opened as a user opens it (a
// row of its tab clicked, then the tab's Add), has no caption button: it
// asks the window manager for neither minimise, maximise nor close (its
// Motif hints), and the window manager offers no maximise. (Openbox keeps
// its minimise and close buttons on every window, whatever the hints ask.)
TEST_F(OpenedWindowsOnX, TheAddItemDialogsHaveNoMinimiseOrMaximise) {
  Json& srv = model.host("SRV1");
  srv["services"] = Json::array(
      {Json{{"name", "W3SVC"}, {"display", "Web"}, {"state", 4}, {"start", 2}, {"type", 16}}});
  srv["performance"] = {
      {"objects",
       {{{"name", "Memory"}, {"counters", {{{"name", "Available Bytes"}, {"value", 5}}}}}}},
      {"processes", {{"w3wp", 1}}}};
  srv["eventlogs"] = {{"System", Json::array({Json{{"time", 1700000000},
                                                   {"type", 1},
                                                   {"source", "Disk"},
                                                   {"event_id", 11},
                                                   {"strings", Json::array()}}})}};
  srv["disks"] = {{"C", {{"total", 100}, {"free", 40}}}};
  model.write();
  console::TForm2* opened = OpenSrv1();
  ASSERT_NE(opened, nullptr);
  console::TForm2& f = *opened;

  // A tab clicked, then its row, once the tab has filled it, and Add.
  auto rowAndAdd = [&f](console::ItemTabIndex tab, grid::TSmartGrid* g, vcl::TButton* add) {
    return [&f, tab, g, add](X11Input& x) {
      x.Click(x.OnMain([&] { return TabAt(*f.Tabs[tab].Sheet); }));
      for (int i = 0; i < 100 && x.OnMain([&] { return g->Cells(1, 1).empty(); }); ++i)
        x.Pause(100);
      x.Click(x.OnMain([&] { return rowOf(*g, 1); }));
      x.Click(x.OnMain([&] { return Center(*add); }));
    };
  };
  const struct {
    const char* title;
    std::function<void(X11Input&)> open;
  } dialogs[] = {
      {"Service Status", rowAndAdd(console::kServices, f.serviceslist1, f.Button10)},
      {"Performance Monitor Status",
       [&](X11Input& x) {
         // The object's counters come as it is opened (the Right key).
         x.Click(x.OnMain([&] { return TabAt(*f.Tabs[console::kPerformance].Sheet); }));
         for (int i = 0; i < 100 && x.OnMain([&] { return f.TreeView1->Items()->Count() == 0; });
              ++i)
           x.Pause(100);
         x.Click(x.OnMain([&] {
           const vcl::TRect r = f.TreeView1->Items()->GetFirstNode()->DisplayRect();
           return At(*f.TreeView1, r.Left + 20, (r.Top + r.Bottom) / 2);
         }));
         x.Key("Right");
         x.Key("Down");
         x.Click(x.OnMain([&] { return Center(*f.Button8); }));
       }},
      {"Monitored Process Status", rowAndAdd(console::kProcesses, f.SmartGrid3, f.Button9)},
      {"Monitored Eventlog Status",
       [&](X11Input& x) {
         x.Click(x.OnMain([&] { return TabAt(*f.Tabs[console::kEventLog].Sheet); }));
         x.Click(x.OnMain([&] { return Center(*f.EventLogCombi); }));
         x.ChooseFromPopup("System");
         rowAndAdd(console::kEventLog, f.SmartGrid5, f.Button7)(x);
       }},
      {" Disk Space Status", rowAndAdd(console::kDiskSpace, f.SmartGrid9, f.Button12)},
  };
  for (const auto& d : dialogs) {
    SCOPED_TRACE(d.title);
    const Seen seen = look(d.title, d.open);
    ASSERT_TRUE(seen.came);
    ASSERT_TRUE(seen.closedByEscape);
    constexpr unsigned long kFunctionsGiven = 0x1, kMinimise = 0x8, kMaximise = 0x10,
                            kClose = 0x20;
    ASSERT_GE(seen.motifHints.size(), 2u);
    EXPECT_TRUE(seen.motifHints[0] & kFunctionsGiven);
    EXPECT_EQ(seen.motifHints[1] & (kMinimise | kMaximise | kClose), 0u);
    EXPECT_THAT(seen.allowedActions, ::testing::HasSubstr("_NET_WM_ACTION_MOVE"));
    EXPECT_THAT(seen.allowedActions, ::testing::Not(::testing::HasSubstr("MAXIMIZE")));
  }
}

// The Details tab's CPU and memory bars show no lit segment before the
// first sample, and the same regions show lit ones once " Display
// Performance Data" is ticked and a sample has come (so that an empty
// reading is the bars', not a region that shows something else).
TEST_F(OpenedWindowsOnX, TheGaugesStartEmpty) {
  Json& srv = model.host("SRV1");
  srv["remote_registry"] = true;
  srv["performance"] = {
      {"objects",
       {{{"name", "Processor"},
         {"counters", {{{"name", "% Processor Time"}, {"value", 0}}}},
         {"instances", {{{"name", "_Total"}, {"values", {{"% Processor Time", {0, 60, 60}}}}}}}},
        {{"name", "Memory"},
         {"counters", {{{"name", "% Committed Bytes In Use"}, {"values", {0, 50, 50}}}}}}}}};
  model.write();
  console::TForm2* opened = OpenSrv1();
  ASSERT_NE(opened, nullptr);
  console::TForm2& f = *opened;
  PumpUntil([] { return false; }, 500);

  // The lit (green) pixels of each bar's region of the screen.
  auto lit = [&] {
    std::vector<int> counts;
    for (kits::TIvBar* bar : {f.IvBar1, f.IvBar2}) {
      const vcl::TPoint at = bar->ClientToScreen({0, 0});
      const QImage shot = QGuiApplication::primaryScreen()
                              ->grabWindow(0, at.X, at.Y, bar->Width(), bar->Height())
                              .toImage();
      int n = 0;
      for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
          const QColor c = shot.pixelColor(x, y);
          if (c.green() > 200 && c.red() < 80 && c.blue() < 80) ++n;
        }
      counts.push_back(n);
    }
    return counts;
  };
  ASSERT_TRUE(OnTop(f));
  EXPECT_THAT(lit(), ::testing::ElementsAre(0, 0));

  const ScreenPoint display = At(*f.CheckBox5, 8, f.CheckBox5->Height() / 2);
  Input([&](X11Input& x) { x.Click(display); });
  std::vector<int> after;
  PumpUntil(
      [&] {
        after = lit();
        return after[0] > 0 && after[1] > 0;
      },
      10000);
  Shot("items-manager-gauges-sampled");
  EXPECT_THAT(after, ::testing::Each(::testing::Gt(0))) << "no sample lit the bars";
}

}  // namespace
}  // namespace console_testing
