// The System Discovery wizard and the Monitoring Items wizard on a real
// desktop, walked to their end by the mouse and by the keys over a
// simulated Windows network (domain OFFICE, server SRV: the host model,
// never this machine); what they write is read from the database.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/engine/console_windows_on_desktop.h"
#include "tests/support/winhost_model.h"

namespace {

using testing_support::X11Desktop;

using testing_support::Point;
// The first entry of the console's view, in its client area.
constexpr Point kFirstEntry{250, 110};
// The discovery wizard's buttons.
constexpr Point kDiscoveryNext{354, 278}, kDiscoveryClose{273, 278};
// The items wizard's Next.
constexpr Point kItemsNext{512, 346};
// SRV as the discovery reads it from the model (its defaults: a server,
// version 5.0).
constexpr const char* kSrv = "\\\\SRV|OFFICE|Server|Windows 2000\n";

class NetworkWizardsByHand : public testing_support::ConsoleOnDesktop {
 protected:
  void SetUp() override {
    ConsoleOnDesktop::SetUp();
    testing_support::WinHostModel model;
    model.doc()["network"]["providers"] = {{{"name", "Microsoft Windows Network"}}};
    model.addDomain("OFFICE", "SRV");
    auto& srv = model.addHost("SRV", "OFFICE");
    srv["trust_current_user"] = "admin";
    // Running services the items wizard recommends items for.
    srv["services"] = {{{"name", "DNS"}, {"display", "DNS Server"}, {"state", 4}},
                       {{"name", "W3SVC"}, {"display", "World Wide Web Publishing Service"},
                        {"state", 4}}};
    model.write();
  }
  void TearDown() override {
    ConsoleOnDesktop::TearDown();
    testing_support::WinHostModel::remove();
  }

