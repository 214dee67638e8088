// vantorel-winhost's service, server information, time and shutdown
// commands, run as a separate process against the test's model.
#include <gtest/gtest.h>

#include "tests/apps/winhost/winhost_tool.h"
#include "tests/support/program_runner.h"
#include "tests/support/winhost_model.h"

namespace {

using testing_support::WinHostModel;

using winhost_testing::tool;

// Runs the service, server information, time and shutdown commands in child processes and checks
// their exit status, their output and the journal they leave. The fixture writes a model with the
// host SRV1 before a test starts; from then on one command sees what an earlier one changed only
// through what is stored outside the processes, so the order of the runs within a test matters.
// The helper here reduces the journal to its entries' kinds, in order, for comparison with an
// expected list.
std::vector<std::string> kinds() {
  std::vector<std::string> out;
  for (const auto& e : WinHostModel::journal()) out.push_back(e["kind"]);
  return out;
}

class AdminCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    WinHostModel m;
    auto& h = m.addHost("SRV1");
    h["trust_current_user"] = "admin";
    // W3SVC comes first in the model but second in the expected listing, so the output does not
    // follow model order. Spooler has no display name and is listed with its own name in the third
    // column. State 4 prints as running, state 1 as stopped.
    h["services"] = {{{"name", "W3SVC"}, {"display", "Web publishing"}, {"state", 4}},
                     {{"name", "Spooler"}, {"state", 1}}};
    h["server_info"] = {{"comment", "Web server"}, {"major", 5}, {"minor", 2}};
    h["time"] = {{"utc", 1700000000}, {"zone", -60}};
    m.write();
  }
};

TEST_F(AdminCommands, ServicesAndControls) {
  auto run = tool({"services", "\\\\SRV1"});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "Spooler\tstopped\tSpooler\nW3SVC\trunning\tWeb publishing\n");
  run = tool({"service", "\\\\SRV1", "W3SVC", "stop"});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "W3SVC is stopped\n");
  // The run before has already stopped W3SVC, so the same request now fails with 1062, the Windows
  // code for a service that is not started.
  run = tool({"service", "\\\\SRV1", "W3SVC", "stop"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.output.find("error 1062"), std::string::npos);
  run = tool({"service", "\\\\SRV1", "Spooler", "state", "running"});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(tool({"services", "SRV1"}).output.find("Spooler\trunning"), std::string::npos);
  // Five runs come before this, but exactly two entries are expected, so not every run may leave
  // one.
  EXPECT_EQ(kinds(), (std::vector<std::string>{"service-control", "service-control"}));
}

TEST_F(AdminCommands, ServerInfoTimeAndShutdown) {
  auto run = tool({"serverinfo", "\\\\SRV1"});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("version 5.2\n"), std::string::npos);
  EXPECT_NE(run.output.find("comment Web server\n"), std::string::npos);
  run = tool({"tod", "\\\\SRV1"});
  ASSERT_EQ(run.status, 0) << run.output;
  // 1700000000 seconds after the Unix epoch is 2023-11-14 22:13:20 UTC; the zone of -60 is printed
  // beside the time and does not shift it. With position 0, rfind matches only at the very start,
  // and text after the match is accepted.
  EXPECT_EQ(run.output.rfind("2023-11-14 22:13:20 UTC, zone -60 minutes west", 0), 0u) << run.output;
  run = tool({"shutdown", "\\\\SRV1", "--reboot", "--message", "Patch night", "--timeout", "60"});
  ASSERT_EQ(run.status, 0) << run.output;
  run = tool({"shutdown", "\\\\SRV1", "--abort"});
  ASSERT_EQ(run.status, 0) << run.output;
  // The abort before this one cancelled the pending shutdown, so there is nothing left to abort:
  // 1116 is the Windows code for no shutdown in progress.
  run = tool({"shutdown", "\\\\SRV1", "--abort"});
  EXPECT_NE(run.output.find("error 1116"), std::string::npos);
  // A timeout that is not a number ends the run with status 2.
  run = tool({"shutdown", "", "--timeout", "soon"});
  EXPECT_EQ(run.status, 2);
  auto journal = WinHostModel::journal();
  // An assertion, because the two index accesses below need the entries to exist. It sets a lower
  // bound, so later entries do not fail the test.
  ASSERT_GE(journal.size(), 2u);
  EXPECT_EQ(journal[0]["kind"], "shutdown");
  EXPECT_NE(journal[0]["details"].get<std::string>().find("reboot timeout 60"), std::string::npos);
  EXPECT_EQ(journal[1]["kind"], "shutdown-abort");
}

// "." is this computer for these commands too, as for the tool's others.
TEST_F(AdminCommands, ADotIsThisComputer) {
  WinHostModel m;
  // The service belongs to the local computer and differs from those of SRV1, so the exact output
  // below shows whose list "." returned.
  m.local()["services"] = {{{"name", "Schedule"}, {"display", "Task Scheduler"}, {"state", 4}}};
  m.write();
  auto run = tool({"services", "."});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "Schedule\trunning\tTask Scheduler\n");
  run = tool({"serverinfo", "."});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.rfind("name TESTPC\n", 0), 0u) << run.output;
  run = tool({"tod", "."});
  EXPECT_EQ(run.status, 0) << run.output;
}

}  // namespace
