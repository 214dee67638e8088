// What the console relies on of the administration components, called
// member by member on a model host: targets by machine and domain name with
// LogonAs credentials, results as the console reads them, and failures as
// empty or zero results rather than exceptions.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/runtime/command_line.h"
#include "platform/winapi/wnet.h"
#include "tests/support/winhost_model.h"
#include "winadmin/api_binding.h"
#include "winadmin/console_command.h"
#include "winadmin/disk_info.h"
#include "winadmin/event_log.h"
#include "winadmin/nt_service.h"
#include "winadmin/nt_share.h"
#include "winadmin/performance_data.h"
#include "winadmin/server_info.h"

namespace {

using testing_support::WinHostModel;
using Json = WinHostModel::Json;
using namespace winadmin;

// Builds one domain with a controller and the member SRV1, which carries everything the components
// read. Each test makes its own component and in most cases points it at SRV1 through target().
class ConsoleContractTest : public ::testing::Test {
 protected:
  void SetUp() override {
    winapi::wnet::resetForTests();
    model.addDomain("DOM", "DC1");
    model.addHost("DC1", "DOM");
    Json& srv = model.addHost("SRV1", "DOM");
    // The same name and password are the defaults of target(), so a test that passes neither logs
    // on with this account.
    WinHostModel::addAccount(srv, "admin", "pw", true);
    srv["server_info"] = {{"major", 5}, {"minor", 2}, {"type", 0x9003}, {"comment", "file server"}};
    // One running and one stopped service, of types 16 and 32. The listing test expects both, so
    // the PROCESS filter has to cover both types.
    srv["services"] = Json::array(
        {{{"name", "Spooler"}, {"display", "Print Spooler"}, {"state", 4}, {"type", 16}, {"start", 2}},
         {{"name", "W3SVC"}, {"display", "Web"}, {"state", 1}, {"type", 32}, {"start", 3}}});
    srv["disks"] = {{"C", {{"total", 4000}, {"free", 1000}, {"file_system", "NTFS"}}}};
    // Two processes of one name, so that the second is addressed as "w3wp#1".
    srv["performance"] = {
        {"objects",
         Json::array({{{"name", "Memory"},
                       {"counters", Json::array({{{"name", "Available MBytes"}, {"value", 5}}})}}})},
        {"processes", {{"w3wp", 2}}}};
    srv["eventlogs"] = {
        {"System", Json::array({{{"time", 1700000000}, {"type", 1}, {"source", "Disk"},
                                  {"event_id", 0xC0000021u}, {"strings", {"Harddisk0"}}},
                                 {{"time", 1700000060}, {"type", 8}, {"source", "Security"},
                                  {"event_id", 528}}})}};
    // The performance data test sets a machine name and no credentials, so the host has to accept
    // the current user.
    srv["remote_registry"] = true;
    srv["trust_current_user"] = "user";
    model.write();
    BindAll();
  }
  void TearDown() override {
    ReleaseAll();
    winapi::wnet::resetForTests();
  }
  // A template, because it needs nothing from a component but LogonAs, SetDomainName and
  // SetMachineName.
  template <class C>
  static void target(C& component, const std::string& user = "admin",
                     const std::string& password = "pw") {
    component.LogonAs()->SetUserName(user);
    component.LogonAs()->SetPassword(password);
    component.SetDomainName("DOM");
    component.SetMachineName("\\\\SRV1");
  }
  WinHostModel model;
};

TEST_F(ConsoleContractTest, ServerInformationAndTimeOfDay) {
  TNTServerInfo info(nullptr);
  target(info);
  EXPECT_EQ(info.ConnectIPC(), 0);
  EXPECT_EQ(info.ServerType() & 0x8000, 0x8000);
  EXPECT_EQ(info.VersionMajor(), 5);
  EXPECT_EQ(info.VersionMinor(), 2);
  EXPECT_EQ(info.Comment(), "file server");
  // Searches for the name inside the result, so leading backslashes would not matter.
  EXPECT_NE(info.GetPDCForDomain("DOM").find("DC1"), std::string::npos);
  info.TimeOfDayInfo()->Refresh();
  // The value counts days since the end of 1899. Day 40000 falls in July 2009, so a real clock
  // reading is above it while an unset one stays at 0.
  EXPECT_GT(info.TimeOfDayInfo()->DateTime(), 40000.0);
  info.DisconnectIPC();

  // A host that does not answer: zeros and empty texts, no exception.
  TNTServerInfo far(nullptr);
  far.SetMachineName("\\\\NOWHERE");
  EXPECT_EQ(far.VersionMajor(), 0);
  EXPECT_EQ(far.Comment(), "");
  far.TimeOfDayInfo()->Refresh();
  EXPECT_EQ(far.TimeOfDayInfo()->DateTime(), 0.0);
}

TEST_F(ConsoleContractTest, ServicesListedOpenedAndNamed) {
  TNTService service(nullptr);
  target(service);
  // The rights are chosen before the manager is opened: connecting, and enumerating for
  // GetServiceList.
  service.SetManagerAccess({TDesiredManagerAccess::M_CONNECT, TDesiredManagerAccess::M_ENUMERATE_SERVICE});
  service.SetActiveManager(true);
  EXPECT_TRUE(service.ActiveManager());
  // Both states are asked for; with STATE_ACTIVE alone the stopped W3SVC would be left out and the
  // count would be 1.
  TEnumList* list = service.GetServiceList(
      {TServiceStateItem::STATE_ACTIVE, TServiceStateItem::STATE_INACTIVE},
      {TEnumSeviceItem::PROCESS});
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->Count(), 2);
  // IndexOf ignores case: the model's name is "Spooler".
  const int spooler = list->IndexOf("spooler");
  ASSERT_GE(spooler, 0);
  EXPECT_EQ(list->Items(spooler)->DisplayedName(), "Print Spooler");
  EXPECT_EQ(list->Items(spooler)->CurrentState(), TCurrentState::RUNNING);
  EXPECT_EQ(service.GetServiceDisplayName("W3SVC"), "Web");
  // The service is named first and then opened; its start type is read while it is open. The
  // model's start value 3 is DEMAND_START.
  service.SetServiceName("W3SVC");
  service.SetActiveService(true);
  EXPECT_EQ(service.StartType(), TStartType::DEMAND_START);
  // Closed in the reverse order of opening, the service before its manager.
  service.SetActiveService(false);
  service.SetActiveManager(false);
}

