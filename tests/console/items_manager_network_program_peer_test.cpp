// The network tabs on the running program: the administrator adds a port
// where socat listens, a closed port, and two URL items on python's
// http.server (one whose text is on the page, one whose text is not); OK,
// "Monitor Now", and the pass raises exactly the two alerts.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/items_manager_form.h"
#include "console/main_window.h"
#include "console/main_window_seams.h"
#include "console/preferences_form.h"
#include "platform/db/table.h"
#include "tests/console/console_end_to_end_fixture.h"
#include "tests/peers/peer_process.h"
#include "tests/peers/socat.h"
#include "tests/support/temp_dir.h"
#include "tests/support/winhost_model.h"

namespace {

using console::Form2;

// Runs the whole console against live loopback peers to show that what is entered in the tabs is
// what a monitoring pass acts on. SetUp writes the model before the program starts, then waits
// until the web server reports that it is serving. The test enters its items, closes the manager
// with OK, starts a pass and reads the alerts from AlertingServers.
class NetworkTabsProgram : public console_testing::ConsoleEndToEnd {
 protected:
  void SetUp() override {
    ConsoleEndToEnd::SetUp();
    testing_support::WinHostModel model;
    model.addDomain("DOM", "DC1");
    auto& srv = model.addHost("SRV1", "DOM");
    srv["trust_current_user"] = "admin";
    srv["address"] = "127.0.0.1";
    // With an empty domain the system is known by its bare host name.
    srv["registry"] = {{"SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters",
                        {{"Hostname", "srv1"}, {"Domain", ""}}}};
    model.write();
    ASSERT_NO_FATAL_FAILURE(StartAsSetUp());
    site_.write("index.html", "<html><body>Welcome to the lab</body></html>\n");
    webPort_ = testing_support::freeTcpPort();
    web_ = std::make_unique<testing_support::PeerProcess>(
        std::vector<std::string>{"/usr/bin/python3", "-u", "-m", "http.server", "--bind",
                                 "127.0.0.1", "--directory", site_.str(), std::to_string(webPort_)},
        site_.str() + "/server.log");
    ASSERT_TRUE(web_->waitForOutput("Serving HTTP", std::chrono::seconds(10)));
  }
  void TearDown() override {
    // Closing takes effect only as messages run, so the loop waits for Form2 to be cleared before
    // the base class takes the program down.
    if (Form2) Form2->Close();
    PumpUntil([] { return Form2 == nullptr; });
    ConsoleEndToEnd::TearDown();
  }

  testing_support::TempDir site_;
  int webPort_ = 0;
  std::unique_ptr<testing_support::PeerProcess> web_;
};

TEST_F(NetworkTabsProgram, PortAndUrlItemsAreWhatThePassChecks) {
  peers::SocatServer listening("SYSTEM:true");
  // Nothing is started on this port, so connecting to it must fail.
  const int closed = testing_support::freeTcpPort();
  ASSERT_NO_FATAL_FAILURE(ShowConsoleWithPasses());

  ASSERT_NE(OpenItemsManager("\\\\SRV1", "DOM"), nullptr);
  console::TForm2& f = *Form2;

  f.pagecontrol1->SetActivePage(f.Tabs[console::kTcpip].Sheet);
  ProcessMessages();
  ASSERT_EQ(f.IPaddtxt->Text(), "127.0.0.1");
  ClickAt(*f.RadioButton2, 5, 8);
  // One box serves both ports, as each add empties it.
  for (int port : {static_cast<int>(listening.port()), closed}) {
    TypeText(*f.Porttxt, std::to_string(port));
    f.Button6->Click();
  }

  f.pagecontrol1->SetActivePage(f.Tabs[console::kUrl].Sheet);
  ProcessMessages();
  const std::string site = "127.0.0.1:" + std::to_string(webPort_) + "/";
  for (const char* text : {"Welcome to the lab", "Closed for the winter"}) {
    f.txtURL->SetText("http://" + site);
    f.txtURL->OnExit(f.txtURL);
    f.Edit6->SetText(text);
    f.Button5->Click();
  }

  f.Button2->Click();  // OK
  ASSERT_TRUE(PumpUntil([] { return Form2 == nullptr; }));

  console::Seams.Engine.MonitorNow();
  // The pass runs on its own after MonitorNow. Waiting for the first alert proves that it has
  // begun; checking CurrentlyMonitoring alone could succeed before it started.
  ASSERT_TRUE(
      PumpUntil([] { return engine::Form20->AlertingServers->RecordCount() > 0; }, 60000));
  ASSERT_TRUE(PumpUntil([] { return !engine::Engine->CurrentlyMonitoring; }, 60000));
  EXPECT_EQ(engine::Form20->AlertingServers->Rows({6, 7}),
            (std::vector<std::vector<std::string>>{
                {"TCP/IP", "Failed to Connect to Port: " + std::to_string(closed)},
                {"URL", "Http://" + site + " did not provide correct responce"}}));
}

}  // namespace
