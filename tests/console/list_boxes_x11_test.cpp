// The console's list boxes picked with the mouse on a real display: a row
// clicked is the row the window works on, for its Delete key, its pop-up
// menu's item, its Add button or its double click, as with the arrow keys.
// What the window saves is read back from the database.

#include <gmock/gmock.h>

#include "console/auto_fields_form.h"
#include "console/items_manager_network.h"
#include "engine/engine_seams.h"
#include "mibfill/trap_refill.h"
#include "platform/db/table.h"
#include "tests/console/console_x11_fixture.h"
#include "tests/console/items_manager_fixture.h"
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

class NotificationListsOnX : public OnX11<NotificationManagerTest> {
 protected:
  void SetUp() override {
    OnX11<NotificationManagerTest>::SetUp();
    console::Form9->CheckBox4->SetChecked(false);  // no repository question
  }
  // A pop-up menu opens at the mouse: its first item just below and right.
  static vcl::TPoint firstMenuItem(vcl::TPoint clicked) { return {clicked.X + 30, clicked.Y + 12}; }
};

// Addresses and message names: one removed with the Delete key after a
// click, one with the pop-up menu's item; a token of "Auto Feilds " clicked
// and added to the subject.
TEST_F(NotificationListsOnX, AClickedRowIsTheOneRemovedOrAdded) {
  store(defaultRow("Email", {"ann@example.test;bob@example.test;carl@example.test;", "Disk "}));
  store(defaultRow("NetMessage", {"PC1;PC2;PC3;", "down"}));
  console::TForm10& f = openDefault();
  ASSERT_TRUE(Shown(f));

  // bob by Delete, then ann by "Remove Email Address".
  const vcl::TPoint bob = RowCenter(*f.ListBox1, 1);
  Input([&](X11Input& x) {
    x.Click(bob);
    x.Key("Delete");
  });
  const vcl::TPoint ann = RowCenter(*f.ListBox1, 0);
  Input([&](X11Input& x) {
    x.Click(ann, 3);
    x.Click(firstMenuItem(ann));
  });

  // "Alert Type" from the message's token list ("Insert Field...").
  Input([&](X11Input& x) { x.Click(Center(*f.SpeedButton3)); });
  ASSERT_FALSE(open<console::TForm16>(f).empty());
  console::TForm16& tokens = newest<console::TForm16>(f);
  ASSERT_TRUE(Shown(tokens));
  const vcl::TPoint alertType = RowCenter(*tokens.ListBox1, 4);
  const vcl::TPoint add = Center(*tokens.Button1);
  Input([&](X11Input& x) {
    x.Click(alertType);
    x.Click(add);
  });

  // PC2 by "Remove Server Name", then PC3 by Delete.
  f.PageControl1->SetActivePage(f.TabSheet2);
  ProcessMessages();
  const vcl::TPoint pc2 = RowCenter(*f.ListBox2, 1);
  Input([&](X11Input& x) {
    x.Click(pc2, 3);
    x.Click(firstMenuItem(pc2));
  });
  const vcl::TPoint pc3 = RowCenter(*f.ListBox2, 1);
  Input([&](X11Input& x) {
    x.Click(pc3);
    x.Key("Delete");
  });

  Input([&](X11Input& x) { x.Click(Center(*f.OK)); });
  EXPECT_THAT(stored(),
              ElementsAre(defaultRow("Email", {"carl@example.test;", "Disk ", "", "", "", "",
                                               "", "", "", "<%AlertType%>"}),
                          defaultRow("NetMessage", {"PC1;", "down"})));
}

// ---- the items manager's TCP/IP and SNMP lists --------------------------------------------

class ItemListsOnX : public LoopbackSrv1<OnX11<ItemsManagerProgram>> {
 protected:
  static void show(console::TForm2& f, console::ItemTabIndex tab) {
    f.pagecontrol1->SetActivePage(f.Tabs[tab].Sheet);
    ProcessMessages();
  }
};

// A port row chosen with the keys, then another clicked: Add stores the
// clicked one. A trap description clicked fills the trap's fields, and Add
// stores them.
TEST_F(ItemListsOnX, TheClickedPortAndTrapAreStored) {
  mibfill::refillTrapTable(*engine::Form20->SNMPData);
  console::TForm2& f = openSystem();
  ASSERT_TRUE(Shown(f));
  show(f, console::kTcpip);
  ASSERT_TRUE(PumpUntil([&] { return f.portlistcombo->Enabled(); }));

  const int systat = f.portlistcombo->Items()->IndexOf("11 - systat");
  ASSERT_GE(systat, 1);
  // A row by the keys first (the second), then systat by the mouse.
  const vcl::TPoint first = RowCenter(*f.portlistcombo, 0);
  const vcl::TPoint add = Center(*f.Button6);
  Input([&](X11Input& x) {
    x.Click(first);
    x.Key("Down");
  });
  const vcl::TPoint systatNow = RowCenter(*f.portlistcombo, systat);
  Input([&](X11Input& x) {
    x.Click(systatNow);
    x.Click(add);
  });
  EXPECT_EQ(storedItems("TCP/IP"), "127.0.0.1|srv1.dom.test|11|-\n");

  show(f, console::kSnmp);
  engine::Engine->Form2Visible = true;
  engine::Seams.ShowSNMPResponse("127.0.0.1", console::kSNMPProbeOid, "OK");
  f.ComboBox1->SetItemIndex(f.ComboBox1->Items()->IndexOf("HP"));
  f.ComboBox1->OnChange(f.ComboBox1);
  ProcessMessages();
  ASSERT_GT(f.ListBox1->Items()->Count(), 3);
  const std::string description = f.ListBox1->Items()->Strings(2);
  const vcl::TPoint trap = RowCenter(*f.ListBox1, 2);
  const vcl::TPoint addTrap = Center(*f.Button13);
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
