// The alert dialogs on the console's model network: an alert's details out
// of the all-alerts window (TForm8) and out of one system's alerts (TForm26,
// TForm22), their dismissals and maintenance entry, and the system's alert
// history (TForm35).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QMouseEvent>
#include <atomic>
#include <map>
#include <thread>

#include "console/alert_acceptance.h"
#include "console/state_icons.h"
#include "engine/update_web.h"
#include "grid/html_literal.h"
#include "platform/runtime/exceptions.h"
#include "tests/console/alert_dialogs_fixture.h"

namespace {

using console::Form31;
using console::TForm22;
using console::TForm26;
using console::TForm35;
using console::TForm8;
using engine::Form20;
using ::testing::ElementsAre;

// Drives the alert windows as a user would and checks the alert tables, the item marks, the
// console's views and its alert panel afterwards. The fixture's four alerts are the starting
// point: 31 and 32 open and 30 accepted on MAILHOST, 41 open on OLDBOX. Window work finishes
// through the message queue, so tests pump messages until a condition holds before they read a
// window or expect it gone. Answers to modal windows and message boxes are registered before the
// call that opens them. The helpers here open windows and read them back as text.
class AlertDialogsTest : public console_testing::AlertDialogs {
 protected:
  // A user's double-click on a row of a data grid: the mouse reaches the
  // table's viewport.
  static void doubleClickRow(vcl::TDBGrid& grid, int row) {
    // The view must be a scroll area, as its mouse events are delivered to the inner viewport. The
    // assertion returns from this helper alone, not from the calling test.
    auto* area = qobject_cast<QAbstractScrollArea*>(grid.View());
    ASSERT_NE(area, nullptr);
    QWidget* port = area->viewport();
    // Aims at the middle of a row 18 pixels high: row 0 gives y = 9 and row 1 gives y = 27.
    const QPoint at(30, row * 18 + 9);
    // Qt reports a double-click as press, release, double-click, release, and the same order is
    // sent here. The flag says whether the left button is down after the event, so it is false for
    // both releases.
    const std::pair<QEvent::Type, bool> steps[] = {{QEvent::MouseButtonPress, true},
                                                   {QEvent::MouseButtonRelease, false},
                                                   {QEvent::MouseButtonDblClick, true},
                                                   {QEvent::MouseButtonRelease, false}};
    for (const auto& [type, held] : steps) {
      QMouseEvent e(type, QPointF(at), QPointF(port->mapToGlobal(at)), Qt::LeftButton,
                    held ? Qt::MouseButtons(Qt::LeftButton) : Qt::MouseButtons(), Qt::NoModifier);
      // sendEvent delivers at once, so the event may live on the stack and its handlers have run
      // when the call returns.
      QCoreApplication::sendEvent(port, &e);
    }
  }
  // Form31 shown on the open alerts, and TForm8 opened by a double-click on
  // the row of its grid.
  TForm8* openForm8(int row) {
    Form31->Show();
    // The grid must have rows before a click can hit one. This is an EXPECT because an ASSERT
    // cannot be used in a function that returns a value; a failure is recorded and the caller may
    // get nullptr.
    EXPECT_TRUE(PumpUntil([] { return Form31->DBGrid1->RowCount() >= 1; }));
    doubleClickRow(*Form31->DBGrid1, row);
    ProcessMessages();
    return openForm<TForm8>();
  }
  // The network view with entry selected, as the console shows it.
  void selectNetwork(const std::string& caption) {
    browseOffice();
    select(form->serverview, caption);
    form->Domaintxt->SetCaption("OFFICE");
  }
  static std::string shown(console::TAlertDetailsForm& d) {
    // Order of the parts: system, domain, time, date, type, description.
    return d.DBText1->Caption() + "|" + d.DBText2->Caption() + "|" + d.DBText3->Caption() + "|" +
           d.DBText4->Caption() + "|" + d.DBText5->Caption() + "|" + d.DBMemo1->Text();
  }
  static void checkCaptions(console::TAlertDetailsForm& d) {
    EXPECT_EQ(d.Caption(), "Alert Details");
    std::vector<std::string> labels;
    for (vcl::TLabel* l : {d.Label1, d.Label2, d.Label3, d.Label4, d.Label5, d.Label6})
      labels.push_back(l->Caption());
    EXPECT_THAT(labels,
                ElementsAre("Time:", "Date:", "System:", "Domain:", "Type:", "Description..."));
    EXPECT_EQ(d.Button2->Caption(), "Dismiss");
    EXPECT_EQ(d.Button5->Caption(), "Dismiss All");
    EXPECT_EQ(d.Button3->Caption(), "Maintenance");
    EXPECT_EQ(d.Button1->Caption(), "Close");
    EXPECT_TRUE(d.DBMemo1->ReadOnly());
  }
};

TEST_F(AlertDialogsTest, Form8BrowsesTheOpenAlertsAndDismissesOne) {
  // MAILHOST's other open alert accepted: the dismissal leaves it none.
  ASSERT_TRUE(Form20->AlertingServers->Locate("AlertMonitorRef", kMailDisk));
  // Edit, set and Post work on the row that Locate found, so Locate has to succeed first. With 32
  // accepted, the open alerts are 31 and 41, in that order.
  Form20->AlertingServers->Edit();
  Form20->AlertingServers->FieldByName("Accepted").SetAsString("True");
  Form20->AlertingServers->Post();
  selectMonitored("\\\\MAILHOST");
  // Kept for comparison: after the dismissal the system has no open alert left and its picture
  // must differ from this one.
  const int alertingIcon = entry(form->MonitoredServerView, "\\\\MAILHOST")->ImageIndex();
  fillAlertPanel();

  TForm8* details = openForm8(0);
  ASSERT_NE(details, nullptr);
  // The list behind is disabled while the details are open and must be enabled again once they
  // close.
  EXPECT_FALSE(Form31->Enabled());
  checkCaptions(*details);
  // This window has no "Edit" button, so the pointer is null; TForm22 has one.
  EXPECT_EQ(details->Button4, nullptr);
  const std::string service =
      "\\\\MAILHOST|OFFICE|11:00:00|12/12/2026|Service|Service \"SMTPSVC\" is not running";
  // The fields fill through the message queue, so the text is awaited rather than read once.
  EXPECT_TRUE(PumpUntil([&] { return shown(*details) == service; })) << shown(*details);
  details->BitBtn2->Click();
  EXPECT_TRUE(PumpUntil([&] { return details->DBText1->Caption() == "\\\\OLDBOX"; }));
  EXPECT_EQ(details->DBText5->Caption(), "Disk");
  // The details and the list share one position: moving on from the first alert also moves the
  // grid behind to row 1.
  EXPECT_EQ(Form31->DBGrid1->Row(), 1);
  details->BitBtn1->Click();
  EXPECT_TRUE(PumpUntil([&] { return shown(*details) == service; })) << shown(*details);
  RenderToPng(*details, "alert_details_form8");

  details->Button2->Click();

  EXPECT_FALSE(details->Button3->Enabled());
  // Only 31 has changed: 30 and 32 were accepted before the click, and 41 belongs to the other
  // system.
  EXPECT_THAT(acceptance(), ElementsAre("31:True", "30:True", "41:False", "32:True"));
  // The mark of 31 went with its dismissal, which leaves the mark of 41.
  EXPECT_THAT(marks(), ElementsAre(kOldDisk));
  expectAlertPanelCleared();
  EXPECT_NE(entry(form->MonitoredServerView, "\\\\MAILHOST")->ImageIndex(), alertingIcon);
  EXPECT_TRUE(PumpUntil([] { return openForm<TForm8>() == nullptr; }));
  EXPECT_TRUE(Form31->Enabled());
  // The dismissed alert has left the list, and only the one of OLDBOX remains.
  EXPECT_EQ(Form31->DBGrid1->RowCount(), 1);
}

TEST_F(AlertDialogsTest, Form8MaintenancePutsTheSystemIntoMaintenanceOnce) {
  fillAlertPanel();
  // The open alerts in table order are 31, 41 and 32, so row 1 is 41.
  TForm8* details = openForm8(1);  // OLDBOX
  ASSERT_NE(details, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return details->DBText1->Caption() == "\\\\OLDBOX"; }));

  details->Button3->Click();

  EXPECT_FALSE(details->Button3->Enabled());
  // After "Maintenance" in this window a single dismissal is no longer offered, but "Dismiss All"
  // still is.
  EXPECT_FALSE(details->Button2->Enabled());
  EXPECT_TRUE(details->Button5->Enabled());
  // The key is the domain directly followed by the system name with its two leading backslashes.
  EXPECT_TRUE(Form20->MaintenanceMode->Locate("ServerDomainName", "OFFICE\\\\OLDBOX"));
  EXPECT_EQ(Form20->MaintenanceMode->FieldByName("ServerName").AsString(), "\\\\OLDBOX");
  EXPECT_EQ(Form20->MaintenanceMode->Fields[3].AsString(), "OFFICE");
  // The alert stays open; GetAlertUpdates leaves the window shown.
  EXPECT_THAT(acceptance(), ElementsAre("31:False", "30:True", "41:False", "32:False"));
  EXPECT_TRUE(Form31->Visible());
  expectAlertPanelCleared();
  details->Button1->Click();
  EXPECT_TRUE(PumpUntil([] { return openForm<TForm8>() == nullptr; }));
  EXPECT_TRUE(Form31->Enabled());
}

