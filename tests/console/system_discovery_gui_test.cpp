// The System Discovery wizard over a model domain ACME: a PDC, a BDC, a
// 5.1 controller, a workstation, a server the browse still lists but that
// is gone (GHOST), a print queue container and a server that has its
// "SystemInfo" row already. The scan runs on its worker; a hook holds it
// where a test stops it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "console/system_discovery_wizard.h"
#include "kits/thread_component.h"
#include "tests/console/console_network_fixture.h"

namespace {

using console::TForm38;
using ::testing::ElementsAre;

class SystemDiscoveryTest : public console_testing::ConsoleNetwork {
 protected:
  void SetUp() override {
    ConsoleNetwork::SetUp();
    model.addDomain("ACME", "ACME-PDC");
    model.doc()["network"]["domains"].back()["entries"] = {
        {{"name", "\\\\GHOST"}, {"display_type", 2}},
        {{"name", "\\\\PRINTERS"}, {"display_type", 3}}};
    acmeHost("ACME-PDC", 0x8 | 0x8000 | 0x1, 5, 0, "Head office");
    acmeHost("ACME-BDC", 0x10 | 0x8000 | 0x1, 4, 0, "");
    acmeHost("DC51", 0x8 | 0x8000 | 0x1, 5, 1, "Five one");
    acmeHost("WS1", 0x1, 5, 1, "");
    acmeHost("OLDSRV", 0x8000, 5, 0, "now");
    model.write();
    addInfo("ACME", "\\\\OLDSRV", "Server", "Windows NT", "kept");
    form->Domaintxt->SetCaption("ACME");
  }
  void TearDown() override {
    console::discoveryHooks() = {};
    ConsoleNetwork::TearDown();
  }
  void acmeHost(const std::string& name, int type, int major, int minor,
                const std::string& comment) {
    Json& host = model.addHost(name, "ACME");
    testing_support::WinHostModel::addAccount(host, "admin", "pw", true);
    host["server_info"] = {
        {"type", type}, {"major", major}, {"minor", minor}, {"comment", comment}};
  }
  // "name|type|os|comment" of the "SystemInfo" rows of ACME.
  static std::vector<std::string> acmeRows() {
    std::vector<std::string> out;
    for (const auto& row : engine::Form20->SystemInfo->Rows({1, 2, 3, 4, 5, 6}))
      if (row[2] == "ACME") {
        EXPECT_EQ(row[0], "ACME" + row[1]);
        out.push_back(row[1] + "|" + row[3] + "|" + row[4] + "|" + row[5]);
      }
    std::sort(out.begin(), out.end());
    return out;
  }
  TForm38* open() {
    auto* w = new TForm38(vcl::Application);
    wizard = w;
    return w;
  }
  void start(TForm38& w) {
    w.Button2->Click();  // "Next >>"
    EXPECT_EQ(w.Button2->Caption(), "Start");
    w.Button2->Click();
  }
  bool finish(TForm38& w) {
    return PumpUntil([&] { return !w.Scanning() && w.Button1->Caption() == "Finished"; });
  }

