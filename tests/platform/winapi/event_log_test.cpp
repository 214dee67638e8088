// Event logs: this computer's stores, backups, model hosts, and the checks
// of the record layouts.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "platform/winapi/event_log.h"
#include "platform/winapi/last_error.h"
#include "platform/winapi/wnet.h"
#include "tests/platform/winapi/winapi_test_util.h"
#include "tests/support/fifo.h"
#include "tests/support/held_lock.h"

namespace {

using namespace winapi;
using namespace winapi_test;

// Events are reported, read back forwards, backwards and by record number, and compared field by
// field, for local stores, backup files and hosts described by the model. readLog turns one
// ReadEventLogA call into a Read with its result, error code and decoded records, and report does
// one cycle of register, write and deregister. The fixture removes the store folder and writes a
// fresh model before each test, so local numbering begins at 1. A handle keeps its own read
// position, so the order of reads within a test matters. The last test works on encoded records in
// memory and opens no log.
struct Read {
  BOOL ok;
  DWORD error;
  std::vector<evt::Record> records;
  DWORD needed;
};

// Makes a single read call and decodes what came back. When the call fails, records stays empty
// and needed tells how large a buffer the call asked for.
Read readLog(HANDLE h, DWORD flags, DWORD offset = 0, DWORD size = 16384) {
  std::vector<std::uint8_t> buffer(size);
  DWORD read = 0, needed = 0;
  // Initialisers in braces run from left to right, so the error code and needed are taken after
  // the read has set them.
  Read r{ReadEventLogA(h, flags, offset, buffer.data(), size, &read, &needed), GetLastError(), {},
         needed};
  // One call can return several records back to back. Each starts with its own length in 4 bytes,
  // which is the step to the next.
  for (DWORD at = 0; r.ok && at < read;) {
    evt::Record rec;
    EXPECT_TRUE(evt::decodeAnsiRecord(buffer.data() + at, read - at, rec));
    DWORD length;
    std::memcpy(&length, buffer.data() + at, 4);
    r.records.push_back(rec);
    at += length;
  }
  return r;
}

// Reduces a read to its record numbers in the order returned, so one comparison checks both the
// selection and the direction.
std::vector<DWORD> numbers(const Read& r) {
  std::vector<DWORD> out;
  for (const auto& rec : r.records) out.push_back(rec.number);
  return out;
}

// Writes one event with category 3 and no SID, and returns FALSE if either the source cannot be
// registered or the write fails. data goes with its size, so it may hold zero bytes.
BOOL report(const char* server, const char* source, DWORD id, std::vector<std::string> strings,
            WORD type = EVENTLOG_ERROR_TYPE, std::string data = "") {
  HANDLE s = RegisterEventSourceA(server, source);
  if (!s) return FALSE;
  std::vector<const char*> p;
  // t has to be a reference: c_str() of a copy would dangle as soon as the loop moved on.
  for (auto& t : strings) p.push_back(t.c_str());
  BOOL ok = ReportEventA(s, type, 3, id, nullptr, static_cast<WORD>(p.size()),
                         static_cast<DWORD>(data.size()), p.data(), data.data());
  EXPECT_TRUE(DeregisterEventSource(s));
  return ok;
}

// A read needs a mode and a direction together; the mode alone is refused with
// ERROR_INVALID_PARAMETER, as the first test checks.
constexpr DWORD kSeqFwd = EVENTLOG_SEQUENTIAL_READ | EVENTLOG_FORWARDS_READ;
constexpr DWORD kSeqBack = EVENTLOG_SEQUENTIAL_READ | EVENTLOG_BACKWARDS_READ;
constexpr DWORD kSeek = EVENTLOG_SEEK_READ | EVENTLOG_FORWARDS_READ;

class EventLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One test expects SRV to deny access until it has connected, so no connection may come over
    // from an earlier test.
    wnet::resetForTests();
    std::filesystem::remove_all(eventlog::storeFolder());
    WinHostModel m = corpNetwork();
    // MyApp belongs to the log Custom, so its events land there and not in Application.
    m.local()["event_sources"] = {{"Custom", {{"MyApp", {{"EventMessageFile", "C:\\x.dll"}}}}}};
    auto& srv = m.host("SRV");
    // The second record states no number and follows the first, so it is served as 1002. The data
    // "0100" is hex for the two bytes 01 and 00.
    srv["eventlogs"] = {{"Application",
                         {{{"number", 1001}, {"time", "now-120"}, {"type", 1}, {"source", "Disk"},
                           {"event_id", 7}, {"strings", {"a", "b"}}, {"data", "0100"}},
                          {{"time", 1000000000}, {"source", "Disk"}, {"event_id", 8}}}},
                        {"Security", {{{"source", "LSA"}, {"event_id", 528}}}}};
    m.write();
  }
  void TearDown() override { wnet::resetForTests(); }
};

