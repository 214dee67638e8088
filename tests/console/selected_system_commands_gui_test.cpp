// The commands on the selected system over the model network and its
// tables: the items manager by the selected entry's picture, the
// administrative session it needs, the notification manager and the
// wizard, the pop-up menu's state, maintenance mode, removing a system's
// items and actions, and deleting a generic device; each reached from its
// shortcut, menu item and task link.

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "console/state_icons.h"
#include "tests/console/console_network_fixture.h"

namespace {

using console::Seams;
using console_testing::kNet;
using Lines = std::vector<std::string>;
using Json = testing_support::WinHostModel::Json;

constexpr const char* kUnreachable =
    "Unable to connect to server. Please check that the Server is operational and you have "
    "supplied the correct logon information.";
constexpr const char* kRefused =
    "Unable to connect to server. Please check that the Server is operational and you have "
    "supplied the correct logon details.";
constexpr const char* kUnreachableForNotifications =
    "Unable to connect to server. Please check that the Server is operational.";
constexpr const char* kRemoveItems =
    "Are you sure you want to remove all Monitoring Items for this server?";
constexpr const char* kRemoveActions =
    "Are you sure you want to remove all Notification Items for this server?";

class SelectedSystemCommands : public console_testing::ConsoleNetwork {
 protected:
  void SetUp() override {
    ConsoleNetwork::SetUp();
    // Each opening of the items manager: "device|caption|domain", and
    // whether this window was disabled and the engine's flag set then.
    Seams.Dialogs.ItemsManager = [this](bool device, const std::string& caption,
                                        const std::string& domain) {
      opened.push_back((device ? "device|" : "system|") + caption + "|" + domain);
      EXPECT_FALSE(form->Enabled());
      EXPECT_EQ(engine::Engine->GenericDevice.load(), device);
      form->SetEnabled(true);  // as the manager does when it is destroyed
    };
    Seams.Dialogs.SystemAlerts = [this](const std::string& key) {
      opened.push_back("alerts|" + key);
    };
  }
  void TearDown() override {
    Seams = {};
    ConsoleNetwork::TearDown();
  }

  void showMonitored() {
    form->MonitoredSystems1->Click();
    ProcessMessages();
    form->RefreshServerView();
    ProcessMessages();
  }
  // A user's double-click: its first click selects the entry and shows
  // what it is in the task pane (Domaintxt among them).
  void doubleClick(vcl::TListView* view, const std::string& caption) {
    select(view, caption);
    form->serverviewClick();
    view->DblClick();
    ProcessMessages();
  }
  static int connectsTo(const std::string& host) {
    int n = 0;
    for (const Json& e : testing_support::WinHostModel::journal())
      if (e["kind"] == "connect" && e["host"] == host) ++n;
    return n;
  }
  static Lines column(db::TTable& table, int field) {
    Lines out;
    for (const auto& row : table.Rows({field})) out.push_back(row[0]);
    return out;
  }
  static std::string overviewStatus(const std::string& key) {
    db::TTable& o = *engine::Form20->OverView;
    for (const auto& row : o.Rows({1, 4}))
      if (row[0] == key) return row[1];
    return "(none)";
  }

