// The TCP/IP tab's port scan for real, inside network namespaces of the
// test's own (ports below 1024 and routes need root): socat on port 80
// alone, port 143 probed without a lamp, OK or the close box during the
// scan, and a blackhole route whose probes end at the limit; and the SNMP
// name probe to an agent on the standard port 161.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gmock/gmock.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "console/items_manager_network.h"
#include "kits/instrument_led.h"
#include "tests/console/items_manager_fixture.h"
#include "tests/console/items_manager_snmp_fixture.h"
#include "tests/peers/net_namespace.h"
#include "tests/peers/net_snmp.h"
#include "tests/peers/socat.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace console_testing {
namespace {

using console::Form2;
using console::TForm2;

class NetworkTabsRoot : public ItemsManagerProgram {
 protected:
  void SetUp() override {
    ItemsManagerProgram::SetUp();
    inside_ = std::make_unique<peers::EnterNamespace>(net_.client());
  }
  void TearDown() override {
    ItemsManagerProgram::TearDown();
    inside_.reset();
    console::networkTabLimits().portProbeMs = 21000;
  }
  TForm2& openAt(const std::string& address) {
    model.host("SRV1")["address"] = address;
    model.host("SRV1")["registry"] = {{"SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters",
                                       {{"Hostname", "srv1"}, {"Domain", ""}}}};
    model.write();
    return openSystem();
  }
  static std::vector<std::string> lit(const TForm2& f) {
    std::vector<std::string> out;
    for (kits::TIvLED* led : {f.LEDftp, f.LEDtelnet, f.LEDsmtp, f.LEDhttp, f.LEDpop3, f.LEDnntp,
                              f.LEDecho, f.LEDdns, f.LEDgopher})
      if (led->Checked()) out.push_back(led->Caption());
    return out;
  }
  static std::string pendingConnects() {
    return testing_support::runProgram({peers::systemProgram("ss"), "-tnH", "state", "syn-sent"},
                                       testing_support::environmentWithout({}),
                                       std::chrono::seconds(5))
        .output;
  }

  peers::RoutedClient net_;
  std::unique_ptr<peers::EnterNamespace> inside_;
  testing_support::TempDir dir_;
};

TEST_F(NetworkTabsRoot, OnlyTheListeningPortLightsAnd143IsProbedSilently) {
  const std::string touched = dir_.str() + "/143";
  peers::SocatOnPort http(80, "SYSTEM:true"), imap(143, "SYSTEM:touch " + touched);
  TForm2& f = openAt("127.0.0.1");
  f.pagecontrol1->SetActivePage(f.Tabs[console::kTcpip].Sheet);
  ProcessMessages();
  EXPECT_EQ(lit(f), std::vector<std::string>{"HTTP (port 80)"});
  EXPECT_EQ(f.GroupBox8->Caption(), " Common Ports in Use  on Server ");
  EXPECT_TRUE(PumpUntil([&] { return std::filesystem::exists(touched); }, 3000));
  EXPECT_TRUE(f.OKToClose());
}

// A blackhole route: every probe ends at the (shortened) limit, the scan
// ends whole and leaves no connection attempt behind.
TEST_F(NetworkTabsRoot, ABlackholeRouteEndsEachProbeAtTheLimit) {
  net_.router().run({"ip", "route", "add", "blackhole", "10.214.0.0/24"});
  console::networkTabLimits().portProbeMs = 200;
  TForm2& f = openAt("10.214.0.5");
  f.pagecontrol1->SetActivePage(f.Tabs[console::kTcpip].Sheet);
  ProcessMessages();
  EXPECT_TRUE(lit(f).empty());
  EXPECT_EQ(f.GroupBox8->Caption(), " Common Ports in Use  on Server ");
  EXPECT_EQ(pendingConnects().find("10.214.0.5"), std::string::npos) << pendingConnects();
}

// OK or the close box during the scan: the scan stops after the port it is
// probing, and the window then goes.
TEST_F(NetworkTabsRoot, ClosingDuringTheScanEndsItAfterTheCurrentPort) {
  net_.router().run({"ip", "route", "add", "blackhole", "10.214.0.0/24"});
  console::networkTabLimits().portProbeMs = 1000;
  for (bool closeBox : {false, true}) {
    TForm2& f = openAt("10.214.0.5");
    vcl::TTimer press(nullptr);
    press.SetInterval(100);
    press.OnTimer = [&](vcl::TObject*) {
      press.SetEnabled(false);
      EXPECT_FALSE(f.OKToClose());
      if (closeBox)
        f.Close();
      else
        f.Button2->Click();
    };
    press.SetEnabled(true);
    f.pagecontrol1->SetActivePage(f.Tabs[console::kTcpip].Sheet);
    // The tab's show returns with the scan; the window goes next.
    EXPECT_EQ(Form2 ? Form2->GroupBox8->Caption() : "",
              " Common Ports in Use  on Server - Scanning Port 21 ")
        << closeBox;
    EXPECT_TRUE(PumpUntil([] { return Form2 == nullptr; }, 3000)) << closeBox;
  }
}

// The agent on port 161 of a namespace of the test's own, the request sent
// with the component's standard port.
class SnmpTabRoot : public SnmpTab {
 protected:
  void SetUp() override {
    inside_ = std::make_unique<peers::EnterNamespace>(ns_);
    SnmpTab::SetUp();
  }
  void TearDown() override {
    SnmpTab::TearDown();
    inside_.reset();
  }
  peers::NetNamespace ns_{"snmp"};
  std::unique_ptr<peers::EnterNamespace> inside_;
};

TEST_F(SnmpTabRoot, TheAgentOnItsStandardPortAnswers) {
  auto agent = testing_support::startSnmpd(folder_.path(), 161);
  TForm2& f = openSnmpTab(0);
  ASSERT_TRUE(PumpUntil([&] { return f.SNMPStatus->Caption() == "OK"; }))
      << f.SNMPStatus->Caption();
  EXPECT_EQ(f.SNMPResult->Caption(), "1.3.6.1.2.1.1.5.0");
  EXPECT_TRUE(f.IvLED6->Checked());
}

}  // namespace
}  // namespace console_testing