TEST_F(ConsoleContractTest, SharesConnectionsAndTheDiskBehindThem) {
  TNTShare shares(nullptr);
  target(shares);
  // SetUp defines no share; C$ is the administrative share of drive C.
  bool hasC = false;
  for (int i = 0; i < shares.Resources()->Count(); ++i)
    hasC = hasC || shares.Resources()->Items(i)->ShareName == "C$";
  EXPECT_TRUE(hasC);
  // Connections are counted against this starting value, so ones that already exist do not disturb
  // the test.
  const int before = shares.Connections()->Count();
  shares.Connections()->Add("T:", "\\\\SRV1\\C$", TShareType::stDisk);
  ASSERT_EQ(shares.Connections()->Count(), before + 1);
  TDiskInfo disk(nullptr);
  // TDiskInfo gets only a drive letter. The sizes of SRV1's disk C can reach it only through the
  // connection of T: made above.
  disk.SetDrive("T");
  EXPECT_EQ(disk.TotalDiskSpace(), 4000);
  EXPECT_EQ(disk.DiskFreeSpace(), 1000);
  EXPECT_EQ(disk.FileSystemType(), "NTFS");
  TConnectionList* connections = shares.Connections();
  // Runs from the end because a deletion moves the later items down, and an upward loop would skip
  // one.
  for (int i = connections->Count() - 1; i >= 0; --i)
    if (connections->Items(i)->LocalName == "T:") connections->Delete(i);
  EXPECT_EQ(shares.Connections()->Count(), before);
}