  Lines opened;
};

// ---- the items manager ------------------------------------------------------------------

TEST_F(SelectedSystemCommands, DoubleClickInTheNetworkViewByPicture) {
  // A domain is browsed into.
  browseOffice();
  ASSERT_NE(entry(form->serverview, "\\\\ALPHA"), nullptr);

  // 0: the message, nothing opened.
  entry(form->serverview, "\\\\ALPHA")->SetImageIndex(0);
  ExpectMessageBox(kUnreachable, vcl::mrOk);
  doubleClick(form->serverview, "\\\\ALPHA");
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(form->SelectedCaption.get(), "\\\\ALPHA");

  // A Windows system: the items manager, after its session opened with the
  // preferences' account.
  entry(form->serverview, "\\\\ALPHA")->SetImageIndex(10);
  doubleClick(form->serverview, "\\\\ALPHA");
  EXPECT_EQ(opened, Lines{"system|\\\\ALPHA|OFFICE"});
  EXPECT_EQ(connectsTo("ALPHA"), 1);
  EXPECT_TRUE(form->Enabled());

  // 62: the system information is read before the manager opens.
  opened.clear();
  Seams.Dialogs.ItemsManager = [this](bool, const std::string& caption, const std::string&) {
    opened.push_back(caption);
    db::TTable& info = *engine::Form20->SystemInfo;
    EXPECT_TRUE(info.Locate("ServerDomainName", "OFFICE\\\\NEWBOX"));
    form->SetEnabled(true);
  };
  doubleClick(form->serverview, "\\\\NEWBOX");
  EXPECT_EQ(opened, Lines{"\\\\NEWBOX"});

  // Alerting (6, 25, and a PDC's 24): the system's alert details instead.
  opened.clear();
  doubleClick(form->serverview, "\\\\MAILHOST");
  doubleClick(form->serverview, "\\\\OLDBOX");
  entry(form->serverview, "\\\\ALPHA")->SetImageIndex(24);
  doubleClick(form->serverview, "\\\\ALPHA");
  EXPECT_EQ(opened, (Lines{"alerts|OFFICE\\\\MAILHOST", "alerts|OFFICE\\\\OLDBOX",
                           "alerts|OFFICE\\\\ALPHA"}));
}

TEST_F(SelectedSystemCommands, ARefusedSessionMarksTheSystemUnreachableForTheNextDoubleClick) {
  browseOffice();
  // BETA's own credentials, with a wrong password.
  addRow(*engine::Form20->ConnectAs,
         {"OFFICE\\\\BETA", "\\\\BETA", "OFFICE", "OFFICE\\admin", "wrong"});
  ExpectMessageBox(kRefused, vcl::mrOk);
  doubleClick(form->serverview, "\\\\BETA");
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(entry(form->serverview, "\\\\BETA")->ImageIndex(), 0);
  EXPECT_EQ(connectsTo("BETA"), 0);

  // Even with the credentials right again, the next double-click only
  // reports: no session is tried.
  ASSERT_TRUE(engine::Form20->ConnectAs->Locate("ConectDomainServer", "OFFICE\\\\BETA"));
  engine::Form20->ConnectAs->Delete();
  ExpectMessageBox(kUnreachable, vcl::mrOk);
  doubleClick(form->serverview, "\\\\BETA");
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(connectsTo("BETA"), 0);
}

TEST_F(SelectedSystemCommands, DoubleClickInTheMonitoredViewByPicture) {
  showMonitored();
  // A Windows system: its session, then the manager.
  doubleClick(form->MonitoredServerView, "\\\\ALPHA");
  // A device (core-switch, kind 1, monitored: 36): the manager for a device,
  // without a session.
  ASSERT_EQ(entry(form->MonitoredServerView, "core-switch")->ImageIndex(), 36);
  doubleClick(form->MonitoredServerView, "core-switch");
  EXPECT_EQ(form->SelectedCaption.get(), "core-switch");
  // An alerting device (kind 8: 52) and an alerting system.
  ASSERT_EQ(entry(form->MonitoredServerView, "www.example.org")->ImageIndex(), 52);
  doubleClick(form->MonitoredServerView, "www.example.org");
  doubleClick(form->MonitoredServerView, "\\\\MAILHOST");
  EXPECT_EQ(opened, (Lines{"system|\\\\ALPHA|OFFICE", "device|core-switch|OFFICE",
                           "alerts|www.example.org", "alerts|OFFICE\\\\MAILHOST"}));
  EXPECT_EQ(connectsTo("ALPHA"), 1);
}

TEST_F(SelectedSystemCommands, NothingSelectedInTheMonitoredViewBrowsesTheNetworkViewsContainer) {
  form->LoadNetworkResources(nullptr);
  select(form->serverview, kNet);
  showMonitored();
  form->MonitoredServerView->ClearSelection();
  form->Properties1->Click();  // "Monitoring Manager..."
  ProcessMessages();
  EXPECT_NE(entry(form->serverview, "OFFICE"), nullptr);
  EXPECT_TRUE(opened.empty());
}

TEST_F(SelectedSystemCommands, AnItemsManagerThatRaisesLeavesTheWindowEnabled) {
  browseOffice();
  Seams.Dialogs.ItemsManager = [this](bool, const std::string&, const std::string&) {
    EXPECT_FALSE(form->Enabled());
    throw rtl::Exception("the manager cannot be built");
  };
  const vcl::TCursor before = vcl::Screen->Cursor();
  doubleClick(form->serverview, "\\\\ALPHA");
  EXPECT_TRUE(form->Enabled());
  EXPECT_EQ(vcl::Screen->Cursor(), before);

  // Without an items manager nothing opens and nothing is disabled.
  Seams.Dialogs.ItemsManager = nullptr;
  doubleClick(form->serverview, "\\\\ALPHA");
  EXPECT_TRUE(form->Enabled());
}

// Every place that offers the items manager and the notification manager
// reaches it: here with an unreachable system, whose message shows it.
TEST_F(SelectedSystemCommands, ShortcutsButtonsAndTaskLinksReachTheManagers) {
  browseOffice();
  select(form->serverview, "\\\\BETA");
  entry(form->serverview, "\\\\BETA")->SetImageIndex(0);
  const struct {
    std::function<void()> trigger;
    const char* box;
  } cases[] = {
      {[this] { PressKey(*form->serverview, vcl::VK_F2); }, kUnreachable},
      {[this] { form->ToolButton5->Click(); }, kUnreachable},
      {[this] { form->Label1->Click(); }, kUnreachable},
      {[this] { form->Properties1->Click(); }, kUnreachable},
      {[this] { PressKey(*form->serverview, vcl::VK_F3); }, kUnreachableForNotifications},
      {[this] { form->ToolButton7->Click(); }, kUnreachableForNotifications},
  };
  for (const auto& c : cases) {
    ExpectMessageBox(c.box, vcl::mrOk);
    c.trigger();
    ProcessMessages();
  }
  EXPECT_EQ(ShownBoxes().size(), std::size(cases));
}

// ---- the notification manager and the wizard ----------------------------------------------

TEST_F(SelectedSystemCommands, TheNotificationManagerAndTheWizardOpenForWindowsSystemsOnly) {
  std::vector<std::string> calls;
  Seams.Dialogs.NotificationManager = [&] {
    calls.push_back("notifications " + form->SelectedCaption.get() +
                    (form->Enabled() ? " (enabled)" : ""));
    form->SetEnabled(true);
  };
  Seams.Dialogs.MonitoringItemsWizard = [&] { calls.push_back("wizard"); };
  browseOffice();
  form->DefaultNotification = true;
  select(form->serverview, "\\\\BETA");
  form->ToolButton7->Click();
  form->ToolButton3->Click();
  ProcessMessages();
  EXPECT_EQ(calls, (Lines{"notifications \\\\BETA", "wizard"}));
  EXPECT_FALSE(form->DefaultNotification);

  // Unreachable: the message, no manager; the wizard still opens (0 is a
  // Windows picture).
  calls.clear();
  entry(form->serverview, "\\\\BETA")->SetImageIndex(0);
  ExpectMessageBox(kUnreachableForNotifications, vcl::mrOk);
  form->Label2->Click();  // the task link
  form->MonitoringItems1->Click();
  ProcessMessages();
  EXPECT_EQ(calls, Lines{"wizard"});

  // A device: neither.
  calls.clear();
  showMonitored();
  select(form->MonitoredServerView, "core-switch");
  form->Notification1->Click();
  form->ToolButton3->Click();
  ProcessMessages();
  EXPECT_TRUE(calls.empty());

  // Without a manager to open, the window stays usable.
  Seams.Dialogs.NotificationManager = nullptr;
  select(form->MonitoredServerView, "\\\\ALPHA");
  form->ToolButton7->Click();
  EXPECT_TRUE(form->Enabled());
}

// ---- the pop-up menu ---------------------------------------------------------------------

// Each row of the menu's table: the items set to the opposite first, so
// that every item the row leaves alone shows it kept its state.
TEST_F(SelectedSystemCommands, ThePopupStateTableRowByRow) {
  browseOffice();
  form->RefreshServerView();
  auto& f = *form;
  // Connect As, Maintenance Mode, Monitoring Manager, Notification
  // Manager, Maintenance checked, Add Generic Device, Delete Generic
  // Device, Monitoring Items Wizard, as "1"/"0".
  auto state = [&f] {
    std::string s;
    for (vcl::TMenuItem* i : {f.ConnectAs1, f.MaintenanceMode1, f.Properties1, f.Notification1})
      s += i->Enabled() ? "1" : "0";
    s += f.MaintenanceMode1->Checked() ? " x " : " - ";
    for (vcl::TMenuItem* i : {f.AddGenericDevice1, f.DeleteGenericDevise1, f.MonitoringItemsWizard1})
      s += i->Enabled() ? "1" : "0";
    return s;
  };
  auto preset = [&f](bool on) {
    for (vcl::TMenuItem* i : {f.ConnectAs1, f.MaintenanceMode1, f.Properties1, f.Notification1,
                              f.AddGenericDevice1, f.DeleteGenericDevise1,
                              f.MonitoringItemsWizard1})
      i->SetEnabled(on);
    f.MaintenanceMode1->SetChecked(on);
  };
  auto popup = [&](vcl::TListView* view, const char* caption, bool presetOn) {
    if (caption)
      select(view, caption);
    else
      view->ClearSelection();
    preset(presetOn);
    f.PopupMenu1->OnPopup(f.PopupMenu1);
    return state();
  };
  // Entire Network.
  EXPECT_EQ(popup(f.serverview, nullptr, true), "0000 - 011");
  EXPECT_EQ(popup(f.serverview, "\\\\BETA", false), "1111 x 001");      // 23: M and W
  EXPECT_EQ(popup(f.serverview, "\\\\ALPHA", true), "1111 - 101");      // 10: W
  EXPECT_EQ(popup(f.serverview, "\\\\NEWBOX", true), "1111 - 100");     // 62: neither
  f.ToolButton2->Click();  // up to the domains
  ProcessMessages();
  EXPECT_EQ(popup(f.serverview, "OFFICE", true), "0000 x 111");
  EXPECT_EQ(popup(f.serverview, "OFFICE", false), "0000 - 000");
  // Monitored Systems.
  showMonitored();
  EXPECT_EQ(popup(f.MonitoredServerView, nullptr, false), "0000 - 100");
  EXPECT_EQ(popup(f.MonitoredServerView, nullptr, true), "0000 - 111");
  // A device: Delete Generic Device only.
  EXPECT_EQ(popup(f.MonitoredServerView, "core-switch", false), "0000 - 010");
  EXPECT_EQ(popup(f.MonitoredServerView, "edge-router", true), "0000 x 111");
  EXPECT_EQ(popup(f.MonitoredServerView, "\\\\BETA", false), "1111 x 101");
  EXPECT_EQ(popup(f.MonitoredServerView, "\\\\ALPHA", true), "1111 - 101");
}

// ---- maintenance mode --------------------------------------------------------------------

TEST_F(SelectedSystemCommands, MaintenanceModeInBothViews) {
  browseOffice();
  form->RefreshServerView();
  engine::Engine->updateweb();
  ASSERT_EQ(overviewStatus("OFFICE\\\\ALPHA"), "OK");
  db::TTable& maintenance = *engine::Form20->MaintenanceMode;
  auto details = [this] {
    return form->label19->Caption() + "|" + form->label20->Caption() + "|" +
           form->Label12->Caption() + "|" + form->Memo1->Text();
  };

  // On, from the network view (F4): the row, the pictures of both views,
  // the alert details reset, the web overview.
  select(form->serverview, "\\\\MAILHOST");
  form->serverviewClick();
  form->Panel13->SetColor(vcl::clRed);
  form->Panel14->SetColor(vcl::clRed);
  ASSERT_NE(details(), "-|-|-|-");
  select(form->serverview, "\\\\ALPHA");
  PressKey(*form->serverview, vcl::VK_F4);
  ProcessMessages();
  ASSERT_TRUE(maintenance.Locate("ServerDomainName", "OFFICE\\\\ALPHA"));
  EXPECT_EQ(maintenance.Fields[2].AsString(), "\\\\ALPHA");
  EXPECT_EQ(maintenance.Fields[3].AsString(), "OFFICE");
  EXPECT_EQ(entry(form->serverview, "\\\\ALPHA")->ImageIndex(), 22);
  EXPECT_EQ(entry(form->MonitoredServerView, "\\\\ALPHA")->ImageIndex(), 22);
  EXPECT_EQ(details(), "-|-|-|-");
  EXPECT_EQ(form->Panel13->Color(), vcl::clWindow);
  EXPECT_EQ(form->Panel14->Color(), vcl::clWindow);
  EXPECT_EQ(overviewStatus("OFFICE\\\\ALPHA"), "Maint");

  // Off again, from the monitored view: its domain column gives the key.
  showMonitored();
  form->Domaintxt->SetCaption("ELSEWHERE");
  select(form->MonitoredServerView, "\\\\ALPHA");
  form->SpeedButton7->Click();
  ProcessMessages();
  EXPECT_FALSE(maintenance.Locate("ServerDomainName", "OFFICE\\\\ALPHA"));
  EXPECT_EQ(entry(form->MonitoredServerView, "\\\\ALPHA")->ImageIndex(), 10);
  EXPECT_EQ(overviewStatus("OFFICE\\\\ALPHA"), "OK");

  // An entry without detail columns cannot be toggled.
  vcl::TListItem* device = entry(form->MonitoredServerView, "core-switch");
  device->SubItems()->Clear();
  select(form->MonitoredServerView, "core-switch");
  form->Label3->Click();  // the task link
  EXPECT_FALSE(maintenance.Locate("ServerName", "core-switch"));
}

// ---- removing items and actions ----------------------------------------------------------

TEST_F(SelectedSystemCommands, RemoveAllMonitoringItems) {
  browseOffice();
  form->RefreshServerView();
  addItem("LAB", "\\\\ALPHA");
  db::TTable& items = *engine::Form20->CurrentMonitoringItems;
  db::TTable& maintenance = *engine::Form20->MaintenanceMode;

  // Network view, No: nothing deleted, yet both views are refreshed (BETA's
  // maintenance, ended behind their back, shows).
  ASSERT_TRUE(maintenance.Locate("ServerDomainName", "OFFICE\\\\BETA"));
  maintenance.Delete();
  select(form->serverview, "\\\\ALPHA");
  ExpectMessageBox(kRemoveItems, vcl::mrNo);
  PressKey(*form->serverview, vcl::VK_F6);
  ProcessMessages();
  EXPECT_EQ(items.RecordCount(), 9);
  EXPECT_EQ(entry(form->serverview, "\\\\BETA")->ImageIndex(), 8);
  EXPECT_EQ(entry(form->MonitoredServerView, "\\\\BETA")->ImageIndex(), 8);

  // Network view, Yes: the items of OFFICE's ALPHA only.
  ExpectMessageBox(kRemoveItems, vcl::mrYes);
  form->DeleteAllMonitoringItems1->Click();
  ProcessMessages();
  EXPECT_FALSE(items.Locate("ServerDomainName", "OFFICE\\\\ALPHA"));
  EXPECT_TRUE(items.Locate("ServerDomainName", "LAB\\\\ALPHA"));
  EXPECT_EQ(entry(form->serverview, "\\\\ALPHA")->ImageIndex(), 4);

  // Monitored view, No: nothing at all, not even a refresh.
  showMonitored();
  const int before = entry(form->MonitoredServerView, "\\\\DESK07")->ImageIndex();
  maintenance.Locate("ServerDomainName", "OFFICE\\\\DESK07");
  maintenance.Delete();
  select(form->MonitoredServerView, "\\\\DESK07");
  ExpectMessageBox(kRemoveItems, vcl::mrNo);
  form->SpeedButton11->Click();
  ProcessMessages();
  EXPECT_TRUE(items.Locate("ServerDomainName", "OFFICE\\\\DESK07"));
  EXPECT_EQ(entry(form->MonitoredServerView, "\\\\DESK07")->ImageIndex(), before);

  // Monitored view, Yes: by name, so a same-named system of another domain
  // loses its items too.
  addItem("LAB", "\\\\DESK07");
  ExpectMessageBox(kRemoveItems, vcl::mrYes);
  form->Label27->Click();  // the task link
  ProcessMessages();
  EXPECT_FALSE(items.Locate("ServerName", "\\\\DESK07"));
  EXPECT_EQ(entry(form->MonitoredServerView, "\\\\DESK07"), nullptr);

  // Nothing selected: no question, nothing deleted.
  form->MonitoredServerView->ClearSelection();
  const int count = items.RecordCount();
  form->DeleteAllMonitoringItems1Click();
  EXPECT_EQ(items.RecordCount(), count);
}

TEST_F(SelectedSystemCommands, RemoveAllNotificationItems) {
  browseOffice();
  db::TTable& actions = *engine::Form20->Notifications;
  auto action = [](const std::string& domain, const std::string& server, const std::string& type) {
    addRow(*engine::Form20->Notifications, {domain + server, server, domain, type, "x"});
  };
  action("OFFICE", "\\\\ALPHA", "Email");
  action("OFFICE", "\\\\ALPHA", "WAV");
  action("LAB", "\\\\ALPHA", "Email");
  addRow(actions, {"Default", "", "", "Visual", "x"});
  select(form->serverview, "\\\\ALPHA");
  ExpectMessageBox(kRemoveActions, vcl::mrNo);
  PressKey(*form->serverview, vcl::VK_F7);
  ProcessMessages();
  EXPECT_EQ(actions.RecordCount(), 4);

  ExpectMessageBox(kRemoveActions, vcl::mrYes);
  form->SpeedButton12->Click();
  ProcessMessages();
  EXPECT_EQ(column(actions, 1), (Lines{"LAB\\\\ALPHA", "Default"}));

  // The monitored view matches by name.
  showMonitored();
  select(form->MonitoredServerView, "\\\\ALPHA");
  ExpectMessageBox(kRemoveActions, vcl::mrYes);
  form->DeleteAllNotificationItems1->Click();
  ProcessMessages();
  EXPECT_EQ(column(actions, 1), Lines{"Default"});
}

TEST_F(SelectedSystemCommands, DeleteAGenericDevice) {
  showMonitored();
  db::TTable& devices = *engine::Form20->GenericDevice;
  db::TTable& items = *engine::Form20->CurrentMonitoringItems;
  addRow(*engine::Form20->Notifications,
         {"OFFICEcore-switch", "core-switch", "OFFICE", "Email", "x"});

  // No: the device and its items stay.
  select(form->MonitoredServerView, "core-switch");
  ExpectMessageBox("Are you sure you wish to delete core-switch?", vcl::mrNo);
  form->DeleteGenericDevise1->SetEnabled(true);
  PressKey(*form->MonitoredServerView, vcl::VK_F9);
  ProcessMessages();
  EXPECT_TRUE(devices.Locate("DeviceHostName", "core-switch"));
  EXPECT_TRUE(items.Locate("ServerName", "core-switch"));

  // Yes: its row and its items go, its system information and actions
  // stay, and the view drops it.
  ExpectMessageBox("Are you sure you wish to delete core-switch?", vcl::mrYes);
  form->DeleteGenericDevise1->Click();
  ProcessMessages();
  EXPECT_FALSE(devices.Locate("DeviceHostName", "core-switch"));
  EXPECT_FALSE(items.Locate("ServerName", "core-switch"));
  EXPECT_TRUE(engine::Form20->SystemInfo->Locate("ServerName", "core-switch"));
  EXPECT_TRUE(engine::Form20->Notifications->Locate("NotServer", "core-switch"));
  EXPECT_EQ(entry(form->MonitoredServerView, "core-switch"), nullptr);

  // Not a device.
  select(form->MonitoredServerView, "\\\\ALPHA");
  ExpectMessageBox("Unable to locate Generic device.", vcl::mrOk);
  form->DeleteGenericDevise1Click();
  EXPECT_TRUE(items.Locate("ServerName", "\\\\ALPHA"));
}

}  // namespace
