// The two system views over a model network and the tables: browsing from
// the top of the network to a domain's hosts and back up, the state
// pictures of every kind and state, the refreshes that keep the views in
// line with the tables, "Update System Info", calls from other threads,
// and renders in which each entry shows its picture.

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "console/state_icons.h"
#include "engine/checks/windows_components.h"
#include "tests/console/console_network_fixture.h"
#include "winadmin/server_info.h"

namespace {

using console::Seams;
using console_testing::kNet;
using Lines = std::vector<std::string>;

class SystemViews : public console_testing::ConsoleNetwork {
 protected:
  void TearDown() override {
    engine::RemoteTimeOfDay = savedTimeOfDay_;
    ConsoleNetwork::TearDown();
  }
  // The "SystemInfo" row of a key, as "type|os|comment"; "(none)".
  static std::string info(const std::string& key) {
    db::TTable& t = *engine::Form20->SystemInfo;
    if (!t.Locate("ServerDomainName", key)) return "(none)";
    return t.FieldByName("SysType").AsString() + "|" + t.FieldByName("SysOS").AsString() + "|" +
           t.FieldByName("SysComment").AsString();
  }
  void setReachable(const std::string& host, bool reachable) {
    model.host(host)["reachable"] = reachable;
    model.write();
  }

  const decltype(engine::RemoteTimeOfDay) savedTimeOfDay_ = engine::RemoteTimeOfDay;
};

const Lines kOfficeHosts = {
    "\\\\ALPHA 10 [OFFICE|PDC|Windows 2000|Domain controller]",
    "\\\\BETA 23 [OFFICE|BDC|Windows NT|]",
    "\\\\DESK07 21 [OFFICE|Workstation|Windows XP|]",
    "\\\\MAILHOST 6 [OFFICE|Server|Windows .Net|Mail relay]",
    "\\\\NEWBOX 62",
    "\\\\OLDBOX 25 [OFFICE||]",
    "\\\\TWIN 6 [OFFICE|Server|Windows 2000|]",
};

TEST_F(SystemViews, BrowsesFromTheTopToTheHostsOfADomainAndBackUpOneLevel) {
  std::vector<std::string> handedOn;
  Seams.Dialogs.SystemAlerts = [&](const std::string& key) { handedOn.push_back(key); };
  form->LoadNetworkResources(nullptr);
  EXPECT_EQ(entries(form->serverview), Lines{kNet + " 13"});
  EXPECT_EQ(form->Domaintxt->Caption(), "");
  EXPECT_FALSE(form->AddGenericDevice1->Enabled());

  select(form->serverview, kNet);
  form->serverview->DblClick();
  ProcessMessages();
  EXPECT_NE(entry(form->serverview, "OFFICE"), nullptr);
  EXPECT_EQ(entry(form->serverview, "OFFICE")->ImageIndex(), 3);
  EXPECT_EQ(form->Domaintxt->Caption(), "");

  select(form->serverview, "OFFICE");
  form->serverview->DblClick();
  ProcessMessages();
  EXPECT_EQ(entries(form->serverview), kOfficeHosts);
  EXPECT_EQ(form->Domaintxt->Caption(), "OFFICE");
  EXPECT_TRUE(form->AddGenericDevice1->Enabled());
  EXPECT_TRUE(handedOn.empty());
  // Each entry's resource is the browse's, kept beside the view.
  for (int i = 0; i < form->serverview->Items()->Count(); ++i) {
    vcl::TListItem* e = form->serverview->Items()->Item(i);
    const winadmin::TNTNetResource* resource = form->NetworkEntries().resourceOf(e);
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(e->Data(), resource);
    EXPECT_EQ(resource->RemoteName(), e->Caption());
    EXPECT_EQ(resource->DisplayType(), 2u);
  }

  // A double-click on a system is the commands' business: here an alerting
  // one's alert details.
  select(form->serverview, "\\\\MAILHOST");
  form->serverview->DblClick();
  ProcessMessages();
  EXPECT_EQ(handedOn, Lines{"OFFICE\\\\MAILHOST"});

  // Up one level forgets the selected system, then lists the domains, then
  // the top of the network.
  form->Servertxt->SetCaption("\\\\MAILHOST");
  form->Label18->SetCaption("Server");
  form->Label22->SetCaption("Windows .Net");
  form->ToolButton2->Click();
  ProcessMessages();
  for (vcl::TLabel* l : {form->Domaintxt, form->Servertxt, form->Label18, form->Label22})
    EXPECT_EQ(l->Caption(), "") << l->Name();
  EXPECT_NE(entry(form->serverview, "OFFICE"), nullptr);
  EXPECT_EQ(form->NTBrowseNetwork->CurrentResource()->RemoteName(), kNet);
  form->ToolButton2->Click();
  ProcessMessages();
  EXPECT_EQ(entries(form->serverview), Lines{kNet + " 13"});
  form->ToolButton2->Click();
  ProcessMessages();
  EXPECT_EQ(entries(form->serverview), Lines{kNet + " 13"});
}

// The network view's pictures: a system in maintenance keeps its
// maintenance picture whether monitored or alerting, an alert reaches a
// same-named system of another domain, a system shown unreachable turns
// to 25 with an alert, and one without system information shows 62.
TEST_F(SystemViews, TheNetworkViewShowsEachSystemsRoleAndState) {
  addHost("PRINTSRV", 0x8000, 5, 0, "");
  model.write();
  addInfo("OFFICE", "\\\\PRINTSRV", "Printer", "Generic Device");
  browseOffice();
  Lines expected = kOfficeHosts;
  expected.insert(expected.begin() + 6, "\\\\PRINTSRV 0");
  EXPECT_EQ(entries(form->serverview), expected);

  // The refresh keeps the entries themselves and comes to the same
  // pictures; a generic resource, having no system information, to 62.
  vcl::TListItem* alpha = entry(form->serverview, "\\\\ALPHA");
  vcl::TListItem* resource =
      form->NetworkEntries().add("Printers", console::icons::kGenericResource);
  form->RefreshNetworkResurces();
  EXPECT_EQ(entry(form->serverview, "\\\\ALPHA"), alpha);
  EXPECT_EQ(resource->ImageIndex(), 62);
  resource->Delete();
  EXPECT_EQ(entries(form->serverview), expected);

  // Items gone: the system is back to its plain role picture; an alert
  // accepted: the picture follows; out of maintenance: monitored again.
  db::TTable& items = *engine::Form20->CurrentMonitoringItems;
  while (items.Locate("ServerName", "\\\\ALPHA")) items.Delete();
  db::TTable& alerts = *engine::Form20->AlertingServers;
  ASSERT_TRUE(alerts.Locate("ConectServer", "\\\\MAILHOST"));
  alerts.Edit();
  alerts.FieldByName("Accepted").SetAsString("True");
  alerts.Post();
  ASSERT_TRUE(engine::Form20->MaintenanceMode->Locate("ServerName", "\\\\BETA"));
  engine::Form20->MaintenanceMode->Delete();
  form->RefreshNetworkResurces();
  EXPECT_EQ(entry(form->serverview, "\\\\ALPHA")->ImageIndex(), 4);
  EXPECT_EQ(entry(form->serverview, "\\\\MAILHOST")->ImageIndex(), 8);
  EXPECT_EQ(entry(form->serverview, "\\\\BETA")->ImageIndex(), 8);
}

TEST_F(SystemViews, TheMonitoredViewIsBuiltFromTheTablesAndKeptUpToDate) {
  form->MonitoredSystems1->Click();
  ProcessMessages();
  PressKey(*form->MonitoredServerView, vcl::VK_F5);
  ProcessMessages();
  EXPECT_EQ(entries(form->MonitoredServerView),
            (Lines{
                "\\\\ALPHA 10 [OFFICE|PDC|Windows 2000|Domain controller]",
                "\\\\BETA 23 [OFFICE|BDC|Windows NT|]",
                "\\\\DESK07 21 [OFFICE|Workstation|Windows XP|]",
                "\\\\MAILHOST 6 [OFFICE|Server|Windows .Net|Mail relay]",
                // Items but no system information: unreachable until the
                // next refresh.
                "\\\\NEWBOX 0",
                // Its items are LAB's, its system information OFFICE's.
                "\\\\TWIN 25",
                "core-switch 36 [OFFICE|Switch|Generic Device]",
                // A stored kind of 12 is kind 0.
                "damaged-dev 26 [OFFICE|Hub|Generic Device]",
                "edge-router 56 [OFFICE|Router|Generic Device]",
                "www.example.org 52 [OFFICE|Web Site|Generic Device]",
            }));

  vcl::TListItem* mail = entry(form->MonitoredServerView, "\\\\MAILHOST");
  form->RefreshNetworkResurces();
  EXPECT_EQ(entry(form->MonitoredServerView, "\\\\MAILHOST"), mail);
  EXPECT_EQ(entry(form->MonitoredServerView, "\\\\NEWBOX")->ImageIndex(), 62);
  EXPECT_EQ(entry(form->MonitoredServerView, "\\\\TWIN")->ImageIndex(), 6);

  // A system whose items are all gone leaves the view, a new device comes
  // in with its domain alone, a device row deleted takes its entry along.
  db::TTable& items = *engine::Form20->CurrentMonitoringItems;
  while (items.Locate("ServerName", "\\\\ALPHA")) items.Delete();
  addDevice("new-hub", "5", "Hub");
  ASSERT_TRUE(engine::Form20->GenericDevice->Locate("DeviceHostName", "damaged-dev"));
  engine::Form20->GenericDevice->Delete();
  form->RefreshNetworkResurces();
  Lines now = entries(form->MonitoredServerView);
  EXPECT_EQ(now.front(), "\\\\BETA 23 [OFFICE|BDC|Windows NT|]");
  EXPECT_NE(std::find(now.begin(), now.end(), "new-hub 31 [OFFICE]"), now.end());
  EXPECT_EQ(entry(form->MonitoredServerView, "damaged-dev"), nullptr);
  EXPECT_EQ(entry(form->MonitoredServerView, "\\\\ALPHA"), nullptr);

  // F5 rebuilds from scratch: what the tables do not hold goes.
  form->MonitoredEntries().add("stale", 9);
  PressKey(*form->MonitoredServerView, vcl::VK_F5);
  ProcessMessages();
  EXPECT_EQ(entry(form->MonitoredServerView, "stale"), nullptr);
  EXPECT_EQ(entry(form->MonitoredServerView, "new-hub")->SubItems()->Count(), 3);
}

// F5 in the network view browses the current container again and rebuilds
// the monitored view.
TEST_F(SystemViews, RefreshInTheNetworkViewBrowsesAgain) {
  browseOffice();
  addHost("LATECOMER", 0x1, 5, 1, "");
  model.write();
  PressKey(*form->serverview, vcl::VK_F5);
  ProcessMessages();
  EXPECT_EQ(entry(form->serverview, "\\\\LATECOMER")->ImageIndex(), 62);
  EXPECT_EQ(form->serverview->Items()->Count(), 8);
  EXPECT_EQ(form->MonitoredServerView->Items()->Count(), 10);
  EXPECT_EQ(form->StatusBar1->Panels()->Items(0)->Text(), "");
}

TEST_F(SystemViews, UpdateSystemInfoRecordsTheRoleAndVersionOfTheSelectedSystem) {
  browseOffice();
  form->RefreshServerView();  // the monitored view too
  select(form->serverview, "\\\\NEWBOX");
  form->UpdateSystemInfo1->Click();
  ProcessMessages();
  EXPECT_EQ(info("OFFICE\\\\NEWBOX"), "Server|Windows 2000|New box");
  // Both views are refreshed afterwards; the details stay as browsed.
  EXPECT_EQ(entry(form->serverview, "\\\\NEWBOX")->ImageIndex(), 8);
  EXPECT_EQ(entry(form->MonitoredServerView, "\\\\NEWBOX")->ImageIndex(), 8);

  // Updated again after the system changed: its new answers, not the
  // first ones.
  model.host("NEWBOX")["server_info"]["major"] = 4;
  model.host("NEWBOX")["server_info"]["comment"] = "Downgraded";
  model.write();
  form->UpdateSystemInfo1->Click();
  ProcessMessages();
  EXPECT_EQ(info("OFFICE\\\\NEWBOX"), "Server|Windows NT|Downgraded");

  // Version 5.1 without a role bit: role and system stored empty.
  select(form->serverview, "\\\\OLDBOX");
  form->SpeedButton10->Click();
  ProcessMessages();
  EXPECT_EQ(info("OFFICE\\\\OLDBOX"), "||");

  // The system's own account is the one its sessions use.
  Json& mail = model.host("MAILHOST");
  testing_support::WinHostModel::addAccount(mail, "mailadmin", "secret", true);
  mail["server_info"]["comment"] = "Relay";
  model.write();
  addRow(*engine::Form20->ConnectAs,
         {"OFFICE\\\\MAILHOST", "\\\\MAILHOST", "OFFICE", "MAILHOST\\mailadmin", "secret"});
  select(form->serverview, "\\\\MAILHOST");
  form->Label26->Click();  // the task link
  ProcessMessages();
  EXPECT_EQ(info("OFFICE\\\\MAILHOST"), "Server|Windows .Net|Relay");
  bool connectedAsItsAccount = false;
  for (const Json& e : testing_support::WinHostModel::journal())
    if (e["kind"] == "connect" && e["host"] == "MAILHOST")
      connectedAsItsAccount =
          e["identity"].get<std::string>().find("mailadmin") != std::string::npos;
  EXPECT_TRUE(connectedAsItsAccount);
}

TEST_F(SystemViews, UpdateSystemInfoOnASystemThatDoesNotAnswer) {
  browseOffice();
  // Down before the reachability test: the message, nothing written.
  select(form->serverview, "\\\\DESK07");
  setReachable("DESK07", false);
  ExpectMessageBox(
      "Unable to connect to server. Please check that the Server is operational and you have "
      "supplied the correct logon information.",
      vcl::mrOk);
  form->UpdateSystemInfo();
  EXPECT_EQ(info("OFFICE\\\\DESK07"), "Workstation|Windows XP|");

  // Down between the reachability test and the window's own session:
  // silent, nothing written.
  select(form->serverview, "\\\\NEWBOX");
  engine::RemoteTimeOfDay = [this](winadmin::TNTServerInfo& server, rtl::TDateTime& time) {
    bool read = savedTimeOfDay_(server, time);
    setReachable("NEWBOX", false);
    return read;
  };
  form->UpdateSystemInfo();
  EXPECT_EQ(info("OFFICE\\\\NEWBOX"), "(none)");
  EXPECT_EQ(ShownBoxes().size(), 1u);

  // Without a selection nothing happens at all.
  form->serverview->ClearSelection();
  form->UpdateSystemInfo();
  EXPECT_EQ(ShownBoxes().size(), 1u);
}

// The engine raises alerts on its pass thread and the web console refreshes
// the views from its connection threads: the work is done on the main
// thread.
TEST_F(SystemViews, CallsFromOtherThreadsRunOnTheMainThread) {
  browseOffice();
  addOpenAlert("OFFICE", "\\\\ALPHA", "PING", "Request timed out");
  addItem("OFFICE", "\\\\OLDBOX");
  std::thread([] {
    console::Form1->RefreshAlerts();
    console::Form1->RefreshNetworkResurces();
  }).join();
  EXPECT_EQ(entry(form->serverview, "\\\\ALPHA")->ImageIndex(), 10);
  ASSERT_TRUE(PumpUntil([&] { return entry(form->serverview, "\\\\ALPHA")->ImageIndex() == 24; }));
  ASSERT_TRUE(PumpUntil([&] { return entry(form->MonitoredServerView, "\\\\ALPHA") != nullptr; }));
  EXPECT_EQ(entry(form->MonitoredServerView, "\\\\ALPHA")->ImageIndex(), 24);
}

// ---- renders ---------------------------------------------------------------------------

class SystemViewsRender : public SystemViews {
 protected:
  // Renders view; every entry must show its picture of list inside its
  // rectangle.
  void renderAndProbe(vcl::TListView* view, vcl::TImageList* list, const std::string& name) {
    const std::filesystem::path png = RenderToPng(*view, name);
    QImage shot(QString::fromStdString(png.string()));
    ASSERT_FALSE(shot.isNull());
    for (int i = 0; i < view->Items()->Count(); ++i) {
      vcl::TListItem* e = view->Items()->Item(i);
      vcl::TRect r = e->DisplayRect();
      EXPECT_TRUE(console_testing::showsPicture(
          shot, QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top),
          list->GetImage(e->ImageIndex())))
          << name << ": " << e->Caption() << " (" << e->ImageIndex() << ")";
    }
  }
  void renderBoth(const std::string& name) {
    for (vcl::TListView* view : {form->serverview, form->MonitoredServerView}) {
      const bool network = view == form->serverview;
      (network ? form->EntireNetwork1 : form->MonitoredSystems1)->Click();
      form->LargeIcons1->Click();
      ProcessMessages();
      renderAndProbe(view, form->ImageList1,
                     name + (network ? "_network" : "_monitored") + "_large");
      form->Details1->Click();
      ProcessMessages();
      renderAndProbe(view, form->ImageList2,
                     name + (network ? "_network" : "_monitored") + "_details");
    }
  }
};