// Edge case: "Maintenance" for a system already in MaintenanceMode adds
// no second row; TForm22's leaves its "Dismiss" enabled.
TEST_F(AlertDialogsTest, MaintenanceOfASystemInMaintenanceAddsNoSecondRowAndForm22KeepsDismiss) {
  // DESK07 is in maintenance in the model network already, and this gives it an open alert so that
  // its list has a row to open.
  alert("\\\\DESK07", "11:20:00", "PING", "Request timed out", "False", "71");
  selectMonitored("\\\\DESK07");
  // The steps are registered first because ShowSystemAlerts below shows the window modally and
  // returns when it is closed. They therefore have to end with a click on the list's "Close".
  ExpectModal([&](vcl::TCustomForm& f) {
    auto& list = dynamic_cast<TForm26&>(f);
    ASSERT_TRUE(PumpUntil([&] { return list.DBGrid1->RowCount() == 1; }));
    // Calls the grid's handler directly, without mouse events; it opens the details for the
    // current row.
    list.DBGrid1->OnDblClick(list.DBGrid1);
    TForm22* details = openForm<TForm22>();
    ASSERT_NE(details, nullptr);
    EXPECT_FALSE(list.Enabled());
    details->Button3->Click();
    EXPECT_FALSE(details->Button3->Enabled());
    EXPECT_TRUE(details->Button2->Enabled());
    details->Button1->Click();
    // The details close through the message queue, and the list is usable again only after that.
    ASSERT_TRUE(PumpUntil([] { return openForm<TForm22>() == nullptr; }));
    EXPECT_TRUE(list.Enabled());
    list.Button2->Click();
  });
  console::ShowSystemAlerts();
  // Three rows, with DESK07 once. The key of the last one has no backslashes because its name has
  // none: the domain and the name are simply joined.
  EXPECT_EQ(column(*Form20->MaintenanceMode, "ServerDomainName"),
            (std::vector<std::string>{"OFFICE\\\\BETA", "OFFICE\\\\DESK07", "OFFICEedge-router"}));
}

