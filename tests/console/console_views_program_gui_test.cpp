// The console's views on the running program: the engine's start-up makes
// the console, which browses the network; the administrator browses a
// domain, a server's TCP/IP item points at a closed loopback port, and
// "Monitor Now" runs the real pass on its own thread. The alert reaches both
// views and the Alert Details section slides open with its texts.

#include <gtest/gtest.h>

#include <string>

#include "console/alert_details_forms.h"
#include "console/connect_as_form.h"
#include "console/main_window.h"
#include "console/preferences_form.h"
#include "engine/monitor_thread.h"
#include "platform/vcl/drag.h"
#include "platform/winapi/wnet.h"
#include "tests/console/console_end_to_end_fixture.h"
#include "tests/peers/peer_process.h"
#include "tests/support/winhost_model.h"
#include "winadmin/api_binding.h"

namespace {

using console::Form1;

class ConsoleViewsProgram : public console_testing::ConsoleEndToEnd {
 protected:
  void SetUp() override {
    ConsoleEndToEnd::SetUp();
    testing_support::WinHostModel model;
    model.doc()["network"]["providers"] = {{{"name", "Microsoft Windows Network"}}};
    model.addDomain("OFFICE", "ALPHA");
    for (const char* name : {"ALPHA", "SRV"}) {
      auto& host = model.addHost(name, "OFFICE");
      testing_support::WinHostModel::addAccount(host, "admin", "pw", true);
    }
    // SRV calls itself "localhost", which this machine's hosts file knows.
    auto& srv = model.host("SRV");
    srv["trust_current_user"] = "user";
    srv["registry"] = {{"SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters",
                        {{"Hostname", "localhost"}, {"Domain", ""}}}};
    model.write();
    ASSERT_NO_FATAL_FAILURE(StartAsSetUp());
  }
};

TEST_F(ConsoleViewsProgram, MonitorNowShowsTheAlertInBothViewsAndOpensAlertDetails) {
  engine::Engine->Timer1Timer();
  ASSERT_NE(Form1, nullptr);
  ASSERT_TRUE(PumpUntil([] { return Form1->Enabled(); }));
  ASSERT_EQ(Form1->serverview->Items()->Count(), 1);
  console::Form9->CheckBox6->SetChecked(true);
  Form1->CheckBox2->SetChecked(false);
  Form1->Show();

  doubleClick("Microsoft Windows Network");
  doubleClick("OFFICE");
  EXPECT_EQ(icon(Form1->serverview, "\\\\SRV"), 62);

  // What the items manager and "Update System Info" leave behind.
  const std::string port = std::to_string(testing_support::freeTcpPort());
  addRow(*engine::Form20->SystemInfo,
         {"OFFICE\\\\SRV", "\\\\SRV", "OFFICE", "Server", "Windows 2000", ""});
  addRow(*engine::Form20->CurrentMonitoringItems,
         {"OFFICE\\\\SRV", "\\\\SRV", "OFFICE", "TCP/IP", "127.0.0.1", "srv", port, "-", "-"});
  Form1->RefreshNetworkResurces();
  EXPECT_EQ(icon(Form1->serverview, "\\\\SRV"), 8);
  EXPECT_EQ(icon(Form1->MonitoredServerView, "\\\\SRV"), 8);
  ASSERT_EQ(Form1->Panel14->Height(), 0);

  Form1->SpeedButton2->Click();  // Monitor Now
  ASSERT_TRUE(PumpUntil([] {
    return icon(Form1->serverview, "\\\\SRV") == 6 &&
           icon(Form1->MonitoredServerView, "\\\\SRV") == 6 && Form1->Panel14->Height() == 160;
  }));
  EXPECT_EQ(Form1->label19->Caption(), "OFFICE\\\\SRV");
  EXPECT_EQ(Form1->Label12->Caption(), "TCP/IP");
  EXPECT_EQ(Form1->Memo1->Text(), "Failed to Connect to Port: " + port);
  EXPECT_EQ(icon(Form1->serverview, "\\\\ALPHA"), 62);
  ASSERT_TRUE(PumpUntil([] { return !engine::Engine->CurrentlyMonitoring; }));
  RenderToPng(*Form1, "console_monitor_now_alert");
}

// A template with a TCP/IP item is dropped on a server; maintenance mode
// (F4) then keeps the pass away from it, and once it is off again the
// next pass raises the item's alert.
TEST_F(ConsoleViewsProgram, ADroppedTemplateIsCheckedOnlyOutsideMaintenance) {
  engine::Engine->Timer1Timer();
  ASSERT_NE(Form1, nullptr);
  ASSERT_TRUE(PumpUntil([] { return Form1->Enabled(); }));
  console::Form9->CheckBox6->SetChecked(true);
  Form1->CheckBox2->SetChecked(false);
  Form1->Show();
  doubleClick("Microsoft Windows Network");
  doubleClick("OFFICE");

  const std::string port = std::to_string(testing_support::freeTcpPort());
  engine::TForm20& m = *engine::Form20;
  addRow(*m.MonitoringItemsRepository, {"Port check", ""});
  addRow(*m.MonitoringItemsRepositoryItems,
         {"Port check", "TCP/IP", "Variable", "Variable", port, "-", "-"});
  Form1->AddMonitoringTemplate("Port check", "");
  addRow(*m.SystemInfo, {"OFFICE\\\\SRV", "\\\\SRV", "OFFICE", "Server", "Windows 2000", ""});

  Form1->ListView1->SetSelected(Form1->ListView1->Items()->Item(0));
  vcl::TListItem* srv = entry(Form1->serverview, "\\\\SRV");
  ASSERT_NE(srv, nullptr);
  const vcl::TRect r = srv->DisplayRect();
  ExpectMessageBox("Would you like to add \"Port check\" to \\\\SRV?", vcl::mrYes);
  ASSERT_TRUE(vcl::DragAndDrop(*Form1->ListView1, *Form1->serverview, (r.Left + r.Right) / 2,
                               (r.Top + r.Bottom) / 2));
  ProcessMessages();
  ASSERT_TRUE(m.CurrentMonitoringItems->Locate("ServerDomainName", "OFFICE\\\\SRV"));
  EXPECT_EQ(m.CurrentMonitoringItems->Fields[5].AsString(), "127.0.0.1");
  EXPECT_EQ(m.CurrentMonitoringItems->Fields[6].AsString(), "localhost");
  EXPECT_EQ(m.CurrentMonitoringItems->Fields[7].AsString(), port);

  auto monitorNow = [] {
    Form1->SpeedButton2->Click();
    ASSERT_TRUE(PumpUntil([] { return engine::MonitorThread::WaitAllEnded(0); }, 60000));
    ProcessMessages();
  };
  auto overview = [&m] {
    for (const auto& row : m.OverView->Rows({1, 4}))
      if (row[0] == "OFFICE\\\\SRV") return row[1];
    return std::string("(none)");
  };

  // In maintenance: the pass checks nothing of it.
  Form1->serverview->SetSelected(entry(Form1->serverview, "\\\\SRV"));
  PressKey(*Form1->serverview, vcl::VK_F4);
  ProcessMessages();
  EXPECT_EQ(icon(Form1->serverview, "\\\\SRV"), 23);
  monitorNow();
  EXPECT_EQ(m.AlertingServers->RecordCount(), 0);
  EXPECT_EQ(overview(), "Maint");

  // Out of maintenance: the next pass finds the port closed.
  PressKey(*Form1->serverview, vcl::VK_F4);
  ProcessMessages();
  EXPECT_EQ(icon(Form1->serverview, "\\\\SRV"), 8);
  monitorNow();
  ASSERT_TRUE(PumpUntil([] { return icon(Form1->serverview, "\\\\SRV") == 6; }));
  EXPECT_EQ(Form1->Label12->Caption(), "TCP/IP");
  EXPECT_EQ(Form1->Memo1->Text(), "Failed to Connect to Port: " + port);
  EXPECT_EQ(m.AlertingServers->RecordCount(), 1);
}

// A system that trusts nobody: the pass cannot check its service with the
// default account and raises its alert; the alert is dismissed; credentials
// of the system's own account, saved through Connect As, let the next pass
// check the service (running, as wanted: no alert); with them deleted the
// alert comes back.
TEST_F(ConsoleViewsProgram, ConnectAsCredentialsLetThePassCheckASystemThatTrustsNobody) {
  using Json = testing_support::WinHostModel::Json;
  Json model = testing_support::WinHostModel::read();
  Json vault{{"name", "VAULT"},          {"domain", "OFFICE"},
             {"reachable", true},        {"trust_current_user", "none"},
             {"accounts", Json::array()}};
  testing_support::WinHostModel::addAccount(vault, "svcmon", "vault-pw", false);
  vault["services"] = {{{"name", "Spooler"}, {"display", "Spooler"}, {"state", 4}, {"type", 16}}};
  model["hosts"].push_back(vault);
  testing_support::WinHostModel::writeText(model.dump(2));

  engine::Engine->Timer1Timer();
  ASSERT_NE(Form1, nullptr);
  ASSERT_TRUE(PumpUntil([] { return Form1->Enabled(); }));
  console::Form9->CheckBox6->SetChecked(true);
  Form1->CheckBox2->SetChecked(false);
  Form1->Show();
  doubleClick("Microsoft Windows Network");
  doubleClick("OFFICE");
  db::TTable& items = *engine::Form20->CurrentMonitoringItems;
  items.Append();
  const std::vector<std::string> item = {"OFFICE\\\\VAULT", "\\\\VAULT", "OFFICE", "Service",
                                         "Print Spooler",    "Spooler",   "Not Started", "-", "-"};
  for (size_t i = 0; i < item.size(); ++i) items.Fields[static_cast<int>(i) + 1].SetAsString(item[i]);
  items.Post();

  // The open alerts of VAULT after one pass asked for by "Monitor Now".
  auto pass = [this] {
    Form1->SpeedButton2->Click();
    EXPECT_TRUE(PumpUntil([] { return engine::MonitorThread::WaitAllEnded(0); }, 60000));
    std::vector<std::string> open;
    db::TTable& alerts = *engine::Form20->AlertingServersFiltered;
    for (alerts.First(); !alerts.Eof(); alerts.Next())
      open.push_back(alerts.FieldByName("Responce").AsString());
    return open;
  };
  const std::vector<std::string> refused = {"Unable to check status of Print Spooler"};
  EXPECT_EQ(pass(), refused);

  console::Form31->Show();
  engine::Engine->RefreshTrayIcon();
  engine::Form20->AlertingServersFiltered->First();
  console::ShowAlertDetails();
  console::TForm8* details = nullptr;
  for (int i = 0; i < vcl::Screen->FormCount() && !details; ++i)
    details = dynamic_cast<console::TForm8*>(vcl::Screen->Forms(i));
  ASSERT_NE(details, nullptr);
  details->Button2->Click();
  ProcessMessages();
  EXPECT_TRUE(engine::Form20->AlertingServersFiltered->IsEmpty());
  EXPECT_TRUE(engine::Form20->AlertingMonitors->IsEmpty());

  vcl::TListItem* e = entry(Form1->serverview, "\\\\VAULT");
  ASSERT_NE(e, nullptr);
  Form1->serverview->SetSelected(e);
  Form1->Domaintxt->SetCaption("OFFICE");
  auto connectAs = [] {
    Form1->ConnectAs1->Click();
    for (int i = 0; i < vcl::Screen->FormCount(); ++i)
      if (auto* f = dynamic_cast<console::TForm25*>(vcl::Screen->Forms(i))) return f;
    return static_cast<console::TForm25*>(nullptr);
  };
  console::TForm25* credentials = connectAs();
  ASSERT_NE(credentials, nullptr);
  credentials->Edit1->SetText("VAULT\\svcmon");
  credentials->Edit2->SetText("vault-pw");
  credentials->Edit3->SetText("vault-pw");
  credentials->Button1->Click();
  ProcessMessages();
  EXPECT_EQ(pass(), std::vector<std::string>{});

  ExpectMessageBox("Are you sure you wish to delete the credentials?", vcl::mrYes);
  credentials = connectAs();
  ASSERT_NE(credentials, nullptr);
  credentials->Button3->Click();
  ProcessMessages();
  EXPECT_EQ(pass(), refused);
}

}  // namespace
