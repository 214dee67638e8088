// "Reboot" and "Service" rows on model hosts: the shutdown or the service
// control in the host's journal; a row that did nothing (no connection, no
// service named, a request the host refused) fails with its reason.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/database_module.h"
#include "tests/engine/alert_actions_fixture.h"
#include "tests/engine/monitoring_test_host.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/winhost_model.h"
#include "winadmin/api_binding.h"
#include "winadmin/nt_common.h"
#include "platform/winapi/wnet.h"

namespace {

using alert_actions_testing::Context;
using alert_actions_testing::row;
using alert_actions_testing::runRows;
using testing_support::WinHostModel;
using Json = nlohmann::json;

// Returns the details of the journal entries of one kind, in journal order. An entry that has no
// details still adds an empty string, so the size of the result is the number of requests.
std::vector<std::string> journal(const std::string& kind) {
  std::vector<std::string> out;
  for (const Json& e : WinHostModel::journal())
    if (e["kind"] == kind) out.push_back(e.value("details", std::string()));
  return out;
}

class AdminActions : public ::testing::Test {
 protected:
  void SetUp() override {
    winapi::wnet::resetForTests();
    // SRV1 is filled in completely before DOWN is added, so h need not outlast that change to the
    // document. Spooler starts out running (state 4) and W3SVC stopped (state 1): the service test
    // relies on this, as Stop must work on the first and Restart on the second.
    auto& h = m.addHost("SRV1");
    h["trust_current_user"] = "admin";
    h["services"] = Json::array(
        {Json{{"name", "Spooler"}, {"display", "Print"}, {"state", 4}, {"type", 16}},
         Json{{"name", "W3SVC"}, {"display", "Web"}, {"state", 1}, {"type", 16}}});
    m.addHost("DOWN")["reachable"] = false;
    m.write();
    winadmin::BindAll();
  }
  void TearDown() override { winadmin::ReleaseAll(); }
  // Separates the cases of a loop. With it two reboots of SRV1 in a row are both accepted; without
  // it, as in ARebootTheHostRefusesFailsTheRow, the second meets a pending shutdown.
  void clearJournal() {
    m.doc()["journal"] = Json::array();
    m.write();
  }
  WinHostModel m;
};

TEST_F(AdminActions, RebootAsksTheRowsSystemToRestartAtOnce) {
  struct Case {
    const char* server;
    const char* force;
    std::pair<std::string, std::string> logon;
    const char* expected;  // part of the journaled request; nullptr: none
    const char* failure;   // part of the row's failure line; nullptr: carried out
  };
  // Kept in a named string because the last case stores its c_str(), which must stay valid
  // throughout the loop.
  const std::string local = "\\\\" + winadmin::TNTPersistent(nullptr).GetLocalComputer();
  const Case cases[] = {
      {"\\\\SRV1", "Force", {}, "reboot timeout 1 force", nullptr},
      {"\\\\SRV1", "NoForce", {}, "reboot timeout 1", nullptr},
      {"\\\\DOWN", "Force", {"ops", "secret"}, nullptr, "no administrative connection to \\\\DOWN"},
      {"Default", "Force", {}, nullptr, "the \"Default\" set names no system"},
      {local.c_str(), "NoForce", {}, "reboot timeout 1", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.server);
    clearJournal();
    Context context;
    context.facilities.logon = c.logon;
    testing_support::LogCapture log;
    // One row is run, so the count is 1 when it was carried out and 0 when it failed.
    EXPECT_EQ(runRows({row("Reboot", {"Reboot", c.force}, c.server, "DOM")}, context),
              c.failure ? 0 : 1);
    if (c.failure) {
      EXPECT_EQ(log.count("failed to " + std::string(c.server) + ": "), 1) << log.joined();
      EXPECT_TRUE(log.contains(c.failure)) << log.joined();
      EXPECT_FALSE(log.contains("carried out")) << log.joined();
    }
    const auto requests = journal("shutdown");
    // A row that failed before reaching a host must leave no shutdown request at all, and there is
    // then no entry to look at below.
    if (!c.expected) {
      EXPECT_TRUE(requests.empty());
      continue;
    }
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].find(c.expected), std::string::npos) << requests[0];
    // Needed in both directions: "reboot timeout 1" is also part of "reboot timeout 1 force", so
    // the search above would let a NoForce row that forces the restart pass.
    EXPECT_EQ(requests[0].find("force") != std::string::npos, std::string(c.force) == "Force")
        << requests[0];
  }
}