TEST_F(AlertDialogsTest, Form26ListsItsSystemsOpenAlertsAndHandsTheRowToTheItemDetails) {
  selectMonitored("\\\\MAILHOST");
  std::vector<std::string> handed;
  // Records the item of the row the table stands on at the moment of the call. It refers to a
  // local variable of this test, so it must not outlive it; the fixture's TearDown removes it.
  console::Seams.Dialogs.MonitoringItemDetails = [&](db::TTable* alerts) {
    handed.push_back(alerts->FieldByName("AlertMonitorRef").AsString());
  };
  ExpectModal([&](vcl::TCustomForm& f) {
    auto& list = dynamic_cast<TForm26&>(f);
    EXPECT_EQ(console::Form26, &list);
    EXPECT_EQ(list.AlertingSystemName.get(), "OFFICE\\\\MAILHOST");
    EXPECT_EQ(list.Caption(), "Alert Details for System");
    // Two of the four alerts fit: 30 is accepted already and 41 belongs to OLDBOX.
    ASSERT_TRUE(PumpUntil([&] { return list.DBGrid1->RowCount() == 2; }));
    std::vector<std::string> titles, rows;
    for (int c = 0; c < list.DBGrid1->ColumnCount(); ++c)
      titles.push_back(list.DBGrid1->ColumnTitle(c));
    EXPECT_THAT(titles, ElementsAre("Time", "Date", "AlertType", "Responce"));
    for (int r = 0; r < 2; ++r)
      rows.push_back(list.DBGrid1->CellText(0, r) + " " + list.DBGrid1->CellText(2, r));
    EXPECT_THAT(rows, ElementsAre("11:00:00 Service", "11:10:00 Disk"));
    EXPECT_EQ(list.Button4->Caption(), "Refresh");
    EXPECT_EQ(list.Button3->Caption(), "Dismiss All");
    EXPECT_EQ(list.Button2->Caption(), "Close");
    EXPECT_EQ(list.Refresh1->Caption(), "Refresh");
    EXPECT_EQ(list.EditMonitoringItem1->Caption(), "Edit Monitoring Item");
    RenderToPng(list, "system_alerts_form26");

    // The filtered table's position decides which alert is handed on. On the last row that is 32,
    // so the menu item must record it first; moving to the first row then makes "Edit" in the
    // details record 31.
    Form20->AlertingServersFiltered1->Last();
    list.EditMonitoringItem1->Click();
    // TForm22 on the first alert: its "Edit" hands that one on.
    Form20->AlertingServersFiltered1->First();
    list.DBGrid1->OnDblClick(list.DBGrid1);
    TForm22* details = openForm<TForm22>();
    ASSERT_NE(details, nullptr);
    checkCaptions(*details);
    ASSERT_NE(details->Button4, nullptr);
    EXPECT_EQ(details->Button4->Caption(), "Edit");
    EXPECT_TRUE(PumpUntil([&] { return details->DBText5->Caption() == "Service"; }));
    RenderToPng(*details, "alert_details_form22");
    details->Button4->Click();
    details->Button1->Click();
    // Both windows are closed here, the details first, so that the modal call below can return.
    list.Button2->Click();
  });
  console::ShowSystemAlerts();
  EXPECT_THAT(handed, ElementsAre(kMailDisk, kMailService));
  // The global pointer is cleared when the window is gone, which happens through the message queue
  // and so is awaited.
  EXPECT_TRUE(PumpUntil([] { return console::Form26 == nullptr; }));
}

