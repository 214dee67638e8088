// The event log component: counting and reading records of a host and of
// this computer, descriptions from message files (remote ones through the
// administrative share), parameter references, categories, writing records
// and the change notification.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/messages/wait.h"
#include "platform/winapi/event_log.h"
#include "platform/winapi/wnet.h"
#include "tests/support/winhost_model.h"
#include "winadmin/api_binding.h"
#include "winadmin/event_log.h"
#include "winadmin/nt_exception.h"

namespace {

using testing_support::WinHostModel;
using namespace winadmin;
using Json = nlohmann::json;

// Gives SRV a long Application log for reading by index and a short System log whose records each
// exercise one case of building a description. Failures are collected through the error hook, so
// tests can check codes and texts.
class NTEventLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    winapi::wnet::resetForTests();
    // Records written on this computer stay in this folder after a run; left there, they would
    // break the test that expects an empty log at first.
    std::filesystem::remove_all(winapi::eventlog::storeFolder());
    auto& srv = m.addHost("SRV");
    srv["trust_current_user"] = "admin";
    Json app = Json::array();
    // Numbers start at 1001 so that a record number cannot be mistaken for an index: index i holds
    // number 1001 + i.
    for (int n = 1001; n <= 1500; ++n)
      app.push_back({{"number", n}, {"time", 1000000000 + n}, {"source", "Disk"}, {"event_id", n},
                     {"strings", {"s" + std::to_string(n)}}});
    srv["eventlogs"] = {
        {"Application", app},
        {"System",
         {{{"source", "Netlogon"}, {"event_id", 5719}, {"category", 2}, {"type", 1},
           {"strings", {"CORP", "%%1311", "50%", "%%53"}}},
          {{"source", "Netlogon"}, {"event_id", 5720}, {"strings", {"%%99999", "%%"}}},
          {{"source", "Unknown"}, {"event_id", 0x80000010u}, {"strings", {"a", "b"}}},
          {{"source", ""}, {"event_id", 3}}}}};
    srv["event_sources"] = {
        {"System",
         {{"Netlogon",
           {{"EventMessageFile", "%SystemRoot%\\System32\\missing.dll;%SystemRoot%\\System32\\netmsg.dll"},
            {"CategoryMessageFile", "%SystemRoot%\\System32\\netmsg.dll"},
            {"ParameterMessageFile", "%SystemRoot%\\System32\\kernel32.dll"}}}}}};
    // The %SystemRoot% in the message file paths stands for the remote host's folder. With this
    // value the second path becomes C:\WINNT\System32\netmsg.dll, which matches the model's entry
    // without regard to case.
    srv["registry"] = {{"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", {{"SystemRoot", "C:\\WINNT"}}}};
    // Parameter 1311 is listed here but 53 is not, so the text expected for %%53 has to come from
    // outside the host's message files.
    srv["message_files"] = {
        {"C:\\WINNT\\system32\\netmsg.dll",
         {{"5719", "No DC for %1: %2 (%3) %5 end %4%0"}, {"5720", "Odd %1 and %2"}, {"2", "Logon"}}},
        {"C:\\WINNT\\system32\\kernel32.dll", {{"1311", "There are no logon servers"}}}};
    m.write();
    BindAll();
    previous = setErrorHook([this](const std::string& text, int code) {
      errors.push_back(code);
      texts.push_back(text);
    });
  }
  void TearDown() override {
    // The hook captures this fixture, so the earlier one is put back before the fixture ends.
    setErrorHook(previous);
    ReleaseAll();
    winapi::wnet::resetForTests();
  }

  // Returns the component even if the log did not open, so callers check Active(). The mode is set
  // before opening because an open log refuses the change with an exception.
  std::unique_ptr<TNTEventLog> open(const std::string& machine, const std::string& log,
                                    TLogReadMode mode = TLogReadMode::lrmSequential) {
    auto l = std::make_unique<TNTEventLog>(nullptr);
    l->SetMachineName(machine);
    l->SetSourceName(log);
    l->SetLogReadMode(mode);
    l->SetActive(true);
    return l;
  }

  WinHostModel m;
  TErrorHook previous;
  std::vector<int> errors;
  std::vector<std::string> texts;
};

