// The Windows checks in a real pass on model hosts: each alert text of
// every check type, the model changed between passes, and the edge cases
// of the service list kept by the pass, sessions refused, counters missing,
// shares absent, files missing and commands that never print.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <fstream>

#include "platform/runtime/command_line.h"
#include "winadmin/server_info.h"
#include "tests/engine/windows_checks_fixture.h"
#include "tests/peers/in_child.h"
#include "tests/support/fifo.h"
#include "tests/support/resident_memory.h"

namespace {

using monitoring_testing::WindowsCheckFixture;
using testing_support::WinHostModel;
using Json = WinHostModel::Json;
using Alerts = std::vector<std::string>;

Json service(const std::string& name, int state) {
  return Json{{"name", name}, {"display", name}, {"state", state}, {"type", 16}};
}

class WindowsChecksTest : public ::testing::Test, public WindowsCheckFixture {
 protected:
  WindowsChecksTest() {
    Json& srv = model.addHost("SRV1", "DOM");
    srv["trust_current_user"] = "admin";
    WinHostModel::addAccount(srv, "monitor", "secret", true);
    srv["services"] = Json::array({service("Spooler", 4), service("W3SVC", 1)});
    srv["disks"] = {{"C", {{"total", 1000}, {"free", 150}}}};
    Json& down = model.addHost("DOWN", "DOM");
    down["reachable"] = false;
    model.write();
  }
  WinHostModel model;
};

TEST_F(WindowsChecksTest, ServiceStatesAndTheirTexts) {
  add("SRV1", "Service", {"Print Spooler", "Spooler", "Started"});
  add("SRV1", "Service", {"Web", "W3SVC", "Not Started"});
  add("SRV1", "Service", {"Web quiet", "w3svc", "Started"});
  add("SRV1", "Service", {"Gone", "Nothing", "Started"});
  add("DOWN", "Service", {"Far", "Spooler", "Started"});
  add("NOWHERE", "Service", {"Nobody", "Spooler", "Started"});
  engine::serviceListReads = 0;
  EXPECT_EQ(pass(), (Alerts{"Service: Print Spooler is Running", "Service: Web is Not Running",
                            "Service: Unable to check status of Gone",
                            "Service: Unable to check status of Far",
                            "Service: Unable to check status of Nobody"}));
  // The four items of SRV1 shared one reading of its list.
  EXPECT_EQ(engine::serviceListReads.load(), 1);

  // The service stops and starts between passes.
  model.host("SRV1")["services"] = Json::array({service("Spooler", 1), service("W3SVC", 4)});
  model.write();
  EXPECT_EQ(pass(), (Alerts{"Service: Web quiet is Running",
                            "Service: Unable to check status of Gone",
                            "Service: Unable to check status of Far",
                            "Service: Unable to check status of Nobody"}));
}

TEST_F(WindowsChecksTest, ServiceFirstOfItsSystemTellsNotFoundOrRefusedApart) {
  add("SRV1", "Service", {"Gone", "Nothing", "Started"});
  EXPECT_EQ(pass(), (Alerts{"Service: Unable to check status of Gone. Service not found.",
                            "Service: Unable to check status of Gone"}));

  // The system answers, but its session is refused to the service
  // component (the password changed in between): the item raises both its
  // own alert and the general one.
  model.host("SRV1")["trust_current_user"] = "none";
  model.write();
  connectAs("SRV1", "monitor", "secret");
  const auto saved = engine::RemoteTimeOfDay;
  engine::RemoteTimeOfDay = [&](winadmin::TNTServerInfo&, rtl::TDateTime& timeOfDay) {
    model.host("SRV1")["accounts"][0]["password"] = "changed";
    model.write();
    timeOfDay = 46000;
    return true;
  };
  const Alerts refused = pass();
  engine::RemoteTimeOfDay = saved;
  EXPECT_EQ(refused, (Alerts{"Service: Unable to check status of Gone. Unable to connect to server.",
                             "Service: Unable to check status of Gone"}));
  // Refused to the reachability test as well: the system does not answer.
  EXPECT_EQ(pass(), (Alerts{"Service: Unable to check status of Gone"}));
}

TEST_F(WindowsChecksTest, AZeroTimeOfDayMeansTheSystemDoesNotAnswer) {
  add("SRV1", "Service", {"Print Spooler", "Spooler", "Not Started"});
  const auto saved = engine::RemoteTimeOfDay;
  engine::RemoteTimeOfDay = [](winadmin::TNTServerInfo&, rtl::TDateTime& timeOfDay) {
    timeOfDay = 0;
    return true;
  };
  const Alerts alerts = pass();
  engine::RemoteTimeOfDay = saved;
  EXPECT_EQ(alerts, (Alerts{"Service: Unable to check status of Print Spooler"}));
}

TEST_F(WindowsChecksTest, CredentialsComeFromTheSystemsRowElseTheDefaults) {
  host->defaultUser = "fallback";
  add("SRV1", "Service", {"Print Spooler", "Spooler", "Not Started"});
  pass();
  EXPECT_EQ(host->storedUser, "fallback");
  // Only the exact domain + system key matches.
  connectAs("srv1", "monitor", "secret");
  pass();
  EXPECT_EQ(host->storedUser, "fallback");
  connectAs("SRV1", "monitor", "secret");
  pass();
  EXPECT_EQ(host->storedUser, "monitor");
}

TEST_F(WindowsChecksTest, PerformanceComparisonsAndMissingCounters) {
  host->counters = {{"\\\\SRV1\\Processor(_Total)\\% Processor Time", 75},
                    {"\\\\SRV1\\Memory\\Available MBytes", 512}};
  add("SRV1", "Performance", {"Processor", "_Total", "% Processor Time", ">", "50"});
  add("SRV1", "Performance", {"Processor", "_Total", "% Processor Time", ">", "80"});
  add("SRV1", "Performance", {"Memory", "-", "Available MBytes", "<", "1024"});
  add("SRV1", "Performance", {"Memory", "-", "Available MBytes", "=", "512"});
  add("SRV1", "Performance", {"Memory", "-", "Available MBytes", "<>", "500"});
  add("SRV1", "Performance", {"Memory", "-", "Missing", "<", "10"});
  add("SRV1", "Performance", {"Memory", "-", "Available MBytes", ">", "lots"});
  // The counter is looked up before the threshold is read.
  add("SRV1", "Performance", {"Memory", "-", "Gone", ">", "lots"});
  add("DOWN", "Performance", {"Memory", "-", "Available MBytes", ">", "1"});
  EXPECT_EQ(
      pass(),
      (Alerts{
          "Performance Monitor: Processor, _Total, % Processor Time > 50.   Monitored Value: 75",
          "Performance Monitor: Memory, -, Available MBytes < 1024.   Monitored Value: 512",
          "Performance Monitor: Memory, -, Available MBytes = 512.  Monitored Value: 512",
          "Performance Monitor: Memory, -, Available MBytes <> 500.   Monitored Value: 512",
          "Performance: Unable to Find Monitoring Item \\\\SRV1\\Memory\\Missing.",
          "Performance Monitor: Memory, -, Missing < 10.   Monitored Value: -1",
          "Performance: 'lots' is not a valid floating point value",
          "Performance: Unable to Find Monitoring Item \\\\SRV1\\Memory\\Gone.",
          "Performance: 'lots' is not a valid floating point value",
          "Performance: Unable to check status of Memory"}));
}

TEST_F(WindowsChecksTest, ProcessInstancesByTheirNumberedNames) {
  const std::string base = "\\\\SRV1\\Process(";
  host->counters = {{base + "worker)\\Thread Count", 3}};
  add("SRV1", "Process", {"worker", "Less Than", "2"});
  add("SRV1", "Process", {"worker", "Less Than", "1"});
  add("SRV1", "Process", {"worker", "More Than", "0"});
  add("SRV1", "Process", {"worker", "More Than", "1"});
  add("SRV1", "Process", {"absent", "Less Than", "1"});
  add("SRV1", "Process", {"worker", "Less Than", "many"});
  EXPECT_EQ(pass(), (Alerts{"Process Monitor: Less than 2 instances of worker running",
                            "Process Monitor: More than 0 instances of worker running",
                            "Process Monitor: Less than 1 instances of absent running",
                            "Process Monitor: 'many' is not a valid integer value"}));
  host->counters[base + "worker#1)\\Thread Count"] = 2;
  EXPECT_EQ(pass(), (Alerts{"Process Monitor: More than 0 instances of worker running",
                            "Process Monitor: More than 1 instances of worker running",
                            "Process Monitor: Less than 1 instances of absent running",
                            "Process Monitor: 'many' is not a valid integer value"}));
}

TEST_F(WindowsChecksTest, DiskSpaceAgainstTheMinimum) {
  add("SRV1", "Disk", {"C$", "20"});
  add("SRV1", "Disk", {"C$", "15"});
  add("SRV1", "Disk", {"C$", "ten"});
  const std::string notANumber = "Disk Space: 'ten' is not a valid integer value";
  EXPECT_EQ(pass(), (Alerts{"Disk Space: Space on drive C$ < 20%", notANumber}));
  // The temporary letter was given back.
  EXPECT_EQ(WinHostModel::read()["local"].value("connections", Json::array()).size(), 0u);

  // A disk of no size, a host without drive shares, a refused session.
  model.host("SRV1")["disks"] = {{"C", {{"total", 0}, {"free", 0}}}};
  model.write();
  EXPECT_EQ(pass(), (Alerts{"Disk Space: Unable to obtain disk space info",
                            "Disk Space: Unable to obtain disk space info", notANumber}));
  model.host("SRV1")["removed_shares"] = Json::array({"C$"});
  model.host("SRV1").erase("disks");
  model.write();
  EXPECT_EQ(pass(), Alerts{notANumber});
  connectAs("SRV1", "monitor", "wrong");
  EXPECT_EQ(pass(), (Alerts{"Disk Space: Unable to obtain disk space info",
                            "Disk Space: Unable to obtain disk space info", notANumber}));
}

// No Disk item ends without a result on a system that cannot be measured:
// down, refusing a caller without credentials, a share it does not list,
// or a drive it cannot read (no "disks" in its model); and the figures of
// an earlier drive are never taken for it.
TEST_F(WindowsChecksTest, DiskThatCannotBeMeasuredAlerts) {
  Json& refusing = model.addHost("REFUSING", "DOM");
  refusing["trust_current_user"] = "none";
  Json& bare = model.addHost("BARE", "DOM");
  bare["trust_current_user"] = "admin";
  model.write();
  add("SRV1", "Disk", {"C$", "10"});  // measured first: 15% free, no alert
  add("BARE", "Disk", {"C$", "10"});
  add("DOWN", "Disk", {"C$", "10"});
  add("REFUSING", "Disk", {"C$", "10"});
  add("SRV1", "Disk", {"D$", "10"});
  EXPECT_EQ(pass(), (Alerts{"Disk Space: Unable to obtain disk space info",
                            "Disk Space: Unable to obtain disk space info",
                            "Disk Space: Unable to obtain disk space info",
                            "Disk Space: Unable to map temporary drive to obtain disk space info"}));
}

TEST_F(WindowsChecksTest, LogFileTextFoundOrFileMissing) {
  const std::string file = (dir_.path() / "app.log").string();
  std::ofstream(file) << "started\nERROR 42: disk gone\n";
  add("SRV1", "LogFile", {file, "ERROR 42"});
  add("SRV1", "LogFile", {file, "error 42"});
  add("SRV1", "LogFile", {file + ".missing", "ERROR"});
  const Alerts expected{"Log File: ERROR 42 found in log file",
                        "Log File: Unable to open log file " + file + ".missing"};
  EXPECT_EQ(pass(), expected);
  EXPECT_EQ(pass(), expected);
}

// Only a regular file is searched: a FIFO or a folder is unreadable at
// once (the FIFO is never waited on), and the pass goes on.
TEST_F(WindowsChecksTest, LogFileThatIsNoRegularFileIsUnreadableAtOnce) {
  testing_support::Fifo fifo((dir_.path() / "app.fifo").string());
  const std::string folder = dir_.str();
  add("SRV1", "LogFile", {fifo.path(), "ERROR"});
  add("SRV1", "LogFile", {folder, "ERROR"});
  const auto began = std::chrono::steady_clock::now();
  EXPECT_EQ(pass(), (Alerts{"Log File: Unable to open log file " + fifo.path(),
                            "Log File: Unable to open log file " + folder}));
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(2));
}