  // The console browsed into the domain: the provider, then OFFICE, each
  // the view's first entry.
  void browseIntoTheDomain() {
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(browseInto(kFirstEntry.x, kFirstEntry.y));
  }
  // The domain's systems read by the discovery wizard, by the keys.
  void discoverByTheKeys() {
    ASSERT_TRUE(chooseFromConsoleMenu(console, {"Wizards", "System Discovery..."}));
    ASSERT_NE(onTop("^System Discovery Wizard$"), 0u);
    ASSERT_TRUE(desktop.key("Return"));  // Next
    ASSERT_TRUE(desktop.key("Return"));  // Start
    ASSERT_TRUE(waitForOutput("System Discovery Wizard: OFFICE, 1 of 1 entries scanned"))
        << output();
    desktop.picture("discovery-wizard-keys");
    ASSERT_TRUE(desktop.key("Tab"));
    ASSERT_TRUE(desktop.key("Return"));  // "Finished"
    ASSERT_TRUE(desktop.waitNoWindow("^System Discovery Wizard$"));
  }
  // The Monitoring Items wizard opened from the console's menu on \\SRV,
  // which discovery has just listed.
  void openItemsWizardOnSrv() {
    startWithConsole();
    browseIntoTheDomain();
    discoverByTheKeys();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ASSERT_TRUE(desktop.click(console, kFirstEntry.x, kFirstEntry.y));  // \\SRV
    ASSERT_TRUE(chooseFromConsoleMenu(console, {"Wizards", "Monitoring Items..."}));
  }
  std::string systems() {
    return sql("select ServerName, SysDomain, SysType, SysOS from SystemInfo;");
  }
};

TEST_F(NetworkWizardsByHand, SystemDiscoveryToTheEndByTheMouse) {
  startWithConsole();
  browseIntoTheDomain();
  ASSERT_TRUE(chooseFromConsoleMenu(console, {"Wizards", "System Discovery..."}));
  const X11Desktop::Window w = onTop("^System Discovery Wizard$");
  ASSERT_NE(w, 0u);
  desktop.picture("discovery-wizard-1");
  ASSERT_TRUE(desktop.click(w, kDiscoveryNext.x, kDiscoveryNext.y));
  ASSERT_TRUE(desktop.click(w, kDiscoveryNext.x, kDiscoveryNext.y));  // Start
  ASSERT_TRUE(waitForOutput("System Discovery Wizard: OFFICE, 1 of 1 entries scanned")) << output();
  desktop.picture("discovery-wizard-2");
  ASSERT_TRUE(desktop.click(w, kDiscoveryClose.x, kDiscoveryClose.y));  // "Finished"
  ASSERT_TRUE(desktop.waitNoWindow("^System Discovery Wizard$"));
  EXPECT_EQ(systems(), kSrv);
}

TEST_F(NetworkWizardsByHand, SystemDiscoveryToTheEndByTheKeys) {
  startWithConsole();
  browseIntoTheDomain();
  discoverByTheKeys();
  EXPECT_EQ(systems(), kSrv);
}

TEST_F(NetworkWizardsByHand, MonitoringItemsStartToFinishByTheMouse) {
  ASSERT_NO_FATAL_FAILURE(openItemsWizardOnSrv());
  const X11Desktop::Window w = onTop("^Monitoring Items Wizard$");
  ASSERT_NE(w, 0u);
  auto next = [&] { return desktop.click(w, kItemsNext.x, kItemsNext.y); };
  desktop.picture("items-wizard-1-start");
  ASSERT_TRUE(next());
  ASSERT_TRUE(next());  // the inspection
  ASSERT_TRUE(waitForOutput("Monitoring Items Wizard: inspected")) << output();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  ASSERT_TRUE(next());
  desktop.picture("items-wizard-3-review");
  ASSERT_TRUE(next());
  ASSERT_TRUE(next());  // the items are written
  std::this_thread::sleep_for(std::chrono::seconds(2));
  ASSERT_TRUE(next());  // Finish
  ASSERT_TRUE(desktop.waitNoWindow("^Monitoring Items Wizard$"));
  // The running DNS server's item, recommended at the normal level.
  EXPECT_EQ(sql("select * from CurrentMonitoringItems;"),
            "1|OFFICE\\\\SRV|\\\\SRV|OFFICE|Service|DNS Server|DNS|Not Started|-|-\n");
}

// By the keys alone once the wizard is open: the scan level chosen by an
// arrow, two recommendations unticked by the space bar, each button reached
// by Tab and pressed by Return (Next has the focus back after the
// inspection and the save, which disable it while they run).
TEST_F(NetworkWizardsByHand, MonitoringItemsStartToFinishByTheKeys) {
  ASSERT_NO_FATAL_FAILURE(openItemsWizardOnSrv());
  ASSERT_NE(onTop("^Monitoring Items Wizard$"), 0u);
  ASSERT_TRUE(desktop.key("Return"));     // Next
  ASSERT_TRUE(desktop.key("Tab Right"));  // the scan level, Normal, then Detailed
  ASSERT_TRUE(desktop.key("Tab Tab"));    // Previous, Next
  ASSERT_TRUE(desktop.key("Return"));     // the inspection
  ASSERT_TRUE(waitForOutput("Monitoring Items Wizard: inspected")) << output();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  ASSERT_TRUE(desktop.key("Return"));  // Next
  // The list: its first line (DNS Server) and its third (System log).
  ASSERT_TRUE(desktop.key("Tab space Down Down space"));
  desktop.picture("items-wizard-keys-review");
  ASSERT_TRUE(desktop.key("Tab Return"));  // Next
  ASSERT_TRUE(desktop.key("Return"));      // the items are written
  std::this_thread::sleep_for(std::chrono::seconds(2));
  ASSERT_TRUE(desktop.key("Return"));  // Finish
  ASSERT_TRUE(desktop.waitNoWindow("^Monitoring Items Wizard$"));
  // Detailed adds the web server's service and the two event logs.
  EXPECT_EQ(sql("select * from CurrentMonitoringItems;"),
            "1|OFFICE\\\\SRV|\\\\SRV|OFFICE|Service|World Wide Web Publishing Service|W3SVC|"
            "Not Started|-|-\n"
            "2|OFFICE\\\\SRV|\\\\SRV|OFFICE|EventLog|Application|Error|*|*|*\n");
}

}  // namespace
