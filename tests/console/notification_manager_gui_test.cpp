// The notification manager opened as the console opens it: each action type
// set on its page, saved, read back from "Notifications" field by field and
// loaded again; the load's list splitting and its boxes; the keys of the
// Default set and of a system in either view; the repository question; a
// save the database refuses; and an alert reading the set while it is
// replaced.

#include <gmock/gmock.h>

#include <atomic>
#include <functional>
#include <thread>

#include "console/notification_store.h"
#include "tests/console/notification_manager_fixture.h"
#include "tests/platform/db/sqlite_tool.h"

namespace {

using console::Form1;
using console::Form10;
using console::NotificationSettings;
using console::TForm10;
using console_testing::defaultRow;
using console_testing::Fields;
using ::testing::ElementsAre;

class NotificationManager : public console_testing::NotificationManagerTest {
 protected:
  void SetUp() override {
    NotificationManagerTest::SetUp();
    console::Form9->CheckBox4->SetChecked(false);  // no repository question
  }
};

struct Case {
  const char* name;
  std::function<void(TForm10&)> set;
  std::vector<Fields> rows;
};

void addresses(TForm10& f) {
  f.ListBox1->Items()->Add("ann@example.test");
  f.ListBox1->Items()->Add("bob@example.test");
}

// One case per action type and variant: the pages as the user leaves them,
// and the rows the save must write.
std::vector<Case> cases() {
  return {
      {"Email in plain text, two addresses in order",
       [](TForm10& f) {
         addresses(f);
         f.Edit1->SetText("Disk full");
         f.Memo1->SetText("At <%AlertTime%>");
       },
       {defaultRow("Email", {"ann@example.test;bob@example.test;", "Disk full", "Vantorel", "Plain",
                             "", "", "", "", "", "At <%AlertTime%>"})}},
      {"Email in HTML",
       [](TForm10& f) {
         f.ListBox1->Items()->Add("ops@example.test");
         f.RadioButton2->SetChecked(true);
         f.Edit2->SetText("monitor");
         f.Memo1->SetText("<b>down</b>");
       },
       {defaultRow("Email",
                   {"ops@example.test;", "", "monitor", "HTML", "", "", "", "", "", "<b>down</b>"})}},
      {"MAPI",
       [](TForm10& f) {
         f.RadioButton9->SetChecked(true);
         addresses(f);
         f.Edit1->SetText("Alert");
       },
       {defaultRow("MAPI", {"ann@example.test;bob@example.test;", "Alert", "", "Plain"})}},
      {"WAV played once",
       [](TForm10& f) {
         f.CheckBox10->SetChecked(true);
         f.Edit3->SetText("C:\\sounds\\alarm.wav");
       },
       {defaultRow("WAV", {"C:\\sounds\\alarm.wav", "Once", "2", ""})}},
      {"WAV played three times",
       [](TForm10& f) {
         f.CheckBox10->SetChecked(true);
         f.Edit3->SetText("alarm.wav");
         f.RadioButton4->SetChecked(true);
         f.MaskEdit1->SetText("3");
       },
       {defaultRow("WAV", {"alarm.wav", "Play", "3", ""})}},
      {"WAV in a loop",
       [](TForm10& f) {
         f.CheckBox10->SetChecked(true);
         f.Edit3->SetText("alarm.wav");
         f.RadioButton5->SetChecked(true);
       },
       {defaultRow("WAV", {"alarm.wav", "Cont", "2", ""})}},
      {"WAV with the system speaker",
       [](TForm10& f) {
         f.CheckBox10->SetChecked(true);
         f.Edit3->SetText("alarm.wav");
         f.CheckBox1->SetChecked(true);
       },
       {defaultRow("WAV", {"alarm.wav", "Once", "2", "System"})}},
      {"Visual alert", [](TForm10& f) { f.RadioButton6->SetChecked(true); },
       {defaultRow("Visual", {"Alert"})}},
      {"Visual warning", [](TForm10& f) { f.RadioButton7->SetChecked(true); },
       {defaultRow("Visual", {"Warning"})}},
      {"Network message",
       [](TForm10& f) {
         f.CheckBox9->SetChecked(true);
         f.ListBox2->Items()->Add("PC1");
         f.ListBox2->Items()->Add("ADMIN");
         f.Edit14->SetText("Server down");
       },
       {defaultRow("NetMessage", {"PC1;ADMIN;", "Server down"})}},
      {"Static web page on this system's server",
       [](TForm10& f) { f.Edit5->SetText("C:\\web\\status.htm"); },
       {defaultRow("WEBPage", {"C:\\web\\status.htm", "Static", "NoFTP"})}},
      {"Dynamic web page by FTP",
       [](TForm10& f) {
         f.Edit5->SetText("status.htm");
         f.CheckBox3->SetChecked(true);
         f.CheckBox2->SetChecked(true);
         f.Edit6->SetText("ftp.example.test");
         f.Edit10->SetText("/pub");
         f.Edit11->SetText("now.htm");
         f.Edit7->SetText("web");
         f.Edit8->SetText("s3cret");
         f.Edit9->SetText("s3cret");
       },
       {defaultRow("WEBPage", {"status.htm", "Dynamic", "FTP", "ftp.example.test", "/pub",
                               "now.htm", "web", "s3cret", "s3cret"})}},
      {"Event log error",
       [](TForm10& f) {
         f.CheckBox6->SetChecked(true);
         f.ComboBoxEx1->SetItemIndex(2);
         f.Edit12->SetText("7");
         f.memo3->SetText("<%AlertResult%>");
       },
       {defaultRow("EventLog",
                   {"", "EVT_ERROR", "", "7", "", "", "", "", "", "<%AlertResult%>"})}},
      {"Event log audit failure",
       [](TForm10& f) {
         f.CheckBox6->SetChecked(true);
         f.ComboBoxEx1->SetItemIndex(0);
       },
       {defaultRow("EventLog", {"", "EVT_AUDIT_FAILURE", "", "0"})}},
      {"Log file",
       [](TForm10& f) {
         f.CheckBox7->SetChecked(true);
         f.Edit13->SetText("C:\\logs");
         f.Memo2->SetText("Alert on <%AlertServer%>");
       },
       {defaultRow("LogFile",
                   {"C:\\logs", "", "", "", "", "", "", "", "", "Alert on <%AlertServer%>"})}},
      {"Reboot", [](TForm10& f) { f.CheckBox4->SetChecked(true); },
       {defaultRow("Reboot", {"Reboot", "NoForce"})}},
      {"Forced reboot",
       [](TForm10& f) {
         f.CheckBox4->SetChecked(true);
         f.CheckBox5->SetChecked(true);
       },
       {defaultRow("Reboot", {"Reboot", "Force"})}},
      {"Service stopped", [](TForm10& f) { f.RadioButton11->SetChecked(true); },
       {defaultRow("Service", {"Stop"})}},
      {"Service started, stored as Restart", [](TForm10& f) { f.RadioButton13->SetChecked(true); },
       {defaultRow("Service", {"Restart"})}},
      {"Run",
       [](TForm10& f) {
         f.CheckBox8->SetChecked(true);
         f.Edit15->SetText("/usr/bin/logger");
         f.Edit16->SetText("-t vantorel alert");
       },
       {defaultRow("Run", {"/usr/bin/logger", "-t vantorel alert"})}},
      {"Every page at once, in the table's order",
       [](TForm10& f) {
         f.CheckBox8->SetChecked(true);
         f.Edit15->SetText("run.sh");
         f.RadioButton11->SetChecked(true);
         f.CheckBox4->SetChecked(true);
         f.CheckBox7->SetChecked(true);
         f.Edit13->SetText("C:\\logs");
         f.CheckBox6->SetChecked(true);
         f.Edit5->SetText("p.htm");
         f.CheckBox9->SetChecked(true);
         f.ListBox2->Items()->Add("PC1");
         f.RadioButton7->SetChecked(true);
         f.CheckBox10->SetChecked(true);
         f.Edit3->SetText("a.wav");
         f.ListBox1->Items()->Add("ann@example.test");
       },
       {defaultRow("Email", {"ann@example.test;", "", "Vantorel", "Plain"}),
        defaultRow("WAV", {"a.wav", "Once", "2", ""}), defaultRow("Visual", {"Warning"}),
        defaultRow("NetMessage", {"PC1;", ""}), defaultRow("WEBPage", {"p.htm", "Static", "NoFTP"}),
        defaultRow("EventLog", {"", "", "", "0"}), defaultRow("LogFile", {"C:\\logs"}),
        defaultRow("Reboot", {"Reboot", "NoForce"}), defaultRow("Service", {"Stop"}),
        defaultRow("Run", {"run.sh", ""})}},
  };
}

TEST_F(NotificationManager, EachActionIsSavedFieldByFieldAndLoadedBack) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    engine::Form20->Notifications->EmptyTable();
    TForm10& f = openDefault();
    EXPECT_EQ(f.OK->Caption(), "OK");
    c.set(f);
    const NotificationSettings entered = f.Settings();
    save(f);
    ASSERT_EQ(Form10, nullptr);
    EXPECT_EQ(stored(), c.rows);