// The file is searched in chunks: a text across a chunk border is found,
// one that is not there is not, however the file is cut.
TEST_F(WindowsChecksTest, LogFileSearchedInChunksFindsTextAcrossTheirBorders) {
  const std::string file = (dir_.path() / "big.log").string();
  std::ofstream(file) << "0123456789ABCDEF-ERROR 42-0123456789";
  add("SRV1", "LogFile", {file, "ERROR 42"});
  add("SRV1", "LogFile", {file, "ERROR 43"});
  add("SRV1", "LogFile", {file, "0123456789ABCDEF-ERROR 42-0123456789"});
  for (std::size_t chunk : {1u, 3u, 7u, 16u, 21u, 1u << 20}) {
    SCOPED_TRACE(chunk);
    engine::logFileChunkBytes = chunk;
    EXPECT_EQ(pass(), (Alerts{"Log File: ERROR 42 found in log file",
                              "Log File: 0123456789ABCDEF-ERROR 42-0123456789 found in log file"}));
  }
  engine::logFileChunkBytes = engine::kLogFileChunkBytes;
}

// The memory a LogFile check takes does not grow with its file: in a child
// allowed 128 MB more than it has, a text at the end of a 512 MB log is
// found.
TEST_F(WindowsChecksTest, LogFileSearchKeepsItsMemoryWhateverTheFilesSize) {
  const std::string file = (dir_.path() / "huge.log").string();
  {
    // Sparse: the test's disk holds only the last line.
    std::ofstream out(file);
    out.seekp((std::int64_t{512} << 20) - 1);
    out << '\n';
    out << "ERROR 42 at the end\n";
  }
  const std::string out = peers::inChild([&file] {
    std::ifstream status("/proc/self/status");
    std::int64_t dataKb = 0;
    for (std::string line; std::getline(status, line);)
      if (line.rfind("VmData:", 0) == 0) dataKb = std::stoll(line.substr(7));
    const rlim_t limit = static_cast<rlim_t>(dataKb * 1024 + (std::int64_t{128} << 20));
    const rlimit cap{limit, limit};
    if (::setrlimit(RLIMIT_DATA, &cap) != 0) return std::string("setrlimit failed");
    WindowsCheckFixture child;
    child.add("SRV1", "LogFile", {file, "ERROR 42"});
    std::string lines;
    for (const std::string& alert : child.pass()) lines += alert + "\n";
    return lines;
  });
  EXPECT_EQ(out, "Log File: ERROR 42 found in log file\n");
}

