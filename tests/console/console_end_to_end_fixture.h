#pragma once
// The console's end-to-end tests: the engine program on a model network of
// the test's, started as an installation whose setup is done (no filler,
// no wizard), with no trap listener on this machine's ports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/items_manager_form.h"
#include "console/main_window.h"
#include "console/main_window_seams.h"
#include "console/preferences_form.h"
#include "platform/db/table.h"
#include "platform/registry/tregistry.h"
#include "platform/vcl/list_view.h"
#include "platform/winapi/wnet.h"
#include "tests/engine/engine_program_fixture.h"
#include "winadmin/api_binding.h"

namespace console_testing {

class ConsoleEndToEnd : public engine_testing::EngineProgram {
 protected:
  void SetUp() override {
    EngineProgram::SetUp();
    winapi::wnet::resetForTests();
  }
  // Once the test's model is written: the administration calls go to it,
  // setup counts as done and traps stay off.
  static void StartAsSetUp() {
    winadmin::BindAll();
    reg::TRegistry registry;
    registry.SetRootKey(reg::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(
        registry.OpenKey("\\Software\\Ombrelec\\Vantorel\\Application\\Form1.psPropSaver1", true));
    ASSERT_TRUE(registry.WriteString("CheckBox1.Checked", "False"));
    ASSERT_TRUE(registry.WriteString("CheckBox2.Checked", "False"));
    engine::Seams.CheckSNMPTrapService = [] {};
    engine::Seams.CreateTrapListener = [] {};
  }
  void TearDown() override {
    if (engine::Engine) PumpUntil([] { return !engine::Engine->CurrentlyMonitoring; });
    winadmin::ReleaseAll();
    EngineProgram::TearDown();
    winapi::wnet::resetForTests();
  }
  // The program's first tick: the console shown and enabled, with the
  // passes checking the items (Form9's CheckBox6 ticked, CheckBox3 not).
  static void ShowConsoleWithPasses() {
    engine::Engine->Timer1Timer();
    ASSERT_NE(console::Form1, nullptr);
    ASSERT_TRUE(PumpUntil([] { return console::Form1->Enabled(); }));
    console::Form9->CheckBox6->SetChecked(true);
    console::Form9->CheckBox3->SetChecked(false);
  }
  // The items manager of system in domain, opened as from the network
  // view's entry for it.
  static console::TForm2* OpenItemsManager(const std::string& system, const std::string& domain) {
    console::TForm1& main = *console::Form1;
    main.ActiveView = console::kEntireNetwork;
    vcl::TListItem* item = main.serverview->Items()->Add();
    item->SetCaption(system);
    main.serverview->SetSelected(item);
    main.Domaintxt->SetCaption(domain);
    main.SetEnabled(false);
    console::Seams.Dialogs.ItemsManager(false, system, domain);
    return console::Form2;
  }
  static vcl::TListItem* entry(vcl::TListView* view, const std::string& caption) {
    for (int i = 0; i < view->Items()->Count(); ++i)
      if (view->Items()->Item(i)->Caption() == caption) return view->Items()->Item(i);
    return nullptr;
  }
  // The picture of the entry with the caption, -1 when there is none.
  static int icon(vcl::TListView* view, const std::string& caption) {
    vcl::TListItem* e = entry(view, caption);
    return e ? e->ImageIndex() : -1;
  }
  // The network view's entry with the caption, selected and double-clicked.
  static void doubleClick(const std::string& caption) {
    vcl::TListItem* e = entry(console::Form1->serverview, caption);
    ASSERT_NE(e, nullptr) << caption;
    console::Form1->serverview->SetSelected(e);
    console::Form1->serverview->DblClick();
    ProcessMessages();
  }
  // A row of the values from field 1 on (field 0 is the table's counter).
  static void addRow(db::TTable& t, const std::vector<std::string>& values) {
    t.Append();
    for (size_t i = 0; i < values.size(); ++i)
      t.Fields[static_cast<int>(i) + 1].SetAsString(values[i]);
    t.Post();
  }
};

}  // namespace console_testing
