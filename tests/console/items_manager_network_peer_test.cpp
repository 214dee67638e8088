// The SNMP and URL tabs against real peers on loopback: snmpd answering the
// name probe through the engine's trap listener, no agent at all, an answer
// after the window has gone; python's http.server with a page and a 404, a
// listener that never answers, and closing during a fetch.

#include <gmock/gmock.h>

#include <memory>

#include "console/items_manager_network.h"
#include "kits/instrument_led.h"
#include "net/snmp.h"
#include "tests/console/items_manager_fixture.h"
#include "tests/console/items_manager_snmp_fixture.h"
#include "tests/peers/net_snmp.h"
#include "tests/peers/peer_process.h"
#include "tests/peers/flooding_server.h"
#include "tests/peers/silent_listener.h"
#include "tests/support/resident_memory.h"
#include "platform/vcl/web/web_browser.h"

namespace console_testing {
namespace {

using console::Form2;
using console::TForm2;
using ::testing::HasSubstr;

// ---- URL -------------------------------------------------------------------------------------

class UrlTab : public ItemsManagerProgram {
 protected:
  void SetUp() override {
    ItemsManagerProgram::SetUp();
    site_.write("index.html", "<html><body><p>Welcome to the lab</p></body></html>\n");
    port_ = testing_support::freeTcpPort();
    server_ = std::make_unique<testing_support::PeerProcess>(
        std::vector<std::string>{"/usr/bin/python3", "-u", "-m", "http.server", "--bind",
                                 "127.0.0.1", "--directory", site_.str(), std::to_string(port_)},
        site_.str() + "/server.log");
    ASSERT_TRUE(server_->waitForOutput("Serving HTTP", std::chrono::seconds(10)));
  }
  void TearDown() override {
    ItemsManagerProgram::TearDown();
    console::networkTabLimits().fetchTimeoutSeconds = 10;
  }
  TForm2& openUrlTab() {
    TForm2& f = openSystem();
    f.pagecontrol1->SetActivePage(f.Tabs[console::kUrl].Sheet);
    ProcessMessages();
    return f;
  }
  std::string at(const std::string& path) const {
    return "127.0.0.1:" + std::to_string(port_) + path;
  }