TEST_F(AlertDialogsTest, Form26WithNothingSelectedShowsItselfEmpty) {
  form->MonitoredSystems1->Click();
  ProcessMessages();
  // No modal steps are registered: with nothing selected the window is shown without being modal
  // and the call returns with it still open.
  console::ShowSystemAlerts();
  TForm26* list = console::Form26;
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->Visible());
  EXPECT_FALSE(list->FormState().Contains(vcl::TFormStateItem::fsModal));
  EXPECT_EQ(list->DBGrid1->RowCount(), 0);
  list->Button2->Click();
  EXPECT_TRUE(PumpUntil([] { return console::Form26 == nullptr; }));
}

// Edge case: "Dismiss All" with an alert whose mark is gone accepts it
// anyway; the same walk in each of the three windows.
class DismissAll : public AlertDialogsTest, public ::testing::WithParamInterface<const char*> {
 protected:
  // "OverView" as the web console reads it: system, status, alert, time.
  static std::vector<std::string> overview() {
    std::vector<std::string> rows;
    db::TTable& t = *engine::Form20->OverView;
    for (t.First(); !t.Eof(); t.Next())
      rows.push_back(t.Fields[1].AsString() + " " + t.Fields[4].AsString() + " " +
                     t.Fields[5].AsString() + " " + t.Fields[6].AsString());
    return rows;
  }
};