TEST_F(AdminActions, ARebootTheHostRefusesFailsTheRow) {
  // The first row's shutdown is pending: the host refuses the second.
  Context context;
  testing_support::LogCapture log;
  // Both rows belong to one walk with no clearing in between. The result of 1 shows that the first
  // was carried out and only the second counted as failed.
  EXPECT_EQ(runRows({row("Reboot", {"Reboot", "Force"}, "\\\\SRV1", "DOM"),
                     row("Reboot", {"Reboot", "Force"}, "\\\\SRV1", "DOM")},
                    context),
            1);
  EXPECT_EQ(log.count("carried out"), 1) << log.joined();
  EXPECT_TRUE(log.contains("the reboot was refused: 1115: A system shutdown is in progress."))
      << log.joined();
}

TEST_F(AdminActions, ServiceStopsOrStartsTheAlertingItemsService) {
  testing_support::TempDir dir;
  std::filesystem::create_directories(dir.path() / "database");
  monitoring_testing::TestHost host(dir.str());
  // The module belongs to the local host object, so the global pointer is set back to nullptr at
  // the end of the test; otherwise later tests would find it dangling.
  engine::Form20 = host.module;
  db::TTable& items = *host.module->CurrentMonitoringItems;
  // Returns the new row's MonitorRef. This relies on addRow leaving the table positioned on the
  // row it has just added.
  const auto addItem = [&](const char* type, const char* service) {
    monitoring_testing::TestHost::addRow(
        items, {"DOM\\\\SRV1", "\\\\SRV1", "DOM", type, "-", service, "-", "-", "-"});
    return items.FieldByName("MonitorRef").AsString();
  };
  const std::string spooler = addItem("Service", "Spooler");
  const std::string web = addItem("Service", "W3SVC");
  // Names a service that exists, so the refusal expected for this item can only come from its
  // type.
  const std::string ping = addItem("PING", "Spooler");

  struct Case {
    std::string ref;
    const char* action;
    std::vector<std::string> kinds;
    const char* service;
    const char* failure;  // part of the row's failure line; nullptr: carried out
  };
  // The last two cases count on the states from SetUp, not on what earlier cases did: Spooler must
  // be running again although the first case stopped it, and W3SVC stopped although the second
  // started it. "Restart" is expected to send a start alone, with no stop before it.
  const Case cases[] = {
      {spooler, "Stop", {"service-control"}, "Spooler", nullptr},
      {web, "Restart", {"service-start"}, "W3SVC", nullptr},
      {ping, "Stop", {}, "", "the alerting item is not a Service item"},
      // Already in the asked state: the host refuses (the request is in its
      // journal all the same).
      {spooler, "Restart", {"service-start"}, "Spooler",
       "was not started: 1056: An instance of the service"},
      {web, "Stop", {"service-control"}, "W3SVC",
       "was not stopped: 1062: The service has not been started."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.action) + " " + c.service);
    clearJournal();
    Context context;
    engine::AlertInfo alert = alert_actions_testing::kAlert;
    // The row holds only the action; which service is meant is found through the alert's reference
    // to the monitored item.
    alert.monitorRef = c.ref;
    testing_support::LogCapture log;
    EXPECT_EQ(runRows({row("Service", {c.action}, "\\\\SRV1", "DOM")}, context, alert),
              c.failure ? 0 : 1);
    if (c.failure) {
      EXPECT_TRUE(log.contains(c.failure)) << log.joined();
      EXPECT_FALSE(log.contains("carried out")) << log.joined();
    }
    std::vector<std::string> kinds;
    for (const Json& e : WinHostModel::journal())
      if (e["kind"].get<std::string>().rfind("service-", 0) == 0) {
        // Collects the service requests in order, so the comparison after the loop also catches an
        // extra or a missing one. For the PING item the list must be empty, which means that
        // nothing was asked of the host.
        kinds.push_back(e["kind"]);
        EXPECT_NE(e.dump().find(c.service), std::string::npos) << e.dump();
      }
    EXPECT_EQ(kinds, c.kinds);
  }
  engine::Form20 = nullptr;
}

}  // namespace