TEST_F(SystemViewsRender, BothViewsShowEachEntrysPictureInLargeIconsAndDetails) {
  form->SetBounds(0, 0, 1100, 800);
  form->CheckBox2->SetChecked(false);
  form->Show();
  browseOffice();
  form->RefreshServerView();
  ProcessMessages();
  renderBoth("console_views");
  EXPECT_EQ(entry(form->MonitoredServerView, "\\\\MAILHOST")->SubItems()->Get(2), "Windows .Net");
}

// Every picture the views assign, one entry each.
TEST_F(SystemViewsRender, EveryStatePictureShows) {
  form->SetBounds(0, 0, 1400, 1300);
  form->CheckBox2->SetChecked(false);
  form->Show();
  for (int index = 0; index <= console::icons::kNoSystemInfo; ++index) {
    if (index == 5 || index == 7 || (index >= 15 && index <= 20)) continue;
    const std::string caption = "picture " + std::to_string(index);
    form->NetworkEntries().add(caption, index);
    form->MonitoredEntries().add(caption, index);
  }
  renderBoth("console_state_pictures");

  // The probe tells pictures apart that differ only in their badge or
  // colour.
  form->EntireNetwork1->Click();
  form->LargeIcons1->Click();
  ProcessMessages();
  QImage shot(QString::fromStdString(RenderToPng(*form->serverview, "console_probe").string()));
  for (auto [shown, other] : {std::pair{1, 8}, {26, 27}, {21, 9}}) {
    vcl::TRect r = entry(form->serverview, "picture " + std::to_string(shown))->DisplayRect();
    EXPECT_FALSE(console_testing::showsPicture(
        shot, QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top),
        form->ImageList1->GetImage(other)))
        << shown << " vs " << other;
  }
}

}  // namespace
