// vantorel-winhost, run as a separate process against the test's model.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "platform/winapi/host_model.h"
#include "platform/winapi/journal.h"
#include "tests/support/program_runner.h"
#include "tests/support/winhost_model.h"

namespace {

using testing_support::WinHostModel;

// Starts the tool with the given arguments, waits up to 20 seconds and returns its status and
// output; the tests below use it to drive the model from outside. The fixture writes a domain CORP
// with the controller DC1 and the member SRV, and the tests compare what the tool prints with what
// the model and the journal hold in this process. Changes last from one run to the next, so the
// runs of a test depend on their order.
testing_support::ProgramRun winhost(std::vector<std::string> args) {
  args.insert(args.begin(), WINHOST_PROGRAM);
  return testing_support::runProgram(args, testing_support::environmentWithout({}),
                                     std::chrono::seconds(20));
}

class WinhostProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WinHostModel m;
    m.local()["domain"] = "CORP";
    m.addDomain("CORP", "DC1");
    auto& dc = m.addHost("DC1", "CORP");
    // Accounts added without a SID of their own get one under this domain SID: admin becomes
    // S-1-5-21-1-2-3-1000 in the lookup test. The account monitor is given a full SID instead,
    // which does not share this prefix.
    dc["domain_sid"] = "S-1-5-21-1-2-3";
    WinHostModel::addAccount(dc, "admin", "adminpw", true);
    WinHostModel::addAccount(dc, "monitor", "x", true,
                             "S-1-5-21-3623811015-3361044348-30300820-1013");
    dc["registry"] = {
        {"SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters", {{"Hostname", "dc1"}}}};
    m.addHost("SRV", "CORP");
    m.write();
  }
};

TEST_F(WinhostProgramTest, ShowsTheNetworkAndAHost) {
  auto run = winhost({"show"});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("this computer TESTPC (user tester, admin, platform 2 version 5.1)"),
            std::string::npos);
  EXPECT_NE(run.output.find("domain CORP pdc DC1"), std::string::npos);
  EXPECT_NE(run.output.find("host SRV (CORP)"), std::string::npos);
  run = winhost({"show", "\\\\DC1"});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("account admin (admin)"), std::string::npos);
  EXPECT_EQ(run.output.find("adminpw"), std::string::npos);  // passwords are never shown
}

TEST_F(WinhostProgramTest, AChangeByTheToolShowsHereAtTheNextCall) {
  // The model is read once before the tool changes it, so that a copy kept in this process from
  // the first read would show up as a stale answer at the second. The second check asks for the
  // current model again and does not reuse the host pointer.
  ASSERT_TRUE(winapi::model::current()->findHost("SRV")->reachable);
  auto run = winhost({"host", "SRV", "down"});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_FALSE(winapi::model::current()->findHost("SRV")->reachable);
  // Changing a host that the model does not hold fails with 53 and creates nothing to switch on.
  run = winhost({"host", "NOWHERE", "up"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.output.find("error 53: The network path was not found."), std::string::npos);
}

TEST_F(WinhostProgramTest, ConnectsAndLooksUpAsAnAccount) {
  auto run = winhost({"--as", "CORP\\admin", "adminpw", "connect", "DC1"});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("connected to \\\\DC1\\IPC$ as CORP\\admin"), std::string::npos);
  std::vector<winapi::JournalEntry> journal = winapi::Journal::entries();
  // The index below needs exactly one entry, the one from the single connect so far.
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].kind, "connect");
  // A process id other than this one's shows that the entry came from the child process.
  EXPECT_NE(journal[0].pid, static_cast<long>(getpid()));

  run = winhost({"--as", "CORP\\admin", "wrong", "connect", "DC1"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.output.find("error 1326: Logon failure: unknown user name or bad password."),
            std::string::npos);

  // The same command takes a SID or a name: here the SID is turned into CORP\monitor, below the
  // name admin is turned into its SID. The trailing 1 is the Windows account type for a user.
  run = winhost({"--as", "CORP\\admin", "adminpw", "account", "\\\\DC1",
                 "S-1-5-21-3623811015-3361044348-30300820-1013"});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "CORP\\monitor S-1-5-21-3623811015-3361044348-30300820-1013 1\n");
  run = winhost({"--as", "CORP\\admin", "adminpw", "account", "DC1", "admin"});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "CORP\\admin S-1-5-21-1-2-3-1000 1\n");
  run = winhost({"account", "DC1", "admin"});  // no identity on DC1
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.output.find("error 5: Access is denied."), std::string::npos);

  run = winhost({"--as", "CORP\\admin", "adminpw", "reg", "DC1",
                 "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters", "Hostname"});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "dc1\n");
  // Without a value name the command lists the subkeys in brackets. The model names only the full
  // path down to Parameters, so the keys on the way, such as Tcpip, exist because something lies
  // below them.
  run = winhost(
      {"--as", "CORP\\admin", "adminpw", "reg", "DC1", "SYSTEM\\CurrentControlSet\\Services"});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "[Tcpip]\n");
}