TEST_P(DismissAll, AcceptsAlertsWithoutMarks) {
  const std::string window = GetParam();
  // Brings the overview up to date with the fixture's alerts first, so that a later difference
  // comes from the dismissal and not from a table that was out of date.
  engine::rebuildOverView(*engine::Form20);
  const std::vector<std::string> before = overview();
  fillAlertPanel();
  selectMonitored("\\\\MAILHOST");
  // The answer has to be waiting before the click that asks the question.
  ExpectMessageBox(console::kAcceptAllQuestion, vcl::mrYes);
  if (window == "TForm8") {
    Form31->Show();
    console::ShowAlertDetails();
    ASSERT_NE(openForm<TForm8>(), nullptr);
    openForm<TForm8>()->Button5->Click();
    EXPECT_TRUE(PumpUntil([] { return openForm<TForm8>() == nullptr; }));
    EXPECT_TRUE(Form31->Enabled());
    // The all-alerts window accepts across systems, so 41 on OLDBOX is accepted as well. The other
    // two windows stay within MAILHOST and leave 41 and its mark alone.
    EXPECT_THAT(acceptance(), ElementsAre("31:True", "30:True", "41:True", "32:True"));
    EXPECT_THAT(marks(), ElementsAre());
  } else {
    ExpectModal([&](vcl::TCustomForm& f) {
      auto& list = dynamic_cast<TForm26&>(f);
      if (window == "TForm26") {
        list.Button3->Click();
        // No click on "Close" follows for this window, unlike in the walk through TForm22 below.
        return;
      }
      list.DBGrid1->OnDblClick(list.DBGrid1);
      ASSERT_NE(openForm<TForm22>(), nullptr);
      openForm<TForm22>()->Button5->Click();
      EXPECT_TRUE(PumpUntil([] { return openForm<TForm22>() == nullptr; }));
      EXPECT_TRUE(list.Enabled());
      list.Button2->Click();
    });
    console::ShowSystemAlerts();
    EXPECT_THAT(acceptance(), ElementsAre("31:True", "30:True", "41:False", "32:True"));
    EXPECT_THAT(marks(), ElementsAre(kOldDisk));
  }
  expectAlertPanelCleared();
  // The mouse pointer must be back to normal once the walk is over.
  EXPECT_EQ(vcl::Screen->Cursor(), vcl::crDefault);
  EXPECT_EQ(ShownBoxes().at(0).Type, vcl::TMsgDlgType::mtConfirmation);
  // The web console's overview shows the dismissal as a rebuild would.
  const std::vector<std::string> after = overview();
  // Makes the comparison below worth something: the overview must have changed without a rebuild,
  // and the rebuild must then find nothing more to change.
  EXPECT_NE(after, before);
  engine::rebuildOverView(*engine::Form20);
  EXPECT_EQ(after, overview());
}

// The names are compared as text in the test body; TForm22 is handled by the path left after the
// other two.
INSTANTIATE_TEST_SUITE_P(Windows, DismissAll, ::testing::Values("TForm8", "TForm26", "TForm22"));

// Edge case: GetAlertUpdates leaves the console alert panel at "-"
// whether alerts are open or not; with none it hides the window.
TEST_F(AlertDialogsTest, GetAlertUpdatesClearsTheAlertPanelInEveryCase) {
  for (bool open : {true, false}) {
    SCOPED_TRACE(open ? "open alerts" : "none open");
    if (!open) {
      db::TTable& alerts = *Form20->AlertingServers;
      // Accepts every row, so that the second round starts with no open alert. The table is walked
      // directly, not through the list's view, and accepted rows stay in it.
      for (alerts.First(); !alerts.Eof(); alerts.Next()) {
        alerts.Edit();
        alerts.FieldByName("Accepted").SetAsString("True");
        alerts.Post();
      }
    }
    // Filled again in each round, since the round before has left the panel at "-".
    fillAlertPanel();
    Form31->Show();
    Form31->GetAlertUpdates();
    expectAlertPanelCleared();
    // The window was shown just before, so being hidden in the second round is the work of
    // GetAlertUpdates.
    EXPECT_EQ(Form31->Visible(), open);
  }
}