  TForm38* wizard = nullptr;
};

TEST_F(SystemDiscoveryTest, ScanStoresRoleAndSystemOfEachNewServer) {
  TForm38& w = *open();
  EXPECT_FALSE(form->Enabled()) << "the console waits for the wizard";
  EXPECT_EQ(w.Caption(), "System Discovery Wizard");
  EXPECT_EQ(w.Label7->Caption(), "ACME");
  EXPECT_EQ(w.Label8->Caption(), "7");
  EXPECT_EQ(w.ProgressBar1->Max(), 7);
  start(w);
  EXPECT_EQ(w.Button2->Caption(), "Stop");
  EXPECT_FALSE(w.Button1->Enabled());
  EXPECT_FALSE(w.Label17->Visible());
  ASSERT_TRUE(finish(w));
  // Every entry counted: the print queue container and the server with a
  // row are not read; the server that is gone answers nothing.
  EXPECT_EQ(w.Label9->Caption(), "7");
  EXPECT_EQ(w.ProgressBar1->Position(), 7);
  EXPECT_TRUE(w.Button1->Enabled());
  EXPECT_FALSE(w.Button2->Enabled());
  EXPECT_FALSE(w.Timer1->Enabled());
  EXPECT_THAT(
      acmeRows(),
      ElementsAre("\\\\ACME-BDC|BDC|Windows NT|", "\\\\ACME-PDC|PDC|Windows 2000|Head office",
                  // a 5.1 controller is "Windows XP" here
                  "\\\\DC51|PDC|Windows XP|Five one", "\\\\GHOST|||",
                  "\\\\OLDSRV|Server|Windows NT|kept", "\\\\WS1|Workstation|Windows XP|"));
  // Close refreshes the views, gives the console back and frees the wizard.
  std::weak_ptr<char> alive = w.LifeToken();
  w.Button1->Click();
  ProcessMessages();
  EXPECT_TRUE(alive.expired());
  EXPECT_TRUE(form->Enabled());
}

TEST_F(SystemDiscoveryTest, EmptyDomainFinishesAtOnce) {
  model.addDomain("EMPTY", "");
  model.write();
  form->Domaintxt->SetCaption("EMPTY");
  TForm38& w = *open();
  EXPECT_EQ(w.Label8->Caption(), "0");
  start(w);
  ASSERT_TRUE(finish(w));
  EXPECT_EQ(w.Label9->Caption(), "0");
  w.Button1->Click();
}

// Held at its third entry, the worker is stopped: Start stays disabled
// (and refused) and the wizard will not close until the worker has run out
// the list without counting the rest.
TEST_F(SystemDiscoveryTest, StopAfterTwoServersRefusesStartAndCloseUntilTheWorkerEnds) {
  std::mutex m;
  std::condition_variable cv;
  int entries = 0;
  bool released = false;
  console::discoveryHooks().beforeEntry = [&](const std::string&) {
    std::unique_lock lock(m);
    if (++entries == 3) cv.wait(lock, [&] { return released; });
  };
  TForm38& w = *open();
  start(w);
  ASSERT_TRUE(PumpUntil([&] {
    std::lock_guard lock(m);
    return entries == 3;
  }));
  EXPECT_EQ(w.Label9->Caption(), "2");
  w.Button2->Click();  // "Stop"
  EXPECT_EQ(w.Button2->Caption(), "Start");
  EXPECT_FALSE(w.Button2->Enabled());
  EXPECT_TRUE(w.Label17->Visible());
  w.Button2->Click();  // a "Start" that comes anyway
  EXPECT_EQ(w.Button2->Caption(), "Start");
  EXPECT_TRUE(w.Scanning());
  std::weak_ptr<char> alive = w.LifeToken();
  w.Close();  // the window manager's close
  ProcessMessages();
  ASSERT_FALSE(alive.expired()) << "closed while its worker runs";
  EXPECT_TRUE(w.Visible());
  {
    std::lock_guard lock(m);
    released = true;
  }
  cv.notify_all();
  ASSERT_TRUE(finish(w));
  EXPECT_EQ(w.Label9->Caption(), "2");
  EXPECT_EQ(w.Label8->Caption(), "7");
  EXPECT_FALSE(w.Button2->Enabled());
  EXPECT_THAT(acmeRows(), ElementsAre("\\\\ACME-BDC|BDC|Windows NT|",
                                      "\\\\ACME-PDC|PDC|Windows 2000|Head office",
                                      "\\\\OLDSRV|Server|Windows NT|kept"));
  w.Close();
  ProcessMessages();
  EXPECT_TRUE(alive.expired());
}

// At program exit the wizard is freed outright: its worker is stopped and
// waited for before the labels it writes go.
TEST_F(SystemDiscoveryTest, FreedWhileScanningStopsAndWaitsForTheWorker) {
  std::mutex m;
  std::condition_variable cv;
  bool held = false, released = false;
  console::discoveryHooks().beforeEntry = [&](const std::string& name) {
    std::unique_lock lock(m);
    if (name != "\\\\DC51") return;
    held = true;
    cv.notify_all();
    cv.wait(lock, [&] { return released; });
  };
  TForm38& w = *open();
  start(w);
  {
    std::unique_lock lock(m);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return held; }));
  }
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::lock_guard lock(m);
    released = true;
    cv.notify_all();
  });
  w.Free();
  releaser.join();
  EXPECT_THAT(acmeRows(), ElementsAre("\\\\ACME-BDC|BDC|Windows NT|",
                                      "\\\\ACME-PDC|PDC|Windows 2000|Head office",
                                      "\\\\OLDSRV|Server|Windows NT|kept"));
}

TEST_F(SystemDiscoveryTest, ElapsedTimeCarriesSecondsAndMinutes) {
  TForm38& w = *open();
  for (int i = 0; i < 59; ++i) w.Timer1Timer();
  EXPECT_EQ(w.Label14->Caption(), "00:00:59");
  w.Timer1Timer();
  EXPECT_EQ(w.Label14->Caption(), "00:01:00");
  w.Minutes = 59;
  w.Seconds = 59;
  w.Timer1Timer();
  EXPECT_EQ(w.Label14->Caption(), "01:00:00");
  EXPECT_EQ(w.Hours, 1);
  w.Close();
}

TEST_F(SystemDiscoveryTest, PagesRender) {
  TForm38& w = *open();
  EXPECT_EQ(w.GroupBox1->Caption(), " System Discovery ");
  EXPECT_EQ(w.Button1->Caption(), "Close");
  EXPECT_EQ(w.Button2->Caption(), "Next >>");
  RenderToPng(w, "system_discovery_1_welcome");
  w.Button2->Click();
  EXPECT_EQ(w.GroupBox2->Caption(), " Discovery Progress ");
  std::vector<std::string> captions;
  for (vcl::TLabel* l : {w.Label3, w.Label4, w.Label5, w.Label6, w.Label10, w.Label11})
    captions.push_back(l->Caption());
  EXPECT_THAT(captions, ElementsAre("Domain Name:", "Systems in Domain:", "Systems Scanned:",
                                    "Current System:", "Duration:", "Progress:"));
  EXPECT_EQ(w.Label14->Caption(), "00:00:00");
  EXPECT_EQ(w.Label17->Caption(), "Click 'Start' to begin the discovery process.");
  RenderToPng(w, "system_discovery_2_progress");
  w.Button2->Click();
  ASSERT_TRUE(finish(w));
  RenderToPng(w, "system_discovery_3_finished");
  w.Button1->Click();
}

}  // namespace
