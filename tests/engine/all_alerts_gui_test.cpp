// The all-alerts window: its grid on the open alerts, GetAlertUpdates at
// start-up, and "Dismiss All".

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QWidget>
#include <QTimer>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "console/accepting_alerts_window.h"
#include "console/alert_details_forms.h"

#include "tests/engine/engine_program_fixture.h"

namespace {

using console::Form31;
using engine::Engine;
using engine::Form20;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// Checks the window that lists the open alerts: what its grid shows, how GetAlertUpdates sets the
// tray and the window, and what dismissing all alerts does to the tables. SetUp presses the button
// of Form20 before the test body runs, and the tests then work on that form's tables. A test adds
// alerts, names the answer to the coming question and only then clicks, because the click returns
// when the dismissal is over. To act in the middle of a dismissal, tests subscribe to changes of
// the alerts table.
class AllAlerts : public engine_testing::EngineProgram {
 protected:
  void SetUp() override {
    EngineProgram::SetUp();
    Form20->Button1Click();
  }

  // Fields are taken by position: 8 in the alerts table is the accepted flag, 1 in the marks table
  // the item's reference. The walk moves the table's own cursor and leaves it at the end.
  std::vector<std::string> column(db::TTable& table, int field) {
    std::vector<std::string> values;
    for (table.First(); !table.Eof(); table.Next())
      values.push_back(table.Fields[field].AsString());
    return values;
  }
};

TEST_F(AllAlerts, TheGridShowsTheOpenAlertsOnceTheTablesAreOpen) {
  EXPECT_TRUE(Form31->DataSource1->Enabled());
  EXPECT_EQ(Form31->Caption(), "All Alerting System Details");
  addAlert("SRV1", "no reply", "False", "1");
  addAlert("SRV2", "old news", "True", "2");
  Form31->Show();
  // Two alerts were added, but the one already accepted is filtered out, which leaves one row. The
  // grid is awaited with events running instead of being read at once.
  ASSERT_TRUE(PumpUntil([] { return Form31->DBGrid1->RowCount() == 1; }));
  EXPECT_EQ(Form31->DBGrid1->ColumnTitle(2), "System");
  EXPECT_EQ(Form31->DBGrid1->CellText(2, 0), "\\\\SRV1");
  EXPECT_EQ(Form31->DBGrid1->CellText(4, 0), "no reply");
  RenderToPng(*Form31, "all_alerts");
  Form31->Button2->Click();
  EXPECT_FALSE(Form31->Visible());
}

TEST_F(AllAlerts, GetAlertUpdatesSetsTheTrayAndTheWindow) {
  struct Case {
    const char* name;
    bool openAlert;
    bool monitoring;
    bool alertIcons;
    bool cycling;
    bool visibleAfter;
  } cases[] = {
      {"no open alert, stopped", false, false, false, false, false},
      {"no open alert, monitoring", false, true, false, true, false},
      {"an open alert", true, false, true, true, true},
  };
  int ref = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Empties what the case before left, so that openAlert alone decides whether there is an open
    // alert.
    Form20->AlertingServers->EmptyTable();
    Form20->AlertingServers->Open();
    if (c.openAlert) addAlert("SRV1", "no reply", "False", std::to_string(++ref));
    // In these cases, monitoring counts as running when this timer is enabled.
    Engine->Timer3->SetEnabled(c.monitoring);
    // Shown before each call, so a window hidden afterwards was hidden by GetAlertUpdates.
    Form31->Show();

    Form31->GetAlertUpdates();

    EXPECT_EQ(Engine->BalloonTrayIcon1->IconList(),
              c.alertIcons ? Engine->ImageList2 : Engine->ImageList1);
    EXPECT_EQ(Engine->BalloonTrayIcon1->CycleIcons(), c.cycling);
    // The index is checked only for a still icon; while icons cycle it may stand at any picture.
    if (!c.cycling) {
      EXPECT_EQ(Engine->BalloonTrayIcon1->IconIndex(), 0);
    }
    EXPECT_EQ(Form31->Visible(), c.visibleAfter);
  }
}

TEST_F(AllAlerts, DismissAllAcceptsEveryOpenAlertAlsoThoseRaisedMeanwhile) {
  addAlert("SRV1", "no reply", "False", "11");
  addAlert("SRV2", "accepted before", "True", "12", false);
  // An open alert without a mark in AlertingMonitors: having nothing to delete there must not keep
  // it from being accepted.
  addAlert("SRV3", "its mark is gone", "False", "13", false);
  addAlert("SRV4", "port closed", "False", "14");
  // An item in alert that the dismissal must leave alone.
  db::TTable& marks = *Form20->AlertingMonitors;
  marks.Append();
  marks.Fields[1].SetAsString("99");
  marks.Post();
  Form31->Show();
  // The pass raises one more alert while the walk is under way: as soon as
  // the walk's first acceptances reach the table.
  bool raised = false;
  db::TChangeSubscription pass =
      Form20->AlertingServers->SubscribeChanges([&](const std::string&) {
        // addAlert changes the same table and so can call this handler again. The flag is set
        // before the call, which keeps it to one extra alert.
        if (raised) return;
        raised = true;
        addAlert("SRV5", "raised meanwhile", "False", "15");
      });
  ExpectMessageBox("Are you sure you wish to accept all Alerts?", vcl::mrYes);

  Form31->Button3->Click();

  pass.Reset();
  EXPECT_TRUE(raised);
  EXPECT_TRUE(Form20->AlertingServersFiltered->IsEmpty());
  // Five rows: the four added before the click and SRV5, added during it.
  EXPECT_THAT(column(*Form20->AlertingServers, 8),
              ElementsAre("True", "True", "True", "True", "True"));
  // The marks 11, 14 and 15 went with their alerts; 99 belongs to no alert and stays.
  EXPECT_THAT(column(marks, 1), UnorderedElementsAre("99"));
  EXPECT_FALSE(Form31->Visible());
  EXPECT_EQ(Engine->BalloonTrayIcon1->IconList(), Engine->ImageList1);
  EXPECT_EQ(vcl::Screen->Cursor(), vcl::crDefault);
  auto boxes = ShownBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Type, vcl::TMsgDlgType::mtConfirmation);
  EXPECT_EQ(boxes[0].Buttons, (std::vector<int>{vcl::mrYes, vcl::mrNo}));
}