  testing_support::TempDir site_;
  int port_ = 0;
  std::unique_ptr<testing_support::PeerProcess> server_;
};

TEST_F(UrlTab, ThePageAndA404) {
  TForm2& f = openUrlTab();
  f.txtURL->SetText("https://" + at("/"));
  f.txtURL->OnExit(f.txtURL);
  f.Button3->Click();
  // The page is shown a turn of the loop or two later.
  EXPECT_TRUE(PumpUntil([&] {
    return f.Memowebtext->Text().find("Welcome to the lab") != std::string::npos;
  })) << f.Memowebtext->Text();
  EXPECT_EQ(f.GroupBoxWebResponce->Caption(), " Web Site Responce ");
  EXPECT_TRUE(f.OKToClose());
  ProcessMessages();
  RenderToPng(f, "items_manager_url_fetched");

  f.txtURL->SetText(at("/missing.html"));
  f.Button3->Click();
  EXPECT_THAT(f.Memowebtext->Text(), HasSubstr("404"));
  EXPECT_THAT(f.Memowebtext->Text(), ::testing::Not(HasSubstr("Welcome")));
}

// A server that never answers: the fetch ends at the (shortened) limit
// with its error; closing during a fetch ends it at once.
TEST_F(UrlTab, ASilentServerEndsAtTheLimitAndClosingInterrupts) {
  const int silentPort = testing_support::freeTcpPort();
  peers::SilentListener silent("127.0.0.1", static_cast<uint16_t>(silentPort));
  console::networkTabLimits().fetchTimeoutSeconds = 1;
  TForm2& f = openUrlTab();
  f.txtURL->SetText("127.0.0.1:" + std::to_string(silentPort) + "/");
  f.Button3->Click();
  const std::string timedOut = f.Memowebtext->Text();
  EXPECT_EQ(f.GroupBoxWebResponce->Caption(), " Web Site Responce ");
  EXPECT_THAT(timedOut, HasSubstr("Timeout"));
  EXPECT_TRUE(f.OKToClose());

  // Now a limit longer than the test's own: only the interruption ends it.
  console::networkTabLimits().fetchTimeoutSeconds = 600;
  vcl::TTimer press(nullptr);
  press.SetInterval(200);
  press.OnTimer = [&](vcl::TObject*) {
    press.SetEnabled(false);
    f.Button2->Click();
  };
  press.SetEnabled(true);
  f.Button3->Click();
  EXPECT_THAT(f.Memowebtext->Text(), HasSubstr("Interrupted"));
  EXPECT_TRUE(PumpUntil([] { return Form2 == nullptr; }, 3000));
}

// A server whose answer's head never ends: "Retrive" stops at the head's
// limit with its error, the preview shows what that fetch got and asks the
// server for nothing more, and the process stays within 100 MB of its size
// before.
TEST_F(UrlTab, AnEndlessResponseHeadEndsAtTheLimitAndThePreviewMakesNoRequest) {
  testing_support::FloodingServer flood({{"\r\n\r\n", "HTTP/1.1 200 OK\r\nX-Long: "}},
                                        std::string(65536, 'a'), std::size_t{1} << 40);
  console::networkTabLimits().fetchTimeoutSeconds = 5;
  TForm2& f = openUrlTab();
  f.txtURL->SetText("127.0.0.1:" + std::to_string(flood.port()) + "/");
  const long long idle = testing_support::residentBytes();
  testing_support::resetPeakResident();
  f.Button3->Click();
  // Time for a second fetch, if one were made, to grow.
  PumpUntil([] { return false; }, 2000);
  EXPECT_LT(testing_support::peakResidentBytes() - idle, 100ll << 20);
  EXPECT_THAT(f.Memowebtext->Text(), HasSubstr("Response head over 65536 bytes"));
  EXPECT_FALSE(f.WebBrowser1->Busy());
  EXPECT_EQ(f.WebBrowser1->DocumentText(), f.Memowebtext->Text());
  EXPECT_EQ(f.GroupBoxWebResponce->Caption(), " Web Site Responce ");
}

// ---- SNMP ------------------------------------------------------------------------------------

TEST_F(SnmpTab, TheAgentAnswersTheNameProbe) {
  auto agent = testing_support::startSnmpd(folder_.path(), agentPort_);
  TForm2& f = openSnmpTab(agentPort_);
  ASSERT_TRUE(PumpUntil([&] { return f.SNMPStatus->Caption() == "OK"; }))
      << f.SNMPStatus->Caption();
  EXPECT_EQ(f.SNMPIP->Caption(), "127.0.0.1");
  EXPECT_EQ(f.SNMPResult->Caption(), "1.3.6.1.2.1.1.5.0");
  EXPECT_TRUE(f.IvLED6->Checked());
  EXPECT_TRUE(f.ComboBox1->Enabled());
  ProcessMessages();
  RenderToPng(f, "items_manager_snmp_agent");
}

TEST_F(SnmpTab, NoAgentLeavesTheStatus) {
  TForm2& f = openSnmpTab(agentPort_);
  PumpUntil([] { return false; }, 500);
  EXPECT_EQ(f.SNMPStatus->Caption(), "Checking for SNMP agent");
  EXPECT_FALSE(f.IvLED6->Checked());
  EXPECT_FALSE(f.ComboBox1->Enabled());
}

// The window goes before the agent's answer is handled: the answer writes
// nothing.
TEST_F(SnmpTab, AnAnswerAfterTheWindowHasGoneWritesNothing) {
  auto agent = testing_support::startSnmpd(folder_.path(), agentPort_);
  TForm2& f = openSnmpTab(agentPort_);
  // The request is out; the closing sequence runs before any message.
  f.Button2->Click();
  f.Timer3Timer();
  EXPECT_FALSE(engine::Engine->Form2Visible);
  EXPECT_EQ(answers_, 0);
  ASSERT_TRUE(PumpUntil([&] { return answers_ == 1 && Form2 == nullptr; }));
}

}  // namespace
}  // namespace console_testing