// "Dismiss All" of the all-alerts window redraws only the systems whose
// alerts it accepted, and leaves both views as a full refresh would.
TEST_F(AlertDialogsTest, DismissAllLeavesTheViewsAsAFullRefreshWould) {
  // Takes a picture number for each entry of both views. The prefix keeps a system that appears in
  // both under two separate keys.
  const auto pictures = [&] {
    std::map<std::string, int> shown;
    for (auto [view, prefix] : {std::pair{form->serverview, "network "},
                                std::pair{form->MonitoredServerView, "monitored "}})
      for (int i = 0; i < view->Items()->Count(); ++i)
        shown[prefix + view->Items()->Item(i)->Caption()] = view->Items()->Item(i)->ImageIndex();
    return shown;
  };
  // Both views are filled and refreshed before the dismissal, so that the later comparison
  // concerns the dismissal alone.
  form->ShowMonitoredSystems();
  form->RefreshNetworkResurces();
  ProcessMessages();
  vcl::TListItem* mailhost = entry(form->MonitoredServerView, "\\\\MAILHOST");
  ASSERT_NE(mailhost, nullptr);
  // Makes sure the system shows an alert picture to begin with; otherwise the later check that it
  // shows none would prove nothing.
  ASSERT_TRUE(console::icons::isAlertIcon(mailhost->ImageIndex()));
  fillAlertPanel();
  Form31->Show();
  ProcessMessages();
  ExpectMessageBox(console::kAcceptAllQuestion, vcl::mrYes);
  Form31->Button3->Click();
  ProcessMessages();
  EXPECT_THAT(acceptance(), ElementsAre("31:True", "30:True", "41:True", "32:True"));
  // Taken before the full refresh below, so it holds what the dismissal itself drew. A system that
  // was skipped wrongly would get a new picture in the refresh and make the two maps differ.
  const std::map<std::string, int> after = pictures();
  EXPECT_FALSE(console::icons::isAlertIcon(after.at("monitored \\\\MAILHOST")));
  form->RefreshNetworkResurces();
  ProcessMessages();
  EXPECT_EQ(after, pictures());
}

TEST_F(AlertDialogsTest, TheWalkEndsWithAnErrorWhenAnAcceptedRowStaysInItsView) {
  // A view that keeps accepted rows: every alert of the table.
  db::TTable everything(nullptr);
  // A table object of its own on the same data, with no filter set, so that accepting a row does
  // not remove it from the view as the walk expects.
  everything.SetDatabase(Form20->Database1);
  everything.SetTableName("AlertingServers");
  everything.Open();
  ExpectMessageBox(console::kAcceptAllQuestion, vcl::mrYes);
  // The walk relies on an accepted row leaving the view to reach the next one. Here the first row
  // stays, and the walk must stop with an exception instead of running on.
  EXPECT_THROW(console::AcceptAllAlerts(everything, false), rtl::Exception);
  EXPECT_EQ(vcl::Screen->Cursor(), vcl::crDefault);
  // Only the first row was accepted before the walk stopped: 41 and 32 are still open. The pointer
  // is restored on this path too.
  EXPECT_THAT(acceptance(), ElementsAre("31:True", "30:True", "41:False", "32:False"));
}