// A dismissal that takes longer than a glance (here the pass holds the
// table for 150 ms at its first commit) shows its progress until it ends;
// a second click meanwhile is neither asked nor run.
TEST_F(AllAlerts, ALongDismissalShowsItsProgressAndIgnoresASecondClick) {
  constexpr int kSystems = 600;  // more than one step of redrawing
  for (int i = 0; i < kSystems; ++i)
    addAlert("SRV" + std::to_string(i), "no reply", "False", std::to_string(100 + i));
  Form31->Show();
  // Looks the window up by type among the screen's forms at each call, so null means that it is
  // not there, before the dismissal shows it or after it has ended.
  auto progressWindow = []() -> console::TAcceptingAlertsWindow* {
    for (int i = 0; i < vcl::Screen->FormCount(); ++i)
      if (auto* w = dynamic_cast<console::TAcceptingAlertsWindow*>(vcl::Screen->Forms(i))) return w;
    return nullptr;
  };
  bool held = false, seen = false;
  int position = -1, max = -1;
  db::TChangeSubscription pass = Form20->AlertingServers->SubscribeChanges([&](const std::string&) {
    if (held) return;
    held = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    // A zero timer fires only from the event loop. Its body therefore runs once the dismissal next
    // handles events, outside the change notification and after the 150 ms have passed.
    QTimer::singleShot(0, [&] {
      if (auto* w = progressWindow()) {
        seen = w->Visible();
        position = w->ProgressBar1->Position();
        max = w->ProgressBar1->Max();
        RenderToPng(*w, "accepting_alerts");
      }
      // Clicked while the first dismissal is still under way. Only one answer was prepared, and
      // the single box counted at the end shows that this click asked nothing.
      Form31->Button3->Click();
    });
  });
  ExpectMessageBox("Are you sure you wish to accept all Alerts?", vcl::mrYes);

  Form31->Button3->Click();

  pass.Reset();
  EXPECT_TRUE(seen);
  // Strictly between the ends: the picture was taken after some alerts were accepted and before
  // the last.
  EXPECT_GT(position, 0);
  EXPECT_LT(position, max);
  EXPECT_EQ(progressWindow(), nullptr);
  EXPECT_TRUE(Form20->AlertingServersFiltered->IsEmpty());
  EXPECT_EQ(ShownBoxes().size(), 1u);
  EXPECT_EQ(vcl::Screen->Cursor(), vcl::crDefault);
}

// The user closes the alert details window (its close box) while its Dismiss
// All still accepts and redraws: the window goes, and the dismissal ends
// without touching it again.
TEST_F(AllAlerts, AnAlertDetailsWindowClosedDuringItsDismissalGoesWithoutHarm) {
  constexpr int kSystems = 600;  // more than one step of redrawing
  for (int i = 0; i < kSystems; ++i)
    addAlert("SRV" + std::to_string(i), "no reply", "False", std::to_string(100 + i));
  Form31->Show();
  console::ShowAlertDetails();
  auto details = []() -> console::TForm8* {
    for (int i = 0; i < vcl::Screen->FormCount(); ++i)
      if (auto* w = dynamic_cast<console::TForm8*>(vcl::Screen->Forms(i))) return w;
    return nullptr;
  };
  // Has to stop the test, since the window's button is used through this pointer below.
  ASSERT_NE(details(), nullptr);
  bool held = false;
  db::TChangeSubscription pass = Form20->AlertingServers->SubscribeChanges([&](const std::string&) {
    if (held) return;
    held = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    QTimer::singleShot(0, [&] {
      // Looked up again when the timer fires instead of keeping a pointer from before.
      if (console::TForm8* w = details()) {
        QCloseEvent close;
        // The event goes to the top-level Qt window that holds the form, the way a click on the
        // close box arrives.
        QCoreApplication::sendEvent(static_cast<vcl::TCustomForm*>(w)->View()->window(), &close);
      }
    });
  });
  ExpectMessageBox("Are you sure you wish to accept all Alerts?", vcl::mrYes);

  details()->Button5->Click();

  pass.Reset();
  // The form may be freed only once further events are handled, so its going is awaited and not
  // checked at once.
  EXPECT_TRUE(PumpUntil([&] { return details() == nullptr; }));
  // Closing the window does not cut the dismissal short: all 600 alerts are accepted.
  EXPECT_TRUE(Form20->AlertingServersFiltered->IsEmpty());
  // The other window must be usable again even though the one that started the dismissal is gone.
  EXPECT_TRUE(Form31->Enabled());
}

TEST_F(AllAlerts, DismissAllAnsweredNoChangesNothing) {
  addAlert("SRV1", "no reply", "False", "11");
  Form31->Show();
  ExpectMessageBox("Are you sure you wish to accept all Alerts?", vcl::mrNo);

  Form31->Button3->Click();

  // Answering No leaves the alert open, its mark in place and the window on the screen.
  EXPECT_THAT(column(*Form20->AlertingServers, 8), ElementsAre("False"));
  EXPECT_THAT(column(*Form20->AlertingMonitors, 1), ElementsAre("11"));
  EXPECT_TRUE(Form31->Visible());
}

}  // namespace