TEST_F(WindowsChecksTest, ExternalTestOutputAndCommandsThatNeverMatch) {
  engine::externalTestSeconds = 1;
  const std::string printing = rtl::joinCommandLine({"/bin/sh", "-c", "echo one; echo ALERT-TEXT; sleep 30"});
  const std::string silent = rtl::joinCommandLine({"/bin/sh", "-c", "while :; do echo quiet; sleep 0.1; done"});
  add("SRV1", "External", {printing, "10", "ALERT-TEXT"});
  add("SRV1", "External", {silent, "10", "ALERT-TEXT"});
  add("SRV1", "External", {"/nonexistent/test-program", "10", "ALERT-TEXT"});
  add("SRV1", "External", {printing, "soon", "ALERT-TEXT"});
  const auto began = std::chrono::steady_clock::now();
  EXPECT_EQ(pass(), (Alerts{"External Test: External Test: " + printing +
                            ". Output Contained: ALERT-TEXT",
                            "External Test: not started: \"/nonexistent/test-program\" is no "
                            "program that can be run",
                            "External Test: 'soon' is not a valid integer value"}));
  // Only the silent command waited for its limit.
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(6));
  engine::externalTestSeconds = 10;
}

// Commands that flood their output, in short lines or in one line that
// never ends: the pass keeps within 100 MB of the process's size before,
// and a text far into a long line is still found.
TEST_F(WindowsChecksTest, ExternalTestOutputFloodsStayBounded) {
  engine::externalTestSeconds = 3;
  auto sh = [](const char* script) { return rtl::joinCommandLine({"/bin/sh", "-c", script}); };
  const std::string needle = sh("head -c 5000000 /dev/zero | tr '\\0' x; echo NEEDLE; sleep 30");
  add("SRV1", "External", {sh("tr '\\0' x < /dev/zero"), "10", "NEEDLE"});
  add("SRV1", "External", {sh("yes"), "10", "NEEDLE"});
  add("SRV1", "External", {needle, "10", "NEEDLE"});
  const long long idle = testing_support::residentBytes();
  testing_support::resetPeakResident();
  EXPECT_EQ(pass(), (Alerts{"External Test: External Test: " + needle + ". Output Contained: NEEDLE"}));
  EXPECT_LT(testing_support::peakResidentBytes() - idle, 100ll << 20);
  engine::externalTestSeconds = 10;
}