    TForm10& again = openDefault();
    EXPECT_EQ(again.OK->Caption(), "Update");
    EXPECT_EQ(again.Settings(), entered);
    closeManager();
  }
}

TEST_F(NotificationManager, OpensModelessOverADisabledConsoleAndEnablesItWhenClosed) {
  TForm10& f = openDefault();
  EXPECT_TRUE(f.Visible());
  EXPECT_FALSE(f.FormState().Contains(vcl::TFormStateItem::fsModal));
  EXPECT_FALSE(Form1->Enabled());
  EXPECT_EQ(f.Caption(), "Default Notifications");
  EXPECT_FALSE(f.TabSheet6->TabVisible());
  f.Cancel->Click();
  ProcessMessages();
  EXPECT_EQ(Form10, nullptr);
  EXPECT_TRUE(Form1->Enabled());
  EXPECT_TRUE(stored().empty());
}

// A stored list is cut at each ";": empty pieces are skipped, and a last
// piece without its ";" is kept, as the engine mails it. Several rows of one
// type add up their entries; single fields come from the later row.
TEST_F(NotificationManager, LoadSplitsStoredListsAndAddsUpRowsOfOneType) {
  store(defaultRow("Email", {";ann@example.test;;bob@example.test;", "first"}));
  store(defaultRow("Email", {"carl@example.test;dora@example.test", "second"}));
  store(defaultRow("NetMessage", {";;PC1;", "hello"}));
  TForm10& f = openDefault();
  EXPECT_THAT(f.Settings().addresses, ElementsAre("ann@example.test", "bob@example.test",
                                                  "carl@example.test", "dora@example.test"));
  EXPECT_EQ(f.Edit1->Text(), "second");
  EXPECT_THAT(f.Settings().names, ElementsAre("PC1"));
  EXPECT_TRUE(f.CheckBox9->Checked());
  EXPECT_TRUE(f.ListBox2->Enabled());
  save(f);
  EXPECT_EQ(stored()[0][4], "ann@example.test;bob@example.test;carl@example.test;dora@example.test;");
}

