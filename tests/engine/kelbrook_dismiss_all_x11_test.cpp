// "Dismiss All" by the mouse in the running program: from the all-alerts
// window, and from the alert details it opens on a double-clicked row.
// The box is answered Yes by the keyboard; every open alert is then
// accepted, its mark gone, and the status overview shows the systems OK.

#include <gtest/gtest.h>

#include <string>

#include "tests/engine/console_windows_on_desktop.h"

namespace {

using testing_support::X11Desktop;

using testing_support::Point;
// In the client areas: the all-alerts window's "Dismiss All" and first
// grid row, the alert details' "Dismiss All".
constexpr Point kAllAlertsDismissAll{148, 299}, kFirstRow{120, 30}, kDetailsDismissAll{194, 228};

struct DismissCase {
  const char* name;
  bool fromDetails;  // through the alert details of the first row
};

class DismissAllByHand : public testing_support::ConsoleOnDesktop,
                         public ::testing::WithParamInterface<DismissCase> {
 protected:
  void SetUp() override {
    ConsoleOnDesktop::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // Three systems, each with an item and an open alert on it.
    std::string rows;
    for (int i = 1; i <= 3; ++i) {
      const std::string n = std::to_string(i), key = "'OFFICE\\\\SRV" + n + "'",
                        name = "'\\\\SRV" + n + "'";
      rows += "INSERT INTO SystemInfo (ServerDomainName, ServerName, SysDomain, SysType, SysOS) "
              "VALUES (" + key + ", " + name + ", 'OFFICE', 'Server', 'Windows 2000'); "
              "INSERT INTO CurrentMonitoringItems (ServerDomainName, ServerName, DomainName, "
              "MonitorType, Def1, Def2, Def3, Def4, Def5) VALUES (" + key + ", " + name +
              ", 'OFFICE', 'Ping', '-', '-', '-', '-', '-'); "
              "INSERT INTO AlertingServers (ConectDomainServer, ConectServer, ConnectDomain, Time, "
              "Date, AlertType, Responce, Accepted, AlertMonitorRef) VALUES (" + key + ", " +
              name + ", 'OFFICE', '10:00:00', '12/12/2026', 'PING', 'Request timed out', "
              "'False', '" + n + "'); "
              "INSERT INTO AlertingMonitors (monitemref) VALUES ('" + n + "'); ";
    }
    ASSERT_NO_FATAL_FAILURE(makeDatabase(rows));
  }
};

TEST_P(DismissAllByHand, AcceptsEveryOpenAlertAndTheOverviewShowsItsSystemsOk) {
  ASSERT_TRUE(startKelbrook());
  ASSERT_TRUE(chooseFromTray("Show Alerting System Details..."));
  const X11Desktop::Window all = onTop("^All Alerting System Details$");
  ASSERT_NE(all, 0u);
  if (GetParam().fromDetails) {
    ASSERT_TRUE(desktop.doubleClick(all, kFirstRow.x, kFirstRow.y));
    const X11Desktop::Window details = onTop("^Alert Details$");
    ASSERT_NE(details, 0u);
    ASSERT_TRUE(desktop.click(details, kDetailsDismissAll.x, kDetailsDismissAll.y));
  } else {
    ASSERT_TRUE(desktop.click(all, kAllAlertsDismissAll.x, kAllAlertsDismissAll.y));
  }
  ASSERT_TRUE(answerBox("^Confirm$", "Return", std::string("dismiss-all-") + GetParam().name));
  if (GetParam().fromDetails) EXPECT_TRUE(desktop.waitNoWindow("^Alert Details$"));
  else EXPECT_TRUE(desktop.waitNoWindow("^All Alerting System Details$"));

  EXPECT_EQ(sql("SELECT ConectServer, Accepted FROM AlertingServers ORDER BY AlertRef;"),
            "\\\\SRV1|True\n\\\\SRV2|True\n\\\\SRV3|True\n");
  EXPECT_EQ(sql("SELECT COUNT(*) FROM AlertingMonitors;"), "0\n");
  EXPECT_EQ(sql("SELECT OverServer, OverStatus FROM OverView ORDER BY OverServer;"),
            "\\\\SRV1|OK\n\\\\SRV2|OK\n\\\\SRV3|OK\n");
  EXPECT_EQ(terminate(), 0) << output();
}

const DismissCase kDismissCases[] = {{"AllAlertsWindow", false}, {"AlertDetails", true}};

INSTANTIATE_TEST_SUITE_P(EachButton, DismissAllByHand, ::testing::ValuesIn(kDismissCases),
                         [](const ::testing::TestParamInfo<DismissCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