TEST_F(WindowsChecksTest, EventLogRecordsSinceEachItemsLastLook) {
  Json& srv = model.host("SRV1");
  // An absolute time: "now-100" would be read anew at each look and move
  // past the item's last look when a second ends between two passes.
  const auto old = static_cast<std::uint32_t>(std::time(nullptr) - 100);
  srv["eventlogs"] = {{"Application",
                       Json::array({{{"time", old}, {"type", 4}, {"source", "Old"},
                                     {"event_id", 1}, {"strings", {"old"}}}})}};
  model.write();
  add("SRV1", "EventLog", {"Application", "Error", "App", "1000", "*"});
  add("SRV1", "EventLog", {"Application", "Error", "App", "1000", "disk full"});
  add("SRV1", "EventLog", {"Application", "Success Audit", "*", "*", "*"});
  add("SRV1", "EventLog", {"Application", "Audit Success ", "*", "*", "*"});
  add("SRV1", "EventLog", {"Application", "Success", "*", "*", "first\r\nsecond"});
  add("SRV1", "EventLog", {"Application", "Information", "Old", "*", "*"});
  add("DOWN", "EventLog", {"Application", "*", "*", "*", "*"});
  // The first look only notes where the log stands.
  const Alerts unreachable{"Event Log: Unable to check status of Application"};
  EXPECT_EQ(pass(), unreachable);

  // Written now, and stamped so: "now" would be read anew at each look, and
  // the records would be new again at a pass in a later second.
  const auto written = static_cast<std::uint32_t>(std::time(nullptr));
  auto& log = srv["eventlogs"]["Application"];
  log.push_back({{"time", written}, {"type", 1}, {"source", "App"}, {"event_id", 1000},
                 {"strings", {"disk full"}}});
  log.push_back({{"time", written}, {"type", 8}, {"source", "Sec"}, {"event_id", 5}});
  log.push_back({{"time", written}, {"type", 0}, {"source", "Any"}, {"event_id", 6},
                 {"strings", {"first", "second"}}});
  model.write();
  // Every item sees the new records, whatever the items of its system
  // before it saw.
  EXPECT_EQ(pass(), (Alerts{"Event Log: Application Log, Error, App, 1000",
                            "Event Log: Application Log, Error, App, 1000",
                            "Event Log: Application Log, Success Audit, *, *",
                            "Event Log: Application Log, Audit Success , *, *",
                            "Event Log: Application Log, Success, *, *",
                            "Event Log: Unable to check status of Application"}));
  EXPECT_EQ(pass(), unreachable);

  // A log the session cannot reach.
  srv["trust_current_user"] = "none";
  model.write();
  connectAs("SRV1", "monitor", "secret");
  srv["accounts"][0]["password"] = "changed";
  const auto saved = engine::RemoteTimeOfDay;
  engine::RemoteTimeOfDay = [&](winadmin::TNTServerInfo&, rtl::TDateTime& timeOfDay) {
    model.write();
    timeOfDay = 46000;
    return true;
  };
  const Alerts refused = pass();
  engine::RemoteTimeOfDay = saved;
  EXPECT_EQ(refused.size(), 7u);
  EXPECT_EQ(refused.front(), "Event Log: Unable to connect to event log");
}

