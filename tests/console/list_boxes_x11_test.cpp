// The console's list boxes picked with the mouse on a real display: a row
// clicked is the row the window works on, for its Delete key, its pop-up
// menu's item, its Add button or its double click, as with the arrow keys.
// What the window saves is read back from the database.

#include <gmock/gmock.h>

#include "console/auto_fields_form.h"
#include "console/items_manager_network.h"
#include "mibfill/trap_refill.h"
#include "platform/db/table.h"
#include "tests/console/console_on_x11.h"
#include "tests/console/items_manager_fixture.h"
#include "tests/console/items_manager_snmp_fixture.h"
#include "tests/console/notification_manager_fixture.h"
#include "tests/platform/db/sqlite_tool.h"

namespace console_testing {
namespace {

using ::testing::ElementsAre;

// The system's rows of a type, as sqlite3 reads them: Def1 to Def4.
std::string storedItems(const std::string& type) {
  return db_test::sqliteTool(engine::Form20->Database1->FileName(),
                             "SELECT Def1, Def2, Def3, Def4 FROM CurrentMonitoringItems "
                             "WHERE MonitorType = '" +
                                 type + "' ORDER BY MonitorRef;");
}

// ---- the notification manager -------------------------------------------------------------

class NotificationListsOnX : public ConsoleOnX11<NotificationManagerTest> {
 protected:
  void SetUp() override {
    ConsoleOnX11<NotificationManagerTest>::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    console::Form9->CheckBox4->SetChecked(false);  // no repository question
  }
};

// Addresses and message names: one removed with the Delete key after a
// click, one with the pop-up menu's item; a token of "Auto Feilds " clicked
// and added to the subject.
TEST_F(NotificationListsOnX, AClickedRowIsTheOneRemovedOrAdded) {
  store(defaultRow("Email", {"ann@example.test;bob@example.test;carl@example.test;", "Disk "}));
  store(defaultRow("NetMessage", {"PC1;PC2;PC3;", "down"}));
  console::TForm10* opened = OpenDefaultNotifications();
  ASSERT_NE(opened, nullptr);
  console::TForm10& f = *opened;

  // bob by Delete, then ann by "Remove Email Address".
  const ScreenPoint bob = RowCenter(*f.ListBox1, 1);
  Input([&](X11Input& x) {
    x.Click(bob);
    x.Key("Delete");
  });
  const ScreenPoint ann = RowCenter(*f.ListBox1, 0);
  Input([&](X11Input& x) {
    x.Click(ann, 3);
    x.ChooseFromPopup("Remove Email Address");
  });

  // "Alert Type" from the message's token list ("Insert Field...").
  const ScreenPoint insertField = Center(*f.SpeedButton3);
  Input([&](X11Input& x) { x.Click(insertField); });
  ASSERT_FALSE(open<console::TForm16>(f).empty());
  console::TForm16& tokens = newest<console::TForm16>(f);
  ASSERT_TRUE(Shown(tokens));
  const ScreenPoint alertType = RowCenter(*tokens.ListBox1, 4);
  const ScreenPoint add = Center(*tokens.Button1);
  Input([&](X11Input& x) {
    x.Click(alertType);
    x.Click(add);
  });

  // PC2 by "Remove Server Name", then PC3 by Delete, on the second tab.
  const ScreenPoint messages = TabAt(*f.TabSheet2);
  Input([&](X11Input& x) { x.Click(messages); });
  const ScreenPoint pc2 = RowCenter(*f.ListBox2, 1);
  Input([&](X11Input& x) {
    x.Click(pc2, 3);
    x.ChooseFromPopup("Remove Server Name");
  });
  const ScreenPoint pc3 = RowCenter(*f.ListBox2, 1);
  Input([&](X11Input& x) {
    x.Click(pc3);
    x.Key("Delete");
  });

  const ScreenPoint ok = Center(*f.OK);
  Input([&](X11Input& x) { x.Click(ok); });
  EXPECT_THAT(stored(),
              ElementsAre(defaultRow("Email", {"carl@example.test;", "Disk ", "", "", "", "",
                                               "", "", "", "<%AlertType%>"}),
                          defaultRow("NetMessage", {"PC1;", "down"})));
}

// ---- the items manager's TCP/IP and SNMP lists --------------------------------------------

class PortListOnX : public LoopbackSrv1<ItemsManagerOnX11<ItemsManagerProgram>> {};

// A port row chosen with the keys, then another clicked: Add stores the
// clicked one.
TEST_F(PortListOnX, TheClickedPortIsStored) {
  console::TForm2* opened = OpenSrv1();
  ASSERT_NE(opened, nullptr);
  console::TForm2& f = *opened;
  ShowTab(f, console::kTcpip);
  ASSERT_TRUE(PumpUntil([&] { return f.portlistcombo->Enabled(); }));

  const int systat = f.portlistcombo->Items()->IndexOf("11 - systat");
  ASSERT_GE(systat, 1);
  // A row by the keys first (the second), then systat by the mouse.
  const ScreenPoint first = RowCenter(*f.portlistcombo, 0);
  const ScreenPoint add = Center(*f.Button6);
  Input([&](X11Input& x) {
    x.Click(first);
    x.Key("Down");
  });
  const ScreenPoint systatNow = RowCenter(*f.portlistcombo, systat);
  Input([&](X11Input& x) {
    x.Click(systatNow);
    x.Click(add);
  });
  EXPECT_EQ(storedItems("TCP/IP"), "127.0.0.1|srv1.dom.test|11|-\n");
}

// SRV1's SNMP agent: snmpd on a port of the test's, where the trap
// listener sends its requests.
class TrapListOnX : public ItemsManagerOnX11<SnmpTab> {
 protected:
  void SetUp() override {
    ItemsManagerOnX11<SnmpTab>::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    agent_ = testing_support::startSnmpd(folder_.path(), agentPort_);
    engine::Form30->inetSNMP1->SetRemotePort(static_cast<uint16_t>(agentPort_));
    mibfill::refillTrapTable(*engine::Form20->SNMPData);
  }
  std::unique_ptr<testing_support::PeerProcess> agent_;
};

// Once the agent has answered, a vendor chosen from the list and a trap
// description clicked fill the trap's fields, and Add stores them.
TEST_F(TrapListOnX, TheClickedTrapIsStored) {
  console::TForm2* opened = OpenSrv1();
  ASSERT_NE(opened, nullptr);
  console::TForm2& f = *opened;
  ShowTab(f, console::kSnmp);
  ASSERT_TRUE(PumpUntil([&] { return f.ComboBox1->Enabled(); }))
      << "the agent's answer was not shown";
  const ScreenPoint vendors = Center(*f.ComboBox1);
  Input([&](X11Input& x) {
    x.Click(vendors);
    x.ChooseFromPopup("HP");
  });
  ASSERT_TRUE(PumpUntil([&] { return f.ListBox1->Items()->Count() > 3; }));
  const std::string description = f.ListBox1->Items()->Strings(2);
  const ScreenPoint trap = RowCenter(*f.ListBox1, 2);
  const ScreenPoint addTrap = Center(*f.Button13);
  Input([&](X11Input& x) {
    x.Click(trap);
    x.Click(addTrap);
  });
  const std::string rows = storedItems("SNMP");
  EXPECT_THAT(rows, ::testing::StartsWith("127.0.0.1|"));
  EXPECT_THAT(rows, ::testing::EndsWith("|" + description + "\n"));
}

}  // namespace
}  // namespace console_testing
