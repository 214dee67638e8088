// The two wizards on the running program: the New Generic Device wizard adds
// "localhost" (looked up, the globe), a TCP/IP item of it points at a
// closed loopback port and "Monitor Now" turns its entry to the globe's
// alert picture; the System Discovery wizard reads a host that trusts nobody
// with the account of its "ConnectAs" row, and after Close the network view
// shows that host's role.

#include <gtest/gtest.h>

#include <string>

#include "console/generic_device_wizard.h"
#include "console/main_window.h"
#include "console/preferences_form.h"
#include "console/state_icons.h"
#include "console/system_discovery_wizard.h"
#include "kits/thumbnail_list.h"
#include "platform/winapi/wnet.h"
#include "tests/console/console_end_to_end_fixture.h"
#include "tests/peers/peer_process.h"
#include "tests/support/winhost_model.h"
#include "winadmin/api_binding.h"

namespace {

using console::Form1;

class DeviceDiscoveryProgram : public console_testing::ConsoleEndToEnd {
 protected:
  void SetUp() override {
    ConsoleEndToEnd::SetUp();
    testing_support::WinHostModel model;
    model.doc()["network"]["providers"] = {{{"name", "Microsoft Windows Network"}}};
    model.addDomain("OFFICE", "LONER");
    // Trusts nobody and takes no anonymous session: only its own account.
    auto& loner = model.addHost("LONER", "OFFICE");
    testing_support::WinHostModel::addAccount(loner, "svc", "secret", false);
    loner["server_info"] = {{"type", 0x10 | 0x8000 | 0x1}, {"major", 5}, {"minor", 0}};
    model.write();
    ASSERT_NO_FATAL_FAILURE(StartAsSetUp());
  }
  static console::TForm38* discoveryWizard() {
    for (int i = 0; i < vcl::Screen->FormCount(); ++i)
      if (auto* w = dynamic_cast<console::TForm38*>(vcl::Screen->Forms(i))) return w;
    return nullptr;
  }
};

TEST_F(DeviceDiscoveryProgram, DeviceAlertsOnItsClosedPortAndDiscoveryReadsAHostByItsConnectAs) {
  engine::Engine->Timer1Timer();
  ASSERT_NE(Form1, nullptr);
  ASSERT_TRUE(PumpUntil([] { return Form1->Enabled(); }));
  console::Form9->CheckBox6->SetChecked(true);
  Form1->CheckBox2->SetChecked(false);
  Form1->Show();
  doubleClick("Microsoft Windows Network");
  doubleClick("OFFICE");
  EXPECT_EQ(icon(Form1->serverview, "\\\\LONER"), console::icons::kNoSystemInfo);

  // The device, through the console's command.
  ExpectModal([](vcl::TCustomForm& f) {
    auto& w = dynamic_cast<console::TForm37&>(f);
    w.Button5->Click();
    EXPECT_EQ(w.Edit1->Text(), "OFFICE");
    w.Button5->Click();
    w.Edit2->SetText("localhost");
    w.Button5->Click();
    w.SpeedButton1->Click();
    ASSERT_TRUE(PumpUntil([&] { return w.Edit3->Text() == "127.0.0.1"; }));
    w.Button5->Click();
    TypeText(*w.Edit4, "Website");
    w.Button5->Click();
    const vcl::TRect globe = w.ThumbnailList1->ItemRect(8);
    ClickAt(*w.ThumbnailList1, globe.Left + 30, globe.Top + 30);
    w.Button5->Click();
    w.Button5->Click();  // Finish
  });
  Form1->NewGenericDevice();
  ProcessMessages();
  const int kind = 8;
  EXPECT_EQ(icon(Form1->MonitoredServerView, "localhost"), console::icons::kDeviceNormal + kind);

  const std::string port = std::to_string(testing_support::freeTcpPort());
  addRow(*engine::Form20->CurrentMonitoringItems,
         {"OFFICElocalhost", "localhost", "OFFICE", "TCP/IP", "127.0.0.1", "web", port, "-", "-"});
  Form1->RefreshNetworkResurces();
  EXPECT_EQ(icon(Form1->MonitoredServerView, "localhost"), console::icons::kDeviceMonitored + kind);
  Form1->SpeedButton2->Click();  // Monitor Now
  ASSERT_TRUE(PumpUntil([&] {
    return icon(Form1->MonitoredServerView, "localhost") == console::icons::kDeviceAlert + kind;
  }));
  EXPECT_EQ(console::icons::kDeviceAlert + kind, 52);
  ASSERT_TRUE(PumpUntil([] { return !engine::Engine->CurrentlyMonitoring; }));
  Form1->MonitoredSystems1->Click();
  ProcessMessages();
  RenderToPng(*Form1, "device_wizard_alert");
  Form1->EntireNetwork1->Click();
  ProcessMessages();

  // Discovery of OFFICE: LONER answers only its own account, named by its
  // "ConnectAs" row.
  addRow(*engine::Form20->ConnectAs, {"OFFICE\\\\LONER", "\\\\LONER", "OFFICE", "svc", "secret"});
  Form1->serverview->SetSelected(entry(Form1->serverview, "\\\\LONER"));
  ASSERT_EQ(Form1->Domaintxt->Caption(), "OFFICE");
  console::Seams.Dialogs.SystemDiscovery();
  console::TForm38* w = discoveryWizard();
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(Form1->Enabled());
  w->Button2->Click();
  w->Button2->Click();
  ASSERT_TRUE(PumpUntil([&] { return !w->Scanning() && w->Button1->Caption() == "Finished"; }));
  ASSERT_TRUE(engine::Form20->SystemInfo->Locate("ServerDomainName", "OFFICE\\\\LONER"));
  EXPECT_EQ(engine::Form20->SystemInfo->FieldByName("SysType").AsString(), "BDC");
  EXPECT_EQ(engine::Form20->SystemInfo->FieldByName("SysOS").AsString(), "Windows 2000");
  w->Button1->Click();
  ProcessMessages();
  EXPECT_TRUE(Form1->Enabled());
  EXPECT_EQ(icon(Form1->serverview, "\\\\LONER"), console::icons::kServer);
  RenderToPng(*Form1, "discovery_after_close");
}

}  // namespace