TEST_F(WinhostProgramTest, JournalAndUsage) {
  ASSERT_EQ(winhost({"--as", "CORP\\admin", "adminpw", "connect", "DC1"}).status, 0);
  auto run = winhost({"journal"});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find(" connect DC1 CORP\\admin \\\\DC1\\IPC$"), std::string::npos);
  run = winhost({"journal", "--json"});
  ASSERT_EQ(run.status, 0);
  // The last argument turns exceptions off: bad JSON gives a discarded value, which is not an
  // array, so the next line fails the test in the normal way.
  auto parsed = nlohmann::json::parse(run.output, nullptr, false);
  ASSERT_TRUE(parsed.is_array());
  EXPECT_EQ(parsed.size(), 1u);
  // An unknown command gives both the Windows error text and the usage text.
  run = winhost({"frobnicate"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.output.find("error 87: The parameter is incorrect."), std::string::npos);
  EXPECT_NE(run.output.find("usage: vantorel-winhost"), std::string::npos);
  // Another model file.
  WinHostModel other;
  other.addHost("ELSEWHERE");
  std::string path = WinHostModel::path() + ".other";
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // the child process opens it.
  std::ofstream(path) << other.doc().dump();
  run = winhost({"--model", path, "show"});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("host ELSEWHERE"), std::string::npos);
}

TEST_F(WinhostProgramTest, PerformanceObjectsInstancesAndCounters) {
  WinHostModel m;
  auto& srv = m.addHost("SRV");
  // The runs below pass no "--as", so the current user is given access to SRV here.
  srv["trust_current_user"] = "user";
  srv["performance"] = {
      {"processes", {{"w3wp", 2}}},
      {"objects",
       {{{"name", "Queue"}, {"counters", {{{"name", "Length"}, {"values", {3, 4, 5}}}}}},
        {{"name", "Thread"},
         {"counters", {{{"name", "ID Thread"}}}},
         {"instances", {{{"name", "0"}, {"parent", "Process"}, {"parent_instance", 1}}}}}}}};
  m.write();
  auto run = winhost({"perf", "SRV"});
  ASSERT_EQ(run.status, 0) << run.output;
  // Process is not among the objects above; it is listed after them on account of the "processes"
  // entry.
  EXPECT_EQ(run.output, "Queue\nThread\nProcess\n");
  run = winhost({"perf", "\\\\SRV", "process"});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "w3wp\nw3wp#1\n");
  // The instance "0" has parent number 1, counted from zero, so it belongs to the second w3wp and
  // prints as w3wp#1==>0.
  EXPECT_EQ(winhost({"perf", "SRV", "Thread"}).output, "w3wp#1==>0\n");
  // Adding took the first value, the two samples the next two.
  EXPECT_EQ(winhost({"counter", "SRV", "Queue\\Length"}).output, "5\n");
  EXPECT_EQ(winhost({"counter", "SRV", "Process(w3wp#1)\\Thread Count"}).output, "1\n");
  // A third argument sets the counter. The read below runs in a new process and must find 42 in
  // place of the listed values, and it also shows that a leading backslash in the path is
  // accepted.
  run = winhost({"counter", "SRV", "Queue\\Length", "42"});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "\\\\SRV\\Queue\\Length = 42\n");
  EXPECT_EQ(winhost({"counter", "SRV", "\\Queue\\Length"}).output, "42\n");

  struct Refusal {
    std::vector<std::string> args;
    const char* says;
  };
  // Each row pairs a command line with text its answer must contain. The instance w3wp#2 is one
  // past the end, since two processes give w3wp and w3wp#1. A wrong counter name is refused when
  // setting as well as when reading, and a path needs both an object and a counter.
  const std::vector<Refusal> refusals = {
      {{"perf", "SRV", "Nothing"}, "no such performance object"},
      {{"perf", "NOWHERE"}, "error 53:"},
      {{"counter", "SRV", "Nothing\\Length"}, "no such performance object"},
      {{"counter", "SRV", "Queue\\Width"}, "no such counter"},
      {{"counter", "SRV", "Process(w3wp#2)\\Thread Count"}, "no such instance"},
      {{"counter", "SRV", "Queue"}, "not Object\\Counter"},
      {{"counter", "SRV", "Queue\\Width", "1"}, "no such counter"},
      {{"counter", "SRV", "Queue\\Length", "lots"}, "error 87:"},
  };
  for (const Refusal& r : refusals) {
    run = winhost(r.args);
    // The last argument is printed on failure to tell which row it was.
    EXPECT_EQ(run.status, 2) << r.args.back();
    EXPECT_NE(run.output.find(r.says), std::string::npos) << run.output;
  }
}

}  // namespace