TEST_F(NotificationManager, UpdateWithEmptyPagesDeletesOnlyTheSetsRows) {
  const Fields other = {"DOM\\\\PC9", "\\\\PC9", "DOM", "Visual", "Alert", "", "", "", "", "", "",
                        "", "", ""};
  store(defaultRow("Email", {"ann@example.test;"}));
  store(other);
  store(defaultRow("Reboot", {"Reboot", "Force"}));
  TForm10& f = openDefault();
  ASSERT_EQ(f.OK->Caption(), "Update");
  f.ListBox1->Clear();
  f.CheckBox4->SetChecked(false);
  save(f);
  EXPECT_THAT(stored(), ElementsAre(other));
}

// The event-log page is hidden, so its box cannot be ticked by hand: a
// loaded event-log action must survive an "Update" unchanged.
TEST_F(NotificationManager, ALoadedEventLogActionSurvivesUpdate) {
  const Fields eventLog =
      defaultRow("EventLog", {"", "EVT_WARNING", "", "12", "", "", "", "", "", "text"});
  store(eventLog);
  TForm10& f = openDefault();
  EXPECT_TRUE(f.CheckBox6->Checked());
  EXPECT_EQ(f.ComboBoxEx1->ItemIndex(), 4);
  f.RadioButton6->SetChecked(true);
  save(f);
  EXPECT_THAT(stored(), ElementsAre(defaultRow("Visual", {"Alert"}), eventLog));
}