TEST_F(ConsoleContractTest, PerformanceDataPathsFoundWithoutCaseOrTrimming) {
  TPerformanceData data(nullptr);
  data.SetRemoteMachine("\\\\SRV1");
  EXPECT_GT(data.GetObjectCount(), 0);
  int object = -1, instance = -1, counter = -1;
  EXPECT_TRUE(data.FindObject("memory\\available mbytes", object, instance, counter));
  // Instance numbers start with the second process of a name: the first is "w3wp", the next
  // "w3wp#1".
  EXPECT_TRUE(data.FindObject("Process\\w3wp#1\\Thread Count", object, instance, counter));
  // The space after the backslash is part of the name, so this path matches nothing.
  EXPECT_FALSE(data.FindObject("Memory\\ Available MBytes", object, instance, counter));
}

TEST_F(ConsoleContractTest, EventLogRecordsCopiedAndTheirMessages) {
  TNTEventLog log(nullptr);
  target(log);
  log.SetSourceName("System");
  log.SetActive(true);
  ASSERT_TRUE(log.Active());
  ASSERT_EQ(log.Count(), 2);
  TEventItem* first = log.Objects(0);
  ASSERT_NE(first, nullptr);
  TEventItem copy(&log);
  copy.Assign(*first);
  EXPECT_EQ(copy.EventType(), TEventType::EVT_ERROR);
  EXPECT_EQ(copy.SourceName(), "Disk");
  // The whole 32-bit id is kept, with its high bits, not just the low word 0x21.
  EXPECT_EQ(copy.EventID(), 0xC0000021u);
  EXPECT_EQ(copy.RecordIndex(), 0u);
  EXPECT_GT(copy.TimeGenerated(), 40000.0);
  EXPECT_EQ(log.Objects(1)->EventType(), TEventType::EVT_AUDIT_SUCCESS);
  // RecordIndex is the zero-based position in the log, the same number that Objects() takes.
  EXPECT_EQ(log.Objects(1)->RecordIndex(), 1u);
  // No message file: the text says so and carries the strings.
  EXPECT_NE(log.Items(0).find("Harddisk0"), std::string::npos);
  // Closing the log also drops its count to 0.
  log.SetActive(false);
  EXPECT_EQ(log.Count(), 0);

  // A host that does not answer: inactive, no records, no exception.
  TNTEventLog far(nullptr);
  far.SetMachineName("\\\\NOWHERE");
  far.SetSourceName("System");
  far.SetActive(true);
  EXPECT_FALSE(far.Active());
  EXPECT_EQ(far.Count(), 0);
}

TEST_F(ConsoleContractTest, ConsoleCommandLinesAndEnd) {
  TConsoleCommand command(nullptr);
  // Guards lines and done, which the command's handlers may change from another thread while the
  // test waits.
  std::mutex mutex;
  std::condition_variable ended;
  std::vector<std::string> lines;
  bool done = false;
  command.OnNewLine = [&](vcl::TObject*, const std::string& line, TOutputType type) {
    std::lock_guard lock(mutex);
    // An unfinished line is reported first as a beginning and again when complete; taking both
    // would record its text twice.
    if (type == TOutputType::otEntireLine) lines.push_back(line);
  };
  command.OnTerminated = [&](vcl::TObject*) {
    std::lock_guard lock(mutex);
    done = true;
    ended.notify_all();
  };
  command.SetInputToOutput(true);
  // Shorter than the ten seconds waited below, so a silent program is stopped by the command
  // before the test gives up.
  command.SetMaxTimeAfterLastOutput(5);
  command.SetCommandLine(rtl::joinCommandLine({"/bin/sh", "-c", "echo one; echo two >&2"}));
  command.Execute();
  std::unique_lock lock(mutex);
  // The predicate is checked before waiting, so an end that came before this point is not missed.
  ASSERT_TRUE(ended.wait_for(lock, std::chrono::seconds(10), [&] { return done; }));
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two"}));
}

}  // namespace
