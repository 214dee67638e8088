#pragma once
// The console's main window on the test's desktop (console_x11_fixture.h),
// the way in to the windows it opens: its menu bar and its network view,
// driven by the mouse through the X server.
//
//   class ManagerOnX : public console_testing::ConsoleOnX11<ItemsManagerProgram> {};
//   TEST_F(ManagerOnX, ...) {
//     ASSERT_NO_FATAL_FAILURE(ShowConsole());
//     ChooseFromConsoleMenu({"Tools", "Default Notifications..."});
//     ASSERT_TRUE(BrowseTo({"Microsoft Windows Network", "DOM", "\\\\SRV1"}));
//     console::TForm2* f = ItemsManagerOpened();
//   }
//
// Base builds the console (console::Form1), as ConsoleProgram and
// ConsoleEndToEnd do.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/items_manager_form.h"
#include "console/main_window.h"
#include "console/notification_manager_form.h"
#include "platform/registry/tregistry.h"
#include "platform/vcl/list_view.h"
#include "tests/console/console_x11_fixture.h"
#include "tests/console/items_manager_fixture.h"

namespace console_testing {

template <class Base>
class ConsoleOnX11 : public OnX11<Base> {
 protected:
  using OnX11<Base>::Input;
  using OnX11<Base>::Shown;

  // An installation whose setup is done (no first-run filler, no setup
  // wizard as the console shows), as the console reads it when it is made.
  void SetUp() override {
    reg::TRegistry registry;
    registry.SetRootKey(reg::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(
        registry.OpenKey("\\Software\\Ombrelec\\Vantorel\\Application\\Form1.psPropSaver1", true));
    ASSERT_TRUE(registry.WriteString("CheckBox1.Checked", "False"));
    ASSERT_TRUE(registry.WriteString("CheckBox2.Checked", "False"));
    OnX11<Base>::SetUp();
  }

  // The console after its start-up tick (the network browsed, the views
  // and the repository filled, the preferences loaded from the hive),
  // shown as the tray's "Vantorel Manager..." shows it: this process's
  // tray icon is a recorded one, not docked in the desktop's tray. (The
  // real program's tray is clicked in tests/engine.)
  static void ShowConsole() {
    console::TForm1& c = *console::Form1;
    if (c.timer1) {
      c.timer1->SetEnabled(true);
      ASSERT_TRUE(Base::PumpUntil([] { return console::Form1->timer1 == nullptr; }, 20000))
          << "the console's start-up tick did not run";
    }
    ASSERT_TRUE(Base::PumpUntil([] { return console::Form1->Enabled(); }));
    c.SetWindowState(vcl::TWindowState::wsNormal);
    c.SetVisible(true);
    ASSERT_TRUE(Shown(c));
    ASSERT_TRUE(OnX11<Base>::TheDesktop().waitOnTop(OnX11<Base>::windowOf(c)));
  }

  // Chooses an item of the console's menu bar by the mouse: the bar's
  // caption, then the captions down the menus ({"Tools", "Options..."}).
  static void ChooseFromConsoleMenu(const std::vector<std::string>& path) {
    Input([&](X11Input& x) { x.ChooseFromMenuBar(*console::Form1->MainMenu1, path); });
  }

  // "Default Notifications..." chosen from the console's Tools menu: the
  // notification manager, shown; null when it did not open.
  static console::TForm10* OpenDefaultNotifications() {
    ShowConsole();
    if (::testing::Test::HasFatalFailure()) return nullptr;
    ChooseFromConsoleMenu({"Tools", "Default Notifications..."});
    if (!Base::PumpUntil([] { return console::Form10 != nullptr; })) {
      ADD_FAILURE() << "the notification manager did not open";
      return nullptr;
    }
    return Shown(*console::Form10) ? console::Form10 : nullptr;
  }

  // The middle of the entry of the caption in a view of the console
  // (its picture's side); none, and a failure, when the view lists none.
  static ScreenPoint EntryAt(vcl::TListView& view, const std::string& caption) {
    vcl::TListItem* e = view.FindCaption(0, caption, false, true, false);
    if (!e) {
      ADD_FAILURE() << "no entry " << caption << " in " << view.Name();
      return {};
    }
    const vcl::TRect r = e->DisplayRect();
    return OnX11<Base>::At(view, r.Left + 30, (r.Top + r.Bottom) / 2);
  }

  // Double-clicks the network view's entries down path, each once the one
  // before has listed it; false (and a failure) when one did not come.
  static bool BrowseTo(const std::vector<std::string>& path) {
    vcl::TListView& view = *console::Form1->serverview;
    for (const std::string& caption : path) {
      if (!Base::PumpUntil([&] { return view.FindCaption(0, caption, false, true, false); })) {
        ADD_FAILURE() << "the network view lists no " << caption;
        return false;
      }
      const ScreenPoint at = EntryAt(view, caption);
      Input([&](X11Input& x) { x.DoubleClick(at); });
    }
    return true;
  }

  // The items manager a double click opened, its window shown; null (and
  // a failure) when it did not open.
  static console::TForm2* ItemsManagerOpened() {
    if (Base::PumpUntil([] { return console::Form2 != nullptr; }) && Shown(*console::Form2))
      return console::Form2;
    ADD_FAILURE() << "the items manager did not open";
    return nullptr;
  }
};

// The items manager of SRV1 of domain DOM (ItemsManagerProgram's model
// network, browsed by the console as Microsoft's Windows network), opened
// by the mouse, its tabs chosen by the mouse.
template <class Base>
class ItemsManagerOnX11 : public ConsoleOnX11<Base> {
 protected:
  void SetUp() override {
    ConsoleOnX11<Base>::SetUp();
    if (this->IsSkipped() || this->HasFatalFailure()) return;
    this->model.doc()["network"]["providers"] = {{{"name", "Microsoft Windows Network"}}};
    this->model.write();
  }
  // The console shown and the manager opened by a double click on SRV1's
  // entry; null (and a failure) when it did not open.
  console::TForm2* OpenSrv1() {
    ConsoleOnX11<Base>::ShowConsole();
    if (this->HasFatalFailure()) return nullptr;
    if (!ConsoleOnX11<Base>::BrowseTo({"Microsoft Windows Network", "DOM", "\\\\SRV1"}))
      return nullptr;
    return ConsoleOnX11<Base>::ItemsManagerOpened();
  }
  // The tab clicked.
  static void ShowTab(console::TForm2& f, console::ItemTabIndex tab) {
    const ScreenPoint at = OnX11<Base>::TabAt(*f.Tabs[tab].Sheet);
    ConsoleOnX11<Base>::Input([&](X11Input& x) { x.Click(at); });
  }
};

}  // namespace console_testing