TEST_F(AlertDialogsTest, ADismissAfterTheWebConsoleAcceptedTheRowKeepsTheNewerMark) {
  Form31->Show();
  console::ShowAlertDetails();
  TForm8* details = openForm<TForm8>();
  ASSERT_NE(details, nullptr);
  // The details must already show alert 31 before the other thread changes it, because the test is
  // about a window whose row is out of date.
  ASSERT_TRUE(PumpUntil([&] { return details->DBText5->Caption() == "Service"; }));
  // Meanwhile, on a thread of its own as the web console's, the alert is
  // accepted and its item alerts again: a newer alert with the item's mark.
  std::thread([] {
    db::TTable& alerts = *Form20->AlertingServers;
    ASSERT_TRUE(alerts.Locate("AlertMonitorRef", kMailService));
    alerts.Edit();
    alerts.FieldByName("Accepted").SetAsString("True");
    alerts.Post();
    db::TTable& marks = *Form20->AlertingMonitors;
    ASSERT_TRUE(marks.Locate("monitemref", kMailService));
    // The old mark is deleted and a new one added at the end, so the marks are now 41 followed by
    // 31, and the table holds two alerts for item 31.
    marks.Delete();
    alert("\\\\MAILHOST", "11:30:00", "Service", "Service \"SMTPSVC\" is not running", "False",
          kMailService);
  }).join();
  fillAlertPanel();

  details->Button2->Click();

  // The last row is the newer alert of the same item. It must stay open, since the click was meant
  // for the first row, which is accepted already.
  EXPECT_THAT(acceptance(), ElementsAre("31:True", "30:True", "41:False", "32:False", "31:False"));
  // Removing the mark by item alone would also take the one that belongs to the newer alert.
  EXPECT_THAT(marks(), ElementsAre(kOldDisk, kMailService));
  expectAlertPanelCleared();
  EXPECT_TRUE(PumpUntil([] { return openForm<TForm8>() == nullptr; }));
}

// ---- the history

class AlertHistoryTest : public AlertDialogsTest {
 protected:
  // The history window the console opens now.
  TForm35* openHistory() {
    TForm35* before = openForm<TForm35>();
    console::Seams.Dialogs.AlertHistory();
    TForm35* now = openForm<TForm35>();
    // The same window as before the call, or none in either case, counts as nothing opened. The
    // search returns the first window of the class, so an older history window should be closed
    // before this is called.
    return now == before ? nullptr : now;
  }
  static std::vector<std::string> rows(TForm35& h) {
    std::vector<std::string> out;
    for (int r = 0; r < h.SmartGrid1->RowCount(); ++r) {
      std::string line;
      // Five cells are joined with four bars. The first column is blank, so lines start with a
      // bar, and a row with nothing in it reads "||||".
      for (int c = 0; c < 5; ++c) line += (c ? "|" : "") + h.SmartGrid1->Cells(c, r);
      out.push_back(line);
    }
    return out;
  }
};

// Edge case: the history lists accepted and open alerts alike, in
// table order.
TEST_F(AlertHistoryTest, ListsAcceptedAndOpenAlertsInTableOrder) {
  selectNetwork("\\\\MAILHOST");
  // Goes through the menu item, while the tests below call the console's hook directly.
  form->AlertHistory1->Click();
  TForm35* history = openForm<TForm35>();
  ASSERT_NE(history, nullptr);
  EXPECT_EQ(history->Caption(), "\\\\MAILHOST Alert Histroy");
  // The order is that of the table, not of the clock: 09:00:00 stands between 11:00:00 and
  // 11:10:00. The accepted alert 30 is listed, and the one of OLDBOX is left out.
  EXPECT_THAT(rows(*history),
              ElementsAre("|Date|Time|Alert Type|Description",
                          "|12/12/2026|11:00:00|Service|Service \"SMTPSVC\" is not running",
                          "|12/12/2026|09:00:00|PING|Request timed out",
                          "|12/12/2026|11:10:00|Disk|Free space on D: below 5%"));
  EXPECT_EQ(history->Button1->Caption(), "Close");
  RenderToPng(*history, "alert_history_form35");
  history->Button1->Click();
  EXPECT_TRUE(PumpUntil([] { return openForm<TForm35>() == nullptr; }));
}