// What the items manager writes from a record: the id's low 16 bits, the
// type "Success Audit" and the message as its memo showed it, each beside
// the forms stored items already hold.
TEST_F(WindowsChecksTest, EventLogItemsAsTheConsoleWritesThem) {
  Json& srv = model.host("SRV1");
  srv["eventlogs"] = {{"System", Json::array()}};
  srv["event_sources"] = {
      {"System", {{"Disk", {{"EventMessageFile", "%SystemRoot%\\System32\\iologmsg.dll"}}}}}};
  srv["registry"] = {
      {"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", {{"SystemRoot", "C:\\WINNT"}}}};
  srv["message_files"] = {
      {"C:\\WINNT\\system32\\iologmsg.dll", {{"3221225505", "The device %1 has a bad block."}}}};
  model.write();
  const struct {
    std::vector<std::string> item;  // type, source, id, description
    bool alerts;
  } cases[] = {
      {{"Error", "Disk", "33", "*"}, true},
      {{"Error", "Disk", "3221225505", "*"}, true},
      {{"Error", "Disk", "34", "*"}, false},
      {{"Error", "Disk", "*", "The device \\Device\\Harddisk0 has a bad block."}, true},
      {{"Error", "Disk", "*", "\\Device\\Harddisk0"}, true},
      {{"Error", "Disk", "*", "The device has a bad block."}, false},
      {{"Success Audit", "*", "*", "*"}, true},
      {{"Audit Success ", "*", "*", "*"}, true},
      {{"Success Audit", "Disk", "*", "*"}, false},
  };
  Alerts expected;
  for (const auto& c : cases) {
    add("SRV1", "EventLog", {"System", c.item[0], c.item[1], c.item[2], c.item[3]});
    if (c.alerts)
      expected.push_back("Event Log: System Log, " + c.item[0] + ", " + c.item[1] + ", " +
                         c.item[2]);
  }
  EXPECT_EQ(pass(), Alerts{});
  auto& log = srv["eventlogs"]["System"];
  log.push_back({{"time", "now"}, {"type", 1}, {"source", "Disk"}, {"event_id", 0xC0000021u},
                 {"strings", {"\\Device\\Harddisk0"}}});
  log.push_back({{"time", "now"}, {"type", 8}, {"source", "Security"}, {"event_id", 528}});
  model.write();
  EXPECT_EQ(pass(), expected);
}

}  // namespace