TEST_F(NotificationManager, TheBoxesSwitchTheirFields) {
  TForm10& f = openDefault();
  // MAPI empties the sender; SMTP puts "Vantorel" back over what was typed.
  f.Edit2->SetText("me@example.test");
  f.RadioButton9->SetChecked(true);
  EXPECT_EQ(f.Edit2->Text(), "");
  EXPECT_FALSE(f.Edit2->Enabled());
  EXPECT_FALSE(f.RadioButton1->Enabled());
  f.RadioButton8->SetChecked(true);
  EXPECT_EQ(f.Edit2->Text(), "Vantorel");
  EXPECT_TRUE(f.Edit2->Enabled());
  EXPECT_EQ(f.Edit2->Color(), vcl::clWindow);

  // Unticking "Play Sound File" keeps the file, so a WAV row is still
  // written; the speaker alone writes none.
  EXPECT_FALSE(f.Edit3->Enabled());
  f.CheckBox10->SetChecked(true);
  EXPECT_TRUE(f.Edit3->Enabled());
  EXPECT_TRUE(f.Button3->Enabled());
  f.Edit3->SetText("a.wav");
  f.CheckBox10->SetChecked(false);
  EXPECT_EQ(f.Edit3->Text(), "a.wav");
  EXPECT_EQ(f.Edit3->Color(), vcl::clBtnFace);
  EXPECT_EQ(console::actionRows(f.Settings(), f.Key()).size(), 1u);
  f.Edit3->SetText("");
  f.CheckBox1->SetChecked(true);
  EXPECT_TRUE(console::actionRows(f.Settings(), f.Key()).empty());

  // Unticking empties the fields of these boxes, so no row is written.
  f.CheckBox9->SetChecked(true);
  f.ListBox2->Items()->Add("PC1");
  f.Edit14->SetText("x");
  f.CheckBox7->SetChecked(true);
  f.Edit13->SetText("C:\\logs");
  f.CheckBox8->SetChecked(true);
  f.Edit15->SetText("a.exe");
  EXPECT_TRUE(f.Button5->Enabled());
  for (vcl::TCheckBox* box : {f.CheckBox9, f.CheckBox7, f.CheckBox8}) box->SetChecked(false);
  EXPECT_EQ(f.ListBox2->ItemCount(), 0);
  EXPECT_EQ(f.Edit14->Text(), "");
  EXPECT_EQ(f.Edit13->Text(), "");
  EXPECT_EQ(f.Edit15->Text(), "");
  EXPECT_FALSE(f.Button4->Enabled());
  EXPECT_FALSE(f.SpeedButton10->Enabled());
  EXPECT_TRUE(console::actionRows(f.Settings(), f.Key()).empty());

  // The FTP choice switches the six FTP fields.
  f.CheckBox2->SetChecked(true);
  EXPECT_TRUE(f.Edit6->Enabled());
  EXPECT_TRUE(f.Edit9->Enabled());
  f.RadioButton17->SetChecked(true);
  EXPECT_FALSE(f.Edit11->Enabled());
  EXPECT_EQ(f.Edit7->Color(), vcl::clBtnFace);
}

// A loaded log folder ticks its box when the page is shown.
TEST_F(NotificationManager, TheLogFileBoxIsTickedWhenItsPageShowsAFolder) {
  store(defaultRow("LogFile", {"C:\\logs", "", "", "", "", "", "", "", "", "text"}));
  TForm10& f = openDefault();
  EXPECT_EQ(f.Edit13->Text(), "C:\\logs");
  EXPECT_FALSE(f.CheckBox7->Checked());
  f.PageControl1->SetActivePage(f.TabSheet7);
  EXPECT_TRUE(f.CheckBox7->Checked());
  EXPECT_TRUE(f.Memo2->Enabled());
  EXPECT_EQ(f.Memo2->Text(), "text");
}