TEST_F(NTEventLogTest, CountsAndReadsInEitherModeAndDirection) {
  // Both modes have to give the same records; only the way of reaching them may differ.
  for (TLogReadMode mode : {TLogReadMode::lrmSequential, TLogReadMode::lrmRandom}) {
    auto log = open("\\\\SRV", "Application", mode);
    ASSERT_TRUE(log->Active());
    ASSERT_EQ(log->Count(), 500);
    TEventItem* first = log->Objects(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->RecordNumber(), 1001u);
    EXPECT_EQ(first->RecordIndex(), 0u);
    // The check's walk: from the newest down.
    for (int i = 499; i >= 0; i -= 37) {
      // Steps of 37 visit indexes 499, 462 and so on down to 18. The first step also jumps from
      // the oldest record, read just before, to the newest.
      TEventItem* e = log->Objects(i);
      ASSERT_NE(e, nullptr) << i;
      EXPECT_EQ(e->RecordNumber(), 1001u + i);
      EXPECT_EQ(e->EventID(), 1001u + i);
      EXPECT_EQ(e->Strings()->Get(0), "s" + std::to_string(1001 + i));
      EXPECT_EQ(e->SourceName(), "Disk");
      EXPECT_EQ(e->Computername(), "SRV");
    }
    // Valid indexes end at 499. One past the end returns null and reports a message through the
    // hook instead of throwing.
    EXPECT_EQ(log->Objects(500), nullptr);
    EXPECT_EQ(texts.back(), "The event 500 is not available at server any more.");
    EXPECT_THROW(log->SetLogReadMode(TLogReadMode::lrmRandom), ENTException);
    log->SetActive(false);
    EXPECT_EQ(log->Count(), 0);
  }
  // A first request above the middle reads backwards from the newest: the
  // record asked for is there after one batch, wherever the walk goes next.
  auto log = open("\\\\SRV", "Application");
  ASSERT_NE(log->Objects(400), nullptr);
  EXPECT_EQ(log->Objects(400)->RecordNumber(), 1401u);
  // Goes far below the record just read, to the part that a backward read from the newest has not
  // reached at first.
  EXPECT_EQ(log->Objects(100)->RecordNumber(), 1101u);

  // A host that is down leaves the component closed.
  auto down = std::make_unique<TNTEventLog>(nullptr);
  m.host("DOWN")["reachable"] = false;
  // The change is made after BindAll, so the hosts are looked up in the stored model at the time
  // of the call.
  m.write();
  down->SetMachineName("\\\\DOWN");
  down->SetSourceName("System");
  down->SetActive(true);
  EXPECT_FALSE(down->Active());
  // 1722 is the Windows code for an RPC server that is unavailable.
  EXPECT_EQ(errors.back(), 1722);
}

TEST_F(NTEventLogTest, DescriptionsParametersAndCategories) {
  auto log = open("\\\\SRV", "System");
  ASSERT_EQ(log->Count(), 4);
  // The first file of the list is missing; the second has the message. Each
  // parameter reference becomes its text (the last one at the very end keeps
  // all its digits), an insert past the strings stays, and "50%" is not
  // read again as a reference.
  EXPECT_EQ(log->Items(0),
            "No DC for CORP: There are no logon servers (50%) %5 end The network path was not found.");
  // A reference without a text loses one percent sign: "%%99999" becomes "%99999" and a bare "%%"
  // becomes "%". The line break at the end is there because this message, unlike the one before,
  // does not close with %0.
  EXPECT_EQ(log->Items(1), "Odd %99999 and %\r\n");
  // The text shows only the low word of the id: 0x80000010 gives 16.
  EXPECT_EQ(log->Items(2),
            "The description for Event ID ( 16 ) in Source ( Unknown ) could not be found. It "
            "contains the following insertion string(s): .\r\na\r\nb");
  // The handler gets the finished default text and may replace it; its first 15 characters are
  // "The description".
  log->OnDescriptionNotFound = [](TNTEventLog*, std::string& d) { d = "none: " + d.substr(0, 15); };
  EXPECT_EQ(log->Items(3), "none: The description");
  // An exception from the handler does not reach the caller, and the default text is kept.
  log->OnDescriptionNotFound = [](TNTEventLog*, std::string&) { throw std::runtime_error("bad handler"); };
  EXPECT_NE(log->Items(3).find("could not be found"), std::string::npos);

  TEventItem* e = log->Objects(0);
  EXPECT_EQ(e->EventType(), TEventType::EVT_ERROR);
  EXPECT_EQ(e->CategoryName(), "Logon\r\n");
  // Category 0 means no category and gives a fixed word, without a line break, unlike the message
  // file's text.
  EXPECT_EQ(log->GetCategoryName("Netlogon", 0), "None");
  // Cached: the message file may go, the name stays until the machine changes.
  m.host("SRV")["message_files"] = Json::object();
  m.write();
  // The cache ignores the case of the source name.
  EXPECT_EQ(log->GetCategoryName("NETLOGON", 2), "Logon\r\n");
  // Moving to another machine and back empties the cache, so the next lookup meets the emptied
  // message files and finds nothing.
  log->SetMachineName("\\\\DOWN");
  log->SetMachineName("\\\\SRV");
  EXPECT_EQ(log->GetCategoryName("Netlogon", 2), "");
}


