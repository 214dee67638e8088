// The network view's double click on a real display: the items manager
// opens on the entry that was double-clicked, also right after another
// server refused the logon and its box was answered; an item added there
// is stored under that server's key.

#include <gtest/gtest.h>

#include <string>

#include "console/items_manager_form.h"
#include "console/items_manager_network.h"
#include "console/main_window.h"
#include "console/preferences_form.h"
#include "platform/db/table.h"
#include "tests/console/console_end_to_end_fixture.h"
#include "tests/console/console_on_x11.h"
#include "tests/platform/db/sqlite_tool.h"
#include "tests/support/refused_logon_network.h"

namespace console_testing {
namespace {

using console::Form1;

class DoubleClickOnX : public ConsoleOnX11<ConsoleEndToEnd> {
 protected:
  void SetUp() override {
    ConsoleOnX11<ConsoleEndToEnd>::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    testing_support::WinHostModel model;
    auto& srv = testing_support::addRefusedLogonNetwork(model);
    srv["registry"] = {{"SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters",
                        {{"Hostname", "srv"}, {"Domain", "office.test"}}}};
    model.write();
    ASSERT_NO_FATAL_FAILURE(StartAsSetUp());
    console::networkTabLimits().portProbeMs = 500;
  }
  void TearDown() override {
    if (console::Form2) {
      console::Form2->Button2->Click();
      PumpUntil([] { return console::Form2 == nullptr; });
    }
    ConsoleOnX11<ConsoleEndToEnd>::TearDown();
    console::networkTabLimits().portProbeMs = 21000;
  }
};

TEST_F(DoubleClickOnX, TheManagerOpensOnTheServerClickedAfterARefusedOne) {
  // The program's deferred start-up, on its own timer.
  engine::Engine->Timer1->SetEnabled(true);
  ASSERT_TRUE(PumpUntil([] { return Form1 != nullptr && console::Form9 != nullptr; }, 20000));
  // The account of the preferences (not reloaded from the empty hive).
  console::Form9->Timer1->SetEnabled(false);
  console::Form9->Edit1->SetText("admin");
  console::Form9->Edit2->SetText("pw");
  console::Form9->CheckBox3->SetChecked(false);  // no repository question
  ASSERT_NO_FATAL_FAILURE(ShowConsole());

  ASSERT_TRUE(BrowseTo({"Microsoft Windows Network", "OFFICE"}));
  ASSERT_TRUE(PumpUntil([] {
    return entry(Form1->serverview, "\\\\BAD") && entry(Form1->serverview, "\\\\SRV");
  }));
  ASSERT_TRUE(OnTop(*Form1));

  // BAD refuses: its box's OK clicked, then SRV.
  const ScreenPoint bad = EntryAt(*Form1->serverview, "\\\\BAD");
  Input([&](X11Input& x) {
    x.DoubleClick(bad);
    x.ClickButton("Error", "OK");
  });
  ASSERT_EQ(console::Form2, nullptr);
  ASSERT_TRUE(BrowseTo({"\\\\SRV"}));
  console::TForm2* opened = ItemsManagerOpened();
  ASSERT_NE(opened, nullptr);
  console::TForm2& f = *opened;

  // A custom port on the TCP/IP tab.
  const ScreenPoint tcpip = TabAt(*f.Tabs[console::kTcpip].Sheet);
  Input([&](X11Input& x) { x.Click(tcpip); });
  ASSERT_TRUE(PumpUntil([&] { return f.RadioButton2->Enabled(); }));
  const ScreenPoint custom = At(*f.RadioButton2, 6, f.RadioButton2->Height() / 2);
  const ScreenPoint port = Center(*f.Porttxt);
  const ScreenPoint add = Center(*f.Button6);
  Input([&](X11Input& x) {
    x.Click(custom);
    x.Click(port);
    x.Type("8081");
    x.Click(add);
  });
  EXPECT_EQ(db_test::sqliteTool(engine::Form20->Database1->FileName(),
                                "SELECT ServerDomainName, ServerName, Def3 FROM "
                                "CurrentMonitoringItems WHERE MonitorType = 'TCP/IP';"),
            "OFFICE\\\\SRV|\\\\SRV|8081\n");
}

}  // namespace
}  // namespace console_testing