TEST_F(NotificationManager, ASystemsSetInEitherView) {
  // Entire Network: the domain is the task pane's label, which a click
  // leaves on the selected system's domain.
  select(console::kEntireNetwork, "\\\\PC1");
  Form1->Domaintxt->SetCaption("DOM");
  store({"DOM\\\\PC1", "\\\\PC1", "DOM", "Visual", "Warning", "", "", "", "", "", "", "", "", ""});
  store(defaultRow("Visual", {"Alert"}));
  TForm10& f = openSelected();
  EXPECT_EQ(f.Caption(), "DOM\\\\PC1");
  EXPECT_EQ(f.OK->Caption(), "Update");
  EXPECT_TRUE(f.RadioButton7->Checked());
  f.CheckBox4->SetChecked(true);
  save(f);
  EXPECT_THAT(stored(),
              ElementsAre(defaultRow("Visual", {"Alert"}),
                          Fields{"DOM\\\\PC1", "\\\\PC1", "DOM", "Visual", "Warning", "", "", "",
                                 "", "", "", "", "", ""},
                          Fields{"DOM\\\\PC1", "\\\\PC1", "DOM", "Reboot", "Reboot", "NoForce", "",
                                 "", "", "", "", "", "", ""}));
  EXPECT_TRUE(Form1->Enabled());

  // Monitored Systems: the domain of the system's first monitoring item;
  // the caption still reads the label.
  engine::Form20->Notifications->EmptyTable();
  addItem({"SALES\\\\PC2", "\\\\PC2", "SALES", "PING"});
  select(console::kMonitoredOnly, "\\\\PC2");
  Form1->Domaintxt->SetCaption("DOM");
  TForm10& g = openSelected();
  EXPECT_EQ(g.Caption(), "DOM\\\\PC2");
  EXPECT_EQ(g.OK->Caption(), "OK");
  g.RadioButton11->SetChecked(true);
  save(g);
  EXPECT_THAT(stored(), ElementsAre(Fields{"SALES\\\\PC2", "\\\\PC2", "SALES", "Service", "Stop",
                                           "", "", "", "", "", "", "", "", ""}));

  // A system without items has no domain; no selection is the Default set.
  select(console::kMonitoredOnly, "\\\\PC3");
  EXPECT_EQ(openSelected().Key().domainServer(), "\\\\PC3");
  closeManager();
  Form1->MonitoredServerView->SetSelected(nullptr);
  EXPECT_TRUE(openSelected().Key().isDefault);
  EXPECT_EQ(Form10->Caption(), "Default Notifications");
}

class RepositoryQuestion : public console_testing::NotificationManagerTest {};

TEST_F(RepositoryQuestion, IsAskedAfterTheFirstSaveOfASetOnly) {
  // Yes: the repository dialog, modal, while the pages still hold the values.
  TForm10& f = openDefault();
  f.RadioButton6->SetChecked(true);
  ExpectMessageBox("Would you like to add the selected Notification items the \"Notification "
                   "Items Repository\" for future use?",
                   vcl::mrYes);
  bool sawPages = false;
  ExpectModal([&](vcl::TCustomForm& form) {
    EXPECT_NE(dynamic_cast<console::TForm19*>(&form), nullptr);
    sawPages = Form10 && Form10->RadioButton6->Checked();
    form.Close();
  });
  f.OK->Click();
  ProcessMessages();
  EXPECT_TRUE(sawPages);
  EXPECT_EQ(Form10, nullptr);
  EXPECT_EQ(stored().size(), 1u);

  // An update: no question.
  TForm10& g = openDefault();
  g.RadioButton7->SetChecked(true);
  g.OK->Click();
  ProcessMessages();
  EXPECT_EQ(Form10, nullptr);

  // No: nothing more. The preference off: no question.
  engine::Form20->Notifications->EmptyTable();
  ExpectMessageBox("Notification Items Repository", vcl::mrNo);
  openDefault().OK->Click();
  ProcessMessages();
  console::Form9->CheckBox4->SetChecked(false);
  openDefault().OK->Click();
  ProcessMessages();
  EXPECT_EQ(ShownBoxes().size(), 2u);
  EXPECT_EQ(Form10, nullptr);
}

