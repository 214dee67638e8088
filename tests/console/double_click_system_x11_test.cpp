// The network view's double click on a real display: the items manager
// opens on the entry that was double-clicked, also right after another
// server refused the logon and its box was answered; an item added there
// is stored under that server's key.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>

#include <string>

#include "console/items_manager_form.h"
#include "console/items_manager_network.h"
#include "console/main_window.h"
#include "console/preferences_form.h"
#include "platform/db/table.h"
#include "tests/console/console_end_to_end_fixture.h"
#include "tests/console/console_x11_fixture.h"
#include "tests/platform/db/sqlite_tool.h"
#include "tests/support/refused_logon_network.h"

namespace console_testing {
namespace {

using console::Form1;

class DoubleClickOnX : public OnX11<ConsoleEndToEnd> {
 protected:
  void SetUp() override {
    OnX11<ConsoleEndToEnd>::SetUp();
    if (IsSkipped()) return;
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
    OnX11<ConsoleEndToEnd>::TearDown();
    console::networkTabLimits().portProbeMs = 21000;
  }

  // The middle of the network view's entry with the caption, on the screen.
  static vcl::TPoint entryAt(const std::string& caption) {
    vcl::TListItem* e = entry(Form1->serverview, caption);
    if (!e) {
      ADD_FAILURE() << "no entry " << caption;
      return {};
    }
    const vcl::TRect r = e->DisplayRect();
    return Form1->serverview->ClientToScreen({r.Left + 30, (r.Top + r.Bottom) / 2});
  }
  static void browse(const std::string& caption) {
    const vcl::TPoint at = entryAt(caption);
    Input([&](X11Input& x) { x.DoubleClick(at); });
  }
};

TEST_F(DoubleClickOnX, TheManagerOpensOnTheServerClickedAfterARefusedOne) {
  engine::Engine->Timer1Timer();
  ASSERT_NE(Form1, nullptr);
  ASSERT_TRUE(PumpUntil([] { return Form1->Enabled(); }));
  // The account of the preferences (not reloaded from the empty hive).
  console::Form9->Timer1->SetEnabled(false);
  console::Form9->Edit1->SetText("admin");
  console::Form9->Edit2->SetText("pw");
  console::Form9->CheckBox3->SetChecked(false);  // no repository question
  Form1->CheckBox2->SetChecked(false);
  Form1->Show();
  ASSERT_TRUE(Shown(*Form1));
  ASSERT_TRUE(PumpUntil([] { return entry(Form1->serverview, "Microsoft Windows Network"); }));

  browse("Microsoft Windows Network");
  ASSERT_TRUE(PumpUntil([] { return entry(Form1->serverview, "OFFICE"); }));
  browse("OFFICE");
  ASSERT_TRUE(PumpUntil([] {
    return entry(Form1->serverview, "\\\\BAD") && entry(Form1->serverview, "\\\\SRV");
  }));
  ASSERT_TRUE(OnTop(*Form1));

  // BAD refuses: its box answered, then SRV.
  const vcl::TPoint bad = entryAt("\\\\BAD");
  Input([&](X11Input& x) {
    x.DoubleClick(bad);
    // The box's OK, clicked as a user does.
    if (!x.WaitForWindow("Error")) return;
    const vcl::TPoint ok = x.OnMain([] {
      QWidget* box = QApplication::activeModalWidget();
      QPushButton* button = box ? box->findChild<QPushButton*>() : nullptr;
      const QPoint p = button ? button->mapToGlobal(button->rect().center()) : QPoint();
      return vcl::TPoint{p.x(), p.y()};
    });
    x.Click(ok);
  });
  ASSERT_EQ(console::Form2, nullptr);
  const vcl::TPoint srv = entryAt("\\\\SRV");
  Input([&](X11Input& x) { x.DoubleClick(srv); });
  ASSERT_TRUE(PumpUntil([] { return console::Form2 != nullptr; }));
  console::TForm2& f = *console::Form2;
  ASSERT_TRUE(Shown(f));

  // A custom port on the TCP/IP tab.
  f.pagecontrol1->SetActivePage(f.Tabs[console::kTcpip].Sheet);
  ASSERT_TRUE(PumpUntil([&] { return f.RadioButton2->Enabled(); }));
  const vcl::TPoint custom = At(*f.RadioButton2, 6, f.RadioButton2->Height() / 2);
  const vcl::TPoint port = Center(*f.Porttxt);
  const vcl::TPoint add = Center(*f.Button6);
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