TEST_F(NTEventLogTest, WritesRecordsReadsThemBackAndHearsOfChanges) {
  // An empty machine name means this computer. The reader is opened before anything is written, so
  // that it can hear of the new record.
  auto reader = open("", "Application");
  ASSERT_TRUE(reader->Active());
  EXPECT_EQ(reader->Count(), 0);
  int changes = 0;
  reader->OnChange = [&](vcl::TObject*) { ++changes; };

  auto writer = std::make_unique<TNTEventLog>(nullptr);
  // For the writer this names the source of the record, not a log; the record is then found in the
  // Application log.
  writer->SetSourceName("Vantorel");
  writer->SetActive(true);
  TEventItem item(nullptr);
  item.SetEventID(1000);
  item.SetEventType(TEventType::EVT_WARNING);
  // More strings than the platform's usual array holds, and one record
  // larger than the component's read buffer.
  for (int i = 0; i < 5000; ++i) item.Strings()->Add("line " + std::to_string(i));
  item.Strings()->Add(std::string(20000, 'x'));
  std::uint32_t one = 1;
  item.SetData(&one, 4);
  writer->AddObject(item);
  writer->SetActive(false);
  EXPECT_TRUE(errors.empty()) << (texts.empty() ? "" : texts.front());

  // Waits in short steps for the notification and stops at the first one, so a fast run loses no
  // time.
  for (int i = 0; i < 200 && changes == 0; ++i) msg::waitStep(25);
  EXPECT_GE(changes, 1);
  // The count was 0 before the write; it is not kept from the first call.
  ASSERT_EQ(reader->Count(), 1);
  TEventItem* e = reader->Objects(0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->SourceName(), "Vantorel");
  EXPECT_EQ(e->EventType(), TEventType::EVT_WARNING);
  EXPECT_EQ(e->EventID(), 1000u);
  ASSERT_EQ(e->Strings()->Count(), 5001);
  EXPECT_EQ(e->Strings()->Get(4999), "line 4999");
  EXPECT_EQ(e->Strings()->Get(5000).size(), 20000u);
  // The length is given because the zero bytes would otherwise end the text after the first byte.
  EXPECT_EQ(e->Data(), std::string("\x01\0\0\0", 4));
  TEventItem copy(nullptr);
  copy.Assign(*e);
  EXPECT_EQ(copy.Strings()->Count(), 5001);
  EXPECT_EQ(copy.RecordNumber(), e->RecordNumber());
}

TEST_F(NTEventLogTest, TimesAreLocal) {
  const char* old = std::getenv("TZ");
  // Copied, because setenv may invalidate the text that getenv returned; old is used later only to
  // tell whether TZ was set.
  std::string saved = old ? old : "";
  // In this notation the sign is reversed: CET-1 is one hour ahead of UTC, without summer time.
  // That is the 3600 seconds added below.
  setenv("TZ", "CET-1", 1);
  tzset();
  auto log = open("\\\\SRV", "Application");
  TEventItem* e = log->Objects(0);
  ASSERT_NE(e, nullptr);
  EXPECT_DOUBLE_EQ(e->TimeGenerated(), GetDateTimeFrom1970(1000000000 + 1001 + 3600));
  if (old) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
  tzset();
}

TEST(EventTypes, Conversions) {
  const std::pair<winapi::WORD, TEventType> table[] = {
      {0, TEventType::EVT_SUCCESS}, {1, TEventType::EVT_ERROR}, {2, TEventType::EVT_WARNING},
      {4, TEventType::EVT_INFORMATION}, {8, TEventType::EVT_AUDIT_SUCCESS},
      {16, TEventType::EVT_AUDIT_FAILURE}};
  // Each pair is checked in both directions, so the two functions stay inverses for the six
  // defined words.
  for (auto [word, type] : table) {
    EXPECT_EQ(WordToEventType(word), type);
    EXPECT_EQ(EventTypeToWord(type), word);
  }
  // 3 is no defined type, although it combines the bits of error and warning; such words fall back
  // to EVT_SUCCESS.
  EXPECT_EQ(WordToEventType(3), TEventType::EVT_SUCCESS);
}

}  // namespace
