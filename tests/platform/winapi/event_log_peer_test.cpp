// This computer's event log stores are read by libevt's evtexport, and a copy
// opens as a backup with the same records.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/winapi/event_log.h"
#include "platform/winapi/last_error.h"
#include "platform/winapi/sid.h"
#include "tests/platform/winapi/winapi_test_util.h"

namespace {

using namespace winapi;
using namespace winapi_test;

// Three events that differ in type, id and number of strings are reported through the event API,
// and the resulting store file is judged by two readers. The text that evtexport prints must hold
// the expected fields, and OpenBackupEventLogA on a copy must yield the same bytes as the live
// log. The store folder is emptied first, so numbering starts at 1 and the third event shows as
// number 3.
TEST(EventLogPeer, EvtexportListsWhatReportEventWrote) {
  WinHostModel m;
  m.write();
  std::filesystem::remove_all(eventlog::storeFolder());
  auto sid = sid::fromText("S-1-5-21-1-2-3-1013");
  ASSERT_TRUE(sid);
  struct Event {
    WORD type;
    DWORD id;
    std::vector<std::string> strings;
  } events[] = {{EVENTLOG_ERROR_TYPE, 1001, {"Disk C: low", "Zürich"}},
                {EVENTLOG_WARNING_TYPE, 0x80000002, {}},
                {EVENTLOG_INFORMATION_TYPE, 3, {"one", "two", "three"}}};
  HANDLE source = RegisterEventSourceA(nullptr, "Vantorel");
  ASSERT_NE(source, nullptr);
  for (const Event& e : events) {
    std::vector<const char*> p;
    for (const auto& s : e.strings) p.push_back(s.c_str());
    // The data holds zero bytes, so its length of 4 is passed explicitly.
    ASSERT_TRUE(ReportEventA(source, e.type, 2, e.id, sid->data(), static_cast<WORD>(p.size()), 4,
                             p.data(), "\x01\x00\x00\x00"));
  }
  DeregisterEventSource(source);

  std::string store = eventlog::storePath("Application");
  // 2>&1 brings the tool's error text into out, where the check for "Unable" can see it.
  std::string out = runShell("evtexport '" + store + "' 2>&1");
  SCOPED_TRACE(out);
  EXPECT_EQ(out.find("Unable"), std::string::npos);
  for (const char* expected :
       {"Source name\t\t\t: Vantorel", "Computer name\t\t\t: TESTPC", "Event identifier\t\t: 0x000003e9",
        "Event identifier\t\t: 0x80000002", "Event type\t\t\t: Error event (1)",
        "Event type\t\t\t: Warning event (2)", "Event type\t\t\t: Information event (4)",
        "String: 1\t\t\t: Disk C: low", "String: 2\t\t\t: Zürich", "String: 3\t\t\t: three",
        "User security identifier\t: S-1-5-21-1-2-3-1013", "Event number\t\t\t: 3"})
    EXPECT_NE(out.find(expected), std::string::npos) << expected;

  // Going up twice puts the copy beside the store folder, not in it.
  std::string copy = std::filesystem::path(store).parent_path().parent_path() / "copy.evt";
  std::filesystem::copy_file(store, copy);
  HANDLE backup = OpenBackupEventLogA(nullptr, copy.c_str());
  HANDLE live = OpenEventLogA(nullptr, "Application");
  ASSERT_NE(backup, nullptr);
  // 64 KB is far more than three short records need, so one read per handle fetches the whole log.
  std::vector<char> a(65536), b(65536);
  DWORD readA = 0, readB = 0, needed = 0;
  ASSERT_TRUE(ReadEventLogA(backup, EVENTLOG_SEQUENTIAL_READ | EVENTLOG_FORWARDS_READ, 0, a.data(),
                            65536, &readA, &needed));
  ASSERT_TRUE(ReadEventLogA(live, EVENTLOG_SEQUENTIAL_READ | EVENTLOG_FORWARDS_READ, 0, b.data(),
                            65536, &readB, &needed));
  EXPECT_EQ(std::string(a.data(), readA), std::string(b.data(), readB));
  CloseEventLog(backup);
  CloseEventLog(live);
}

}  // namespace