// The second event carries a string of 20000 bytes, more than readLog's usual buffer of 16384.
// That forces first a read that stops early and then one that cannot return even a single record.
TEST_F(EventLogTest, LocalStoreReadsBothWaysSeeksAndAsksForRoom) {
  ASSERT_TRUE(report("", "Vantorel", 0xC0000010, {"first", "line two"}, EVENTLOG_ERROR_TYPE, "\x01"));
  ASSERT_TRUE(report(nullptr, "Vantorel", 2, {std::string(20000, 'x')}));
  ASSERT_TRUE(report("\\\\TESTPC", "Vantorel", 3, {}));
  EXPECT_TRUE(std::filesystem::exists(eventlog::storePath("Application")));

  HANDLE h = OpenEventLogA(nullptr, "application");
  ASSERT_NE(h, nullptr);
  DWORD count = 0, oldest = 0;
  ASSERT_TRUE(GetNumberOfEventLogRecords(h, &count));
  ASSERT_TRUE(GetOldestEventLogRecord(h, &oldest));
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(oldest, 1u);

  Read first = readLog(h, kSeqFwd);
  ASSERT_TRUE(first.ok);
  ASSERT_EQ(numbers(first), std::vector<DWORD>{1});  // the second does not fit
  const evt::Record& r = first.records[0];
  EXPECT_EQ(r.source, "Vantorel");
  EXPECT_EQ(r.computer, "TESTPC");
  EXPECT_EQ(r.eventId, 0xC0000010u);
  EXPECT_EQ(r.type, EVENTLOG_ERROR_TYPE);
  EXPECT_EQ(r.category, 3);
  EXPECT_EQ(r.strings, (std::vector<std::string>{"first", "line two"}));
  EXPECT_EQ(r.data, "\x01");
  EXPECT_NEAR(double(r.timeGenerated), double(std::time(nullptr)), 5);

  // Record 2 is now next in line and does not fit alone, so the call fails and reports the size
  // needed. The position must not move, or the larger read below would miss record 2.
  Read big = readLog(h, kSeqFwd);
  EXPECT_FALSE(big.ok);
  EXPECT_EQ(big.error, ERROR_INSUFFICIENT_BUFFER);
  EXPECT_GT(big.needed, 20000u);
  // The extra 1000 bytes leave room for the small record 3 behind the big one, so a single read
  // returns both.
  big = readLog(h, kSeqFwd, 0, big.needed + 1000);
  ASSERT_TRUE(big.ok);
  EXPECT_EQ(numbers(big), (std::vector<DWORD>{2, 3}));
  EXPECT_EQ(readLog(h, kSeqFwd).error, ERROR_HANDLE_EOF);
  ASSERT_TRUE(CloseEventLog(h));
  EXPECT_FALSE(CloseEventLog(h));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  // A new handle has a position of its own; reading backwards it starts at the newest record.
  h = OpenEventLogA(nullptr, "Application");
  EXPECT_EQ(numbers(readLog(h, kSeqBack, 0, 65536)), (std::vector<DWORD>{3, 2, 1}));
  EXPECT_EQ(readLog(h, kSeqBack).error, ERROR_HANDLE_EOF);
  EXPECT_EQ(numbers(readLog(h, kSeek, 3)), std::vector<DWORD>{3});
  // Seeking past the newest record is an invalid parameter, not an end of file as in a sequential
  // read.
  EXPECT_EQ(readLog(h, kSeek, 9).error, ERROR_INVALID_PARAMETER);
  EXPECT_EQ(readLog(h, EVENTLOG_SEQUENTIAL_READ).error, ERROR_INVALID_PARAMETER);
  // A record written while the log is open is read by the same handle.
  ASSERT_TRUE(report("", "Vantorel", 4, {"late"}));
  // The seek left the position behind record 3 and the two refused reads did not move it, so
  // reading on gives 4 alone.
  EXPECT_EQ(numbers(readLog(h, kSeqFwd)), std::vector<DWORD>{4});
  CloseEventLog(h);

  auto journal = WinHostModel::journal();
  ASSERT_FALSE(journal.empty());
  EXPECT_EQ(journal.back()["kind"], "event");
  EXPECT_NE(journal.back()["details"].get<std::string>().find("late"), std::string::npos);
}