// The save runs in one transaction: a failure half-way keeps the old set,
// is logged and shown, and the dialog stays open with what was entered.
TEST_F(NotificationManager, ARefusedSaveKeepsTheOldSetAndTheDialog) {
  const std::vector<Fields> old = {defaultRow("Visual", {"Alert"}),
                                   defaultRow("Reboot", {"Reboot", "Force"})};
  for (const Fields& row : old) store(row);
  TForm10& f = openDefault();
  f.ListBox1->Items()->Add("ann@example.test");
  f.CheckBox10->SetChecked(true);
  f.Edit3->SetText("a.wav");
  f.CheckBox8->SetChecked(true);
  // The third row of the new set cannot be inserted.
  int status = 0;
  const std::string out = db_test::sqliteTool(
      engine::Form20->Database1->FileName(),
      "CREATE TRIGGER third BEFORE INSERT ON Notifications WHEN (SELECT COUNT(*) FROM "
      "Notifications) >= 2 BEGIN SELECT RAISE(ABORT, 'the disk is full'); END;",
      &status);
  ASSERT_EQ(status, 0) << out;
  ExpectMessageBox("Unable to save the notification actions", vcl::mrOk);
  f.OK->Click();
  ProcessMessages();
  EXPECT_EQ(stored(), old);
  ASSERT_EQ(Form10, &f);
  EXPECT_TRUE(f.Visible());
  EXPECT_EQ(f.OK->Caption(), "Update");
  EXPECT_EQ(f.Settings().addresses.size(), 1u);
  EXPECT_FALSE(Form1->Enabled());
  EXPECT_THAT(ShownBoxes()[0].Text, ::testing::HasSubstr("the disk is full"));
  EXPECT_THAT(LogTexts(), ::testing::Contains(::testing::HasSubstr(
                              "Notification actions of Default not saved, the stored ones kept")));

  // The table object is usable again: once the database takes it, the same
  // dialog saves.
  db_test::sqliteTool(engine::Form20->Database1->FileName(), "DROP TRIGGER third;");
  save(f);
  EXPECT_EQ(Form10, nullptr);
  EXPECT_EQ(stored().size(), 5u);  // the loaded two and the three added
}

// The engine's alert routine reads the set on the pass thread while the
// console replaces it: it finds the old set or the new one, never none or a
// mixture.
TEST_F(NotificationManager, AnAlertDuringSavesFindsTheOldSetOrTheNew) {
  const std::vector<std::string> setA = {"Email", "Visual"};
  const std::vector<std::string> setB = {"WAV", "Reboot", "Run"};
  store(defaultRow("Email", {"ann@example.test;", "", "Vantorel", "Plain"}));
  store(defaultRow("Visual", {"Alert"}));
  std::atomic<bool> done{false};
  std::atomic<int> reads{0};
  std::vector<std::string> wrong;
  std::thread reader([&] {
    while (!done) {
      std::vector<std::string> types;
      for (const auto& row :
           engine::applyingNotifications(*engine::Form20->Notifications, "DOM\\\\PC1"))
        types.push_back(row.type);
      if (types != setA && types != setB) {
        std::string seen;
        for (const auto& t : types) seen += t + " ";
        wrong.push_back(seen);
      }
      ++reads;
    }
  });
  for (int i = 0; i < 20; ++i) {
    TForm10& f = openDefault();
    if (i % 2 == 0) {
      f.ListBox1->Clear();
      f.RadioButton14->SetChecked(true);
      f.CheckBox10->SetChecked(true);
      f.Edit3->SetText("a.wav");
      f.CheckBox4->SetChecked(true);
      f.CheckBox8->SetChecked(true);
    } else {
      f.Edit3->SetText("");
      f.CheckBox4->SetChecked(false);
      f.CheckBox8->SetChecked(false);
      f.ListBox1->Items()->Add("ann@example.test");
      f.RadioButton6->SetChecked(true);
    }
    save(f);
  }
  const int seen = reads;
  done = true;
  reader.join();
  EXPECT_THAT(wrong, ElementsAre());
  EXPECT_GT(seen, 0);
}

TEST_F(NotificationManager, ThePagesAsDesigned) {
  TForm10& f = openDefault();
  EXPECT_EQ(f.PageControl1->PageCount(), 9);
  const char* names[] = {"email",    "network-message", "audio",    "visual",  "web",
                         "event-log", "log-file",       "other", "external"};
  for (int i = 0; i < 9; ++i) {
    f.PageControl1->SetActivePage(f.PageControl1->Pages(i));
    RenderToPng(f, std::string("notification-manager-") + names[i]);
  }
}

}  // namespace