// Edge case: a system with no alert shows one empty row under the
// titles; an entry of the monitored view without details has an empty
// domain.
TEST_F(AlertHistoryTest,
       ASystemWithoutAlertsShowsOneEmptyRowAndAnEntryWithoutDetailsAnEmptyDomain) {
  selectMonitored("\\\\ALPHA");
  TForm35* history = openHistory();
  ASSERT_NE(history, nullptr);
  EXPECT_THAT(rows(*history), ElementsAre("|Date|Time|Alert Type|Description", "||||"));
  history->Button1->Click();
  ASSERT_TRUE(PumpUntil([] { return openForm<TForm35>() == nullptr; }));

  // The empty domain makes the stored key just the system name, which is what the history must
  // look for when the entry has no details to supply a domain.
  alert("\\\\GHOST", "12:00:00", "PING", "Request timed out", "False", "91", false, "");
  vcl::TListItem* ghost = form->MonitoredEntries().add("\\\\GHOST", 0);
  form->MonitoredServerView->SetSelected(ghost);
  history = openHistory();
  ASSERT_NE(history, nullptr);
  EXPECT_THAT(rows(*history), ElementsAre("|Date|Time|Alert Type|Description",
                                          "|12/12/2026|12:00:00|PING|Request timed out"));
}

TEST_F(AlertHistoryTest, TextsFromTheSystemShowLiterally) {
  const std::string text = "<B>x</B><IMG SRC=\"FILE:///etc/hostname\">";
  // Both the type and the description carry markup, since each is shown in a cell of its own.
  alert("\\\\OLDBOX", "12:00:00", "<I>URL</I>", text, "False", "42");
  selectNetwork("\\\\OLDBOX");
  TForm35* history = openHistory();
  ASSERT_NE(history, nullptr);
  // The titles, OLDBOX's alert from the fixture and the new one make three rows, so the new one is
  // row 2, with the type in column 3 and the description in column 4.
  ASSERT_EQ(history->SmartGrid1->RowCount(), 3);
  EXPECT_EQ(history->SmartGrid1->Cells(4, 2), grid::HTMLLiteral(text));
  EXPECT_EQ(history->SmartGrid1->Cells(3, 2), grid::HTMLLiteral("<I>URL</I>"));
  // Shows that the conversion really changes this text; without this, a conversion that did
  // nothing would pass the comparison above.
  EXPECT_NE(history->SmartGrid1->Cells(4, 2), text);
  RenderToPng(*history, "alert_history_literal");
}

TEST_F(AlertHistoryTest, AWorkerWalkingTheAlertsSeesEveryRowWhileTheHistoryFills) {
  // Many rows make filling the history take long enough to overlap with the other thread's walks.
  for (int i = 0; i < 200; ++i)
    alert("\\\\OLDBOX", "12:00:00", "Disk", "full " + std::to_string(i), "True",
          "5" + std::to_string(i), false);
  const int total = Form20->AlertingServers->RecordCount();
  selectNetwork("\\\\OLDBOX");
  std::atomic<bool> stop{false};
  // Starts at the full count and can only go down, so one walk that misses a row is enough to be
  // noticed at the end.
  std::atomic<int> walks{0}, fewest{total};
  std::thread pass([&] {
    db::TTable& alerts = *Form20->AlertingServers;
    while (!stop.load()) {
      int seen = 0;
      // Walks the same table object from which the history is filled. A filter or a change of
      // position reaching this thread would make the count too small.
      for (alerts.First(); !alerts.Eof(); alerts.Next()) ++seen;
      // Reading and then storing in two steps is enough because no other thread writes this value.
      if (seen < fewest.load()) fewest.store(seen);
      ++walks;
    }
  });
  for (int i = 0; i < 5; ++i) {
    TForm35* history = openHistory();
    ASSERT_NE(history, nullptr);
    // The title row, OLDBOX's alert from the fixture and the 200 added above: 202 rows.
    EXPECT_EQ(history->SmartGrid1->RowCount(), 1 + 1 + 200);
    // Freed at once, so that the next round does not find this window in place of the new one.
    history->Free();
  }
  // Lets the other thread finish at least three walks before it is stopped, so that the smallest
  // count rests on real walks.
  PumpUntil([&] { return walks.load() > 2; });
  stop = true;
  pass.join();
  EXPECT_EQ(fewest.load(), total);
  // Filling the history must not leave a filter on the shared table, as other users of it would
  // then miss rows.
  EXPECT_FALSE(Form20->AlertingServers->Filtered());
  EXPECT_EQ(Form20->AlertingServers->Filter(), "");
}

}  // namespace