// Sources and logs are found whatever the case of their names: "myapp" writes to MyApp's log, and
// "CUSTOM" opens it.
TEST_F(EventLogTest, LogNamesSourcesAndBackups) {
  // A registered source writes to its log; an unknown log opens Application.
  ASSERT_TRUE(report("", "myapp", 1, {"custom"}));
  ASSERT_TRUE(report("", "Other", 2, {"app"}));
  HANDLE custom = OpenEventLogA("", "CUSTOM");
  ASSERT_NE(custom, nullptr);
  EXPECT_EQ(readLog(custom, kSeqFwd).records.at(0).strings.at(0), "custom");
  CloseEventLog(custom);
  HANDLE unknown = OpenEventLogA("", "NoSuchLog");
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(readLog(unknown, kSeqFwd).records.at(0).strings.at(0), "app");
  CloseEventLog(unknown);
  HANDLE empty = OpenEventLogA("", "System");
  // Starts at 9 so that a call which succeeds without setting the count is noticed. System is a
  // known log without events, so it must give 0 and not fall back to Application, which holds one.
  DWORD count = 9;
  ASSERT_TRUE(GetNumberOfEventLogRecords(empty, &count));
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(readLog(empty, kSeqBack).error, ERROR_HANDLE_EOF);
  CloseEventLog(empty);

  std::string copy = std::filesystem::path(WinHostModel::path()).parent_path() / "Saved.EVT";
  std::filesystem::copy_file(eventlog::storePath("Application"), copy);
  HANDLE backup = OpenBackupEventLogA(nullptr, copy.c_str());
  ASSERT_NE(backup, nullptr);
  Read all = readLog(backup, kSeqFwd);
  // Application holds the event from Other alone, since the one from myapp went to Custom's store.
  ASSERT_EQ(all.records.size(), 1u);
  EXPECT_EQ(all.records[0].source, "Other");
  CloseEventLog(backup);
  EXPECT_EQ(OpenBackupEventLogA(nullptr, (copy + ".none").c_str()), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  // A damaged store is refused, not read past.
  {
    // Opening for both reading and writing keeps the rest of the file, where writing alone would
    // empty it. The block closes the stream, so the change is on disk before the backup is opened
    // again.
    std::fstream f(copy, std::ios::in | std::ios::out | std::ios::binary);
    // The header of an .evt file takes 48 bytes, so the first record begins here. The bytes
    // written read as a length of 65535, far beyond this short record.
    f.seekp(48);
    f.write("\xff\xff\x00\x00", 4);  // the first record's length
  }
  EXPECT_EQ(OpenBackupEventLogA(nullptr, copy.c_str()), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_CORRUPT);
}

TEST_F(EventLogTest, ModelHostsServeAndKeepTheirLogs) {
  EXPECT_EQ(OpenEventLogA("\\\\SRV", "Application"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(OpenEventLogA("\\\\DOWN", "Application"), nullptr);
  EXPECT_EQ(GetLastError(), RPC_S_SERVER_UNAVAILABLE);
  // SRV denied access above for want of an identity. This connection supplies one, and the same
  // identity must show up in the journal for the event written below.
  ASSERT_EQ(connect("\\\\SRV\\IPC$", "CORP\\user", "userpw"), ERROR_SUCCESS);
  HANDLE h = OpenEventLogA("\\\\SRV", "Application");
  ASSERT_NE(h, nullptr);
  DWORD oldest = 0;
  ASSERT_TRUE(GetOldestEventLogRecord(h, &oldest));
  EXPECT_EQ(oldest, 1001u);
  Read r = readLog(h, kSeqBack);
  ASSERT_EQ(numbers(r), (std::vector<DWORD>{1002, 1001}));
  EXPECT_EQ(r.records[0].timeGenerated, 1000000000u);
  EXPECT_NEAR(double(r.records[1].timeGenerated), double(std::time(nullptr) - 120), 5);
  EXPECT_EQ(r.records[1].computer, "SRV");
  // The length is given because a plain literal would end at the zero byte.
  EXPECT_EQ(r.records[1].data, std::string("\x01\x00", 2));
  EXPECT_EQ(r.records[1].strings, (std::vector<std::string>{"a", "b"}));

  // Security needs an administrator.
  EXPECT_EQ(OpenEventLogA("\\\\SRV", "security"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

  ASSERT_TRUE(report("\\\\SRV", "Mon", 42, {"written"}));
  // The handle opened before the write finds the new record, which continues the numbering after
  // 1002.
  EXPECT_EQ(numbers(readLog(h, kSeek, 1003)), std::vector<DWORD>{1003});
  CloseEventLog(h);
  auto journal = WinHostModel::journal();
  EXPECT_EQ(journal.back()["host"], "SRV");
  EXPECT_EQ(journal.back()["identity"], "CORP\\user");
}

// A store that is no regular file, or that another holder keeps locked,
// is refused by readers and writers alike, at once or after the lock's
// bound, with an error code and the cause naming the file; the lock let go,
// the store serves again.
TEST_F(EventLogTest, AStoreThatIsNoFileOrIsKeptLockedIsRefusedInTime) {
  const std::string store = eventlog::storePath("Application");
  // SetUp removed the folder, so it has to exist again before an obstacle can take the store's
  // path.
  std::filesystem::create_directories(eventlog::storeFolder());
  struct Case {
    const char* name;
    // Puts the obstacle at the store's path and returns an object that keeps it there while it
    // lives. The folder needs no such keeper, so that case returns null.
    std::function<std::shared_ptr<void>()> tamper;
    DWORD error;
    std::string cause;
  };
  const Case cases[] = {
      {"a FIFO",
       [&] {
         return std::static_pointer_cast<void>(std::make_shared<testing_support::Fifo>(store));
       },
       ERROR_FILE_CORRUPT, "a FIFO, not a regular file"},
      {"a folder",
       [&] {
         std::filesystem::create_directory(store);
         return std::shared_ptr<void>();
       },
       ERROR_FILE_CORRUPT, "a folder, not a regular file"},
      {"kept locked",
       [&] {
         // This very process holds the lock, so the expected cause names its own pid.
         return std::static_pointer_cast<void>(std::make_shared<testing_support::HeldLock>(store));
       },
       ERROR_SHARING_VIOLATION,
       "locked by process " + std::to_string(::getpid()) + " for more than 2 seconds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // Lives to the end of the block, so both the open and the report meet the obstacle, and it
      // is let go before the store is used again.
      const std::shared_ptr<void> tampered = c.tamper();
      EXPECT_EQ(OpenEventLogA(nullptr, "Application"), nullptr);
      EXPECT_EQ(GetLastError(), c.error);
      EXPECT_EQ(eventlog::lastStoreProblem(), "\"" + store + "\": " + c.cause);
      // Registering a source succeeds even now; the refusal comes with the report.
      HANDLE source = RegisterEventSourceA(nullptr, "Vantorel");
      ASSERT_NE(source, nullptr);
      const char* text = "written";
      EXPECT_FALSE(ReportEventA(source, EVENTLOG_ERROR_TYPE, 0, 1, nullptr, 1, 0, &text, nullptr));
      EXPECT_EQ(GetLastError(), c.error);
      EXPECT_EQ(eventlog::lastStoreProblem(), "\"" + store + "\": " + c.cause);
      DeregisterEventSource(source);
    }
    // Handles a folder as well as a file, and does not fail if the path is already free.
    std::filesystem::remove_all(store);
    ASSERT_TRUE(report("", "Vantorel", 1, {"written"}));
    // A success clears the cause kept from the refusals above, so an old problem is not taken for
    // a new one.
    EXPECT_EQ(eventlog::lastStoreProblem(), "");
    HANDLE h = OpenEventLogA(nullptr, "Application");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(eventlog::lastStoreProblem(), "");
    EXPECT_EQ(numbers(readLog(h, kSeqFwd)), std::vector<DWORD>{1});
    CloseEventLog(h);
    std::filesystem::remove(store);
  }
}

// One sound record is first shown to survive both layouts, the one handed to callers and the one
// kept in the store. Each case then damages a copy of the former in one way, and checkAnsiRecord
// must refuse it.
TEST(EventRecordLayout, DamagedRecordsAreRefused) {
  evt::Record r;
  r.number = 5;
  r.source = "Src";
  r.computer = "PC";
  r.strings = {"one", "two"};
  r.sid = std::string("\x01\x01\x00\x00\x00\x00\x00\x05\x12\x00\x00\x00", 12);
  r.data = "xyz";
  std::string good = evt::encodeAnsiRecord(r);
  auto bytes = [](const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); };
  evt::Record back;
  ASSERT_TRUE(evt::decodeAnsiRecord(bytes(good), good.size(), back));
  EXPECT_EQ(back.strings, r.strings);
  EXPECT_EQ(back.sid, r.sid);
  EXPECT_EQ(back.data, "xyz");
  std::string store = evt::encodeStoreRecord(r);
  ASSERT_TRUE(evt::decodeStoreRecord(store, back));
  EXPECT_EQ(back.source, "Src");

  // Takes s by value, so each case changes its own copy and good stays sound.
  auto set32 = [](std::string s, std::size_t at, std::uint32_t v) {
    std::memcpy(s.data() + at, &v, 4);
    return s;
  };
  auto set16 = [](std::string s, std::size_t at, std::uint16_t v) {
    std::memcpy(s.data() + at, &v, 2);
    return s;
  };
  std::string unterminated = good;
  // Overwrites the zero bytes between the fixed part of 56 bytes and the closing length of 4, so
  // no text in between has an end.
  for (std::size_t i = 56; i < good.size() - 4; ++i)
    if (unterminated[i] == '\0') unterminated[i] = 'z';
  // The offsets are those of EVENTLOGRECORD: 0 is the length, 26 the number of strings, 36 the
  // offset of the strings, 40 the SID's length and 52 the offset of the data. With "xyz" as data,
  // an offset of size - 2 plus 3 bytes ends one byte past the record.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"length past the buffer", set32(good, 0, good.size() + 4)},
      {"trailing length differs", set32(good, good.size() - 4, 8)},
      {"string offset outside", set32(good, 36, good.size() + 1)},
      {"sid outside", set32(good, 40, 4000)},
      {"data outside", set32(good, 52, good.size() - 2)},
      {"more strings than stored", set16(good, 26, 60)},
      {"texts not terminated", unterminated},
      {"too short", good.substr(0, 20)},
  };
  for (const Case& c : cases)
    EXPECT_FALSE(evt::checkAnsiRecord(bytes(c.bytes), c.bytes.size())) << c.what;
}

}  // namespace
