// "EventLog" rows carried out by RaiseAlert, read back from this computer's
// Application log with evtexport and through ReadEventLogA.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/alert_raising.h"
#include "engine/notification_dispatch.h"
#include "platform/winapi/event_log.h"
#include "tests/engine/monitoring_test_host.h"
#include "tests/support/held_lock.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/winhost_model.h"
#include "winadmin/api_binding.h"

namespace {

using monitoring_testing::TestHost;

// Runs the command through the shell and returns what it wrote to standard output. Standard error
// is captured only if the command redirects it. The exit status is dropped and a failed popen
// gives an empty string, so callers must judge success by the text.
std::string run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  pclose(p);
  return out;
}

// Reads this computer's log from its oldest record on, one buffer at a time, until ReadEventLogA
// returns false. The end of the log and a read error both stop the loop, so an error shows only as
// too few records; callers therefore check the count first.
std::vector<winapi::evt::Record> applicationLog() {
  std::vector<winapi::evt::Record> records;
  winapi::HANDLE log = winapi::OpenEventLogA(nullptr, "Application");
  std::vector<char> buffer(65536);
  winapi::DWORD read = 0, needed = 0;
  while (winapi::ReadEventLogA(log, winapi::EVENTLOG_SEQUENTIAL_READ | winapi::EVENTLOG_FORWARDS_READ,
                               0, buffer.data(), buffer.size(), &read, &needed)) {
    // One read can return several records back to back, so the walk steps by each record's own
    // length until the bytes read are used up.
    for (winapi::DWORD at = 0; at < read;) {
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(buffer.data()) + at;
      winapi::evt::Record r;
      // The length is the record's first four bytes, lowest first: 2C 01 00 00 gives 44 + 256 =
      // 300.
      const winapi::DWORD length = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | bytes[3] << 24;
      EXPECT_TRUE(winapi::evt::decodeAnsiRecord(bytes, length, r));
      records.push_back(r);
      at += length;
    }
  }
  winapi::CloseEventLog(log);
  return records;
}

TEST(EventLogAction, WritesOneRecordPerRowAndABadIdFailsThatRowOnly) {
  testing_support::WinHostModel model;
  model.write();
  winadmin::BindAll();  // as the program does at its start
  // Records left by an earlier run would break the exact count of two below, so the store is
  // removed before anything is raised.
  std::filesystem::remove_all(winapi::eventlog::storeFolder());
  testing_support::TempDir dir;
  std::filesystem::create_directories(dir.path() / "database");
  TestHost host(dir.str());
  engine::registerBuiltInActions(host.actions);
  const auto row = [&](const std::string& type, const std::string& id, const std::string& text) {
    TestHost::addRow(*host.module->Notifications,
                     {"DOM\\\\WEB1", "\\\\WEB1", "DOM", "EventLog", "", type, "", id, "", "", "",
                      "", "", text});
  };
  // Both kinds of line break split the text, so this row yields three strings, with the
  // placeholders filled from the alert.
  row("EVT_WARNING", "1000", "Server <%AlertServer%>\r\n<%AlertType%>\nlast line <%AlertResult%>");
  row("EVT_WARNING", "ten", "never written");
  // An unknown type does not fail the row: its record is still written, as EVENTLOG_SUCCESS.
  row("Warning", "1001", "unknown type");
  testing_support::LogCapture log;
  // A lone CR in what the server said stays in its line (escaped).
  engine::RaiseAlert(host, "\\\\WEB1", "DOM", "PING", "No\rreply", "7");
  EXPECT_TRUE(log.contains("Notification EventLog for DOM\\\\WEB1 (alert of DOM\\\\WEB1, item 7) "
                           "failed to the event log (Vantorel, id ten)"))
      << log.joined();
  // The first and third rows succeed; the row with id "ten" between them stops neither.
  EXPECT_EQ(log.count("carried out to the event log (Vantorel"), 2) << log.joined();

  const std::vector<winapi::evt::Record> records = applicationLog();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].source, "Vantorel");
  EXPECT_EQ(records[0].eventId, 1000u);
  EXPECT_EQ(records[0].type, winapi::EVENTLOG_WARNING_TYPE);
  EXPECT_EQ(records[0].category, 0);
  EXPECT_EQ(records[0].strings,
            (std::vector<std::string>{"Server \\\\WEB1", "PING", "last line No\\rreply"}));
  // The length is given because the zero bytes would otherwise end the string after its first
  // byte.
  EXPECT_EQ(records[0].data, std::string("\x01\x00\x00\x00", 4));
  EXPECT_EQ(records[1].eventId, 1001u);
  EXPECT_EQ(records[1].type, winapi::EVENTLOG_SUCCESS);

  // A second reader, working on the store file itself, checks the format independently of
  // ReadEventLogA. Here the ids appear in hexadecimal: 1000 is 0x3e8 and 1001 is 0x3e9.
  const std::string out =
      run("evtexport '" + winapi::eventlog::storePath("Application") + "' 2>&1");
  SCOPED_TRACE(out);
  for (const char* expected :
       {"Source name\t\t\t: Vantorel", "Event identifier\t\t: 0x000003e8",
        "Event type\t\t\t: Warning event (2)", "String: 1\t\t\t: Server \\\\WEB1",
        "String: 2\t\t\t: PING", "String: 3\t\t\t: last line", "Event identifier\t\t: 0x000003e9"})
    EXPECT_NE(out.find(expected), std::string::npos) << expected;
}

// An Application log whose store another process keeps locked fails the
// row within the store's bound, saying which store and why, and the alert
// goes on; nothing is written into the store.
TEST(EventLogAction, AStoreKeptLockedFailsTheRowSayingWhy) {
  testing_support::WinHostModel model;
  model.write();
  winadmin::BindAll();
  std::filesystem::remove_all(winapi::eventlog::storeFolder());
  std::filesystem::create_directories(winapi::eventlog::storeFolder());
  const std::string store = winapi::eventlog::storePath("Application");
  testing_support::TempDir dir;
  std::filesystem::create_directories(dir.path() / "database");
  TestHost host(dir.str());
  engine::registerBuiltInActions(host.actions);
  TestHost::addRow(*host.module->Notifications,
                   {"DOM\\\\WEB1", "\\\\WEB1", "DOM", "EventLog", "", "EVT_WARNING", "", "1000", "",
                    "", "", "", "", "written"});
  testing_support::LogCapture log;
  {
    // The 30 seconds far exceed the 2 seconds after which the row gives up, so the lock cannot run
    // out first and let the write through.
    testing_support::HeldLock locked(store, std::chrono::seconds(30));
    engine::RaiseAlert(host, "\\\\WEB1", "DOM", "PING", "No reply", "7");
  }
  EXPECT_TRUE(log.contains("failed to the event log (Vantorel, id 1000)")) << log.joined();
  // The lock is taken on behalf of the test, so the process named is this one.
  EXPECT_TRUE(log.contains("(\"" + store + "\": locked by process " + std::to_string(::getpid()) +
                           " for more than 2 seconds)"))
      << log.joined();
  // file_size throws for a missing file, so this also shows that the store exists.
  EXPECT_EQ(std::filesystem::file_size(store), 0u);
}

}  // namespace
