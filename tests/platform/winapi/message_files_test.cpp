// Message texts and their inserts, message files of this computer and of
// hosts (through the administrative share), event sources in the registry,
// and the change notification of this computer's logs.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/winapi/error_text.h"
#include "platform/winapi/event_log.h"
#include "platform/winapi/last_error.h"
#include "platform/winapi/message_files.h"
#include "platform/winapi/message_text.h"
#include "platform/winapi/registry_api.h"
#include "platform/winapi/sync_objects.h"
#include "platform/winapi/token.h"
#include "tests/platform/winapi/winapi_test_util.h"

namespace {

using namespace winapi;
using namespace winapi_test;

// Runs message formatting, message-file loading, the registry view of event sources and event
// waits against a written model of a network. MessageFilesTest clears the shared state, writes the
// model before each test and clears the state again afterwards, so the tests do not depend on each
// other. Within a test the order counts: a host's files and registry are opened after connect()
// has made a session. subkeysOf lists registry keys for the source test, and the small helper here
// turns a C string into the pointer-sized insert that msgtext::format takes.
std::uintptr_t p(const char* s) { return reinterpret_cast<std::uintptr_t>(s); }

TEST(MessageText, InsertsAndEscapes) {
  // Inserts are untyped slots, and the format spec decides how a slot is read. Slot 3 holds 42, so
  // %3!d! gives "42" and %3!04X! gives hexadecimal 2A padded to "002A". The 0 in slot 5 is a real
  // argument that reads as a null text.
  const std::uintptr_t args[] = {p("disk"), p("C:"), 42, p("100%"), 0};
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"Drive %2 of %1 failed.", "Drive C: of disk failed."},
      {"%1!s! has %3!d! errors (%3!04X!)", "disk has 42 errors (002A)"},
      {"[%1!-6s!]", "[disk  ]"},
      {"line%nnext%ttab%%pct%.%!%b", "line\r\nnext\ttab%pct.! "},
      {"stop here%0 not this", "stop here"},
      {"%12 and %4", "%12 and 100%"},            // 12 is past the arguments
      {"%5 is empty", "%5 is empty"},            // a null text pointer
      {"%1!*d! and %1!q!", "%1!*d! and %1!q!"},  // specs not taken stay as written
      {"%1!99999s!", "%1!99999s!"},              // no megabyte padding
      {"trailing %", "trailing %"},
      {"%4%1", "100%disk"},                      // an insert's "%" is not read again
  };
  // The count 5 is passed apart from the array because a 0 slot is a legal argument and cannot
  // mark the end.
  for (const Case& c : cases)
    EXPECT_EQ(msgtext::format(c.text, args, 5, false), c.expected) << c.text;
  // With the last argument true nothing is replaced, neither the insert %1 nor the escape %n.
  EXPECT_EQ(msgtext::format("%1 %n", args, 5, true), "%1 %n");
}

class MessageFilesTest : public ::testing::Test {
 protected:
  // The reset comes before the write so that sessions or handles of an earlier test cannot affect
  // this one. The local model and SRV get different files and sources, which lets the tests notice
  // an answer taken from the wrong machine.
  void SetUp() override {
    wnet::resetForTests();
    WinHostModel m = corpNetwork();
    // Message ids are keys in text form, decimal or hexadecimal: "1000" is found as 1000 and
    // "0x40000002" as 0x40000002.
    m.local()["message_files"] = {
        {"C:\\WINDOWS\\system32\\app.dll",
         {{"1000", "Service %1 stopped: %2"}, {"0x40000002", "Category two%0"}}}};
    m.local()["event_sources"] = {
        {"Application", {{"MyApp", {{"EventMessageFile", "%SystemRoot%\\system32\\app.dll"},
                                    {"TypesSupported", 7}}}}}};
    auto& srv = m.host("SRV");
    srv["message_files"] = {{"c:\\winnt\\netmsg.dll", {{"7", "Remote %1"}}}};
    srv["event_sources"] = {{"System", {{"Netlogon", {{"EventMessageFile", "x.dll"}}}}}};
    m.write();
  }
  void TearDown() override { wnet::resetForTests(); }
};

TEST_F(MessageFilesTest, FormatFromModuleStringAndSystem) {
  // The path differs from the model's in case and uses forward slashes, yet has to find the same
  // file.
  HMODULE m = LoadLibraryExA("c:/windows/SYSTEM32/App.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(m, nullptr);
  const char* strings[] = {"Spooler", "ok"};
  char out[256];
  // The result counts characters without the terminator, which is why the string is built from out
  // and n. The stored text has no line end; formatting a module message adds "\r\n".
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ARGUMENT_ARRAY, m, 1000, 0,
                           out, sizeof out, strings);
  EXPECT_EQ(std::string(out, n), "Service Spooler stopped: ok\r\n");
  // The stored text ends in %0, which suppresses the added line end.
  n = FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE, m, 0x40000002, 0, out, sizeof out, nullptr);
  EXPECT_EQ(std::string(out, n), "Category two");
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE, m, 999, 0, out, sizeof out, nullptr), 0u);
  // The module is valid but has no id 999, so the error speaks of the message and not of the file.
  EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);
  // The module, then the system table.
  n = FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM, m, 5, 0, out,
                     sizeof out, nullptr);
  EXPECT_EQ(std::string(out, n), "Access is denied.\r\n");
  // The first call gives the handle back; the second has to fail because the handle no longer
  // stands for a loaded file.
  EXPECT_TRUE(FreeLibrary(m));
  EXPECT_FALSE(FreeLibrary(m));
  // The id is 0 because the text itself is passed in. The single "\r\n" in the result comes from
  // %n: unlike a module message, a string gets no added line end.
  n = FormatMessageA(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY, "<%1>%n", 0, 0,
                     out, sizeof out, strings);
  EXPECT_EQ(std::string(out, n), "<Spooler>\r\n");
  // Six characters and a terminator need 7 bytes and only 4 are offered, so the call returns 0
  // instead of a cut text.
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_STRING, "123456", 0, 0, out, 4, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

  EXPECT_EQ(LoadLibraryExA("C:\\nowhere.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  char dir[8];
  EXPECT_EQ(GetWindowsDirectoryA(dir, sizeof dir), 11u);  // "C:\WINDOWS" and its terminator
  char full[64];
  // On success the count leaves out the terminator, 10 here, while a short buffer reports the 11
  // bytes needed. A result not below the buffer size therefore means that nothing usable was
  // copied.
  EXPECT_EQ(GetWindowsDirectoryA(full, sizeof full), 10u);
  EXPECT_STREQ(full, "C:\\WINDOWS");
}

TEST_F(MessageFilesTest, HostFilesThroughTheAdministrativeShare) {
  // Without credentials the share is refused; with an administrator's it opens.
  EXPECT_EQ(LoadLibraryExA("\\\\SRV\\C$\\WINNT\\netmsg.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE),
            nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // An unreachable host gives a different error from a refused share, so callers can tell the two
  // apart.
  EXPECT_EQ(LoadLibraryExA("\\\\DOWN\\C$\\x.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_BAD_NETPATH);
  // The session made on IPC$ also covers C$: the very path refused above opens after this call.
  ASSERT_EQ(connect("\\\\SRV\\IPC$", "localadmin", "localpw"), 0u);
  HMODULE m = LoadLibraryExA("\\\\SRV\\C$\\WINNT\\netmsg.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(m, nullptr);
  const char* strings[] = {"x"};
  char out[64];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ARGUMENT_ARRAY, m, 7, 0,
                           out, sizeof out, strings);
  EXPECT_EQ(std::string(out, n), "Remote x\r\n");
  FreeLibrary(m);
  // This computer's file is not the host's.
  EXPECT_EQ(LoadLibraryExA("\\\\SRV\\C$\\WINDOWS\\system32\\app.dll", nullptr,
                           LOAD_LIBRARY_AS_DATAFILE),
            nullptr);
}

// Returns the names in enumeration order. A key that cannot be opened gives "(none)", so the tests
// can tell a missing key from one without subkeys, which gives an empty list.
std::vector<std::string> subkeysOf(HKEY root, const std::string& path) {
  std::vector<std::string> out;
  HKEY k = nullptr;
  if (winapi::RegOpenKeyExA(root, path.c_str(), 0, reg::KEY_READ, &k) != 0) return {"(none)"};
  char name[256];
  for (DWORD i = 0;; ++i) {
    // The size is both input and output: each call replaces it with the length of the name found,
    // so it must be set back to the full buffer every round.
    DWORD size = sizeof name;
    if (winapi::RegEnumKeyExA(k, i, name, &size, nullptr, nullptr, nullptr, nullptr) != 0) break;
    out.emplace_back(name, size);
  }
  winapi::RegCloseKey(k);
  return out;
}

TEST_F(MessageFilesTest, SourcesInTheRegistryView) {
  const std::string base = "SYSTEM\\CurrentControlSet\\Services\\EventLog";
  // All three logs appear although the model names a source for Application alone.
  EXPECT_EQ(subkeysOf(reg::HKEY_LOCAL_MACHINE, base),
            (std::vector<std::string>{"Application", "Security", "System"}));
  EXPECT_EQ(subkeysOf(reg::HKEY_LOCAL_MACHINE, base + "\\application"),
            std::vector<std::string>{"MyApp"});
  HKEY k = nullptr;
  ASSERT_EQ(winapi::RegOpenKeyExA(reg::HKEY_LOCAL_MACHINE, (base + "\\Application\\MyApp").c_str(), 0,
                          reg::KEY_READ, &k),
            0);
  char data[128];
  DWORD type = 0, size = sizeof data;
  ASSERT_EQ(winapi::RegQueryValueExA(k, "EventMessageFile", nullptr, &type,
                             reinterpret_cast<BYTE*>(data), &size),
            0);
  // The value comes back with %SystemRoot% still in it; expanding it is left to the reader of the
  // value.
  EXPECT_STREQ(data, "%SystemRoot%\\system32\\app.dll");
  // The first query left the byte count of the string here, so the full buffer size has to be
  // restored before the next one.
  size = sizeof data;
  ASSERT_EQ(winapi::RegQueryValueExA(k, "TypesSupported", nullptr, &type, reinterpret_cast<BYTE*>(data),
                             &size),
            0);
  EXPECT_EQ(type, reg::REG_DWORD);
  winapi::RegCloseKey(k);
  EXPECT_EQ(subkeysOf(reg::HKEY_LOCAL_MACHINE, base + "\\Application\\Nobody"),
            std::vector<std::string>{"(none)"});

  // The session must exist before the remote registry is opened.
  ASSERT_EQ(connect("\\\\SRV\\IPC$", "localadmin", "localpw"), 0u);
  HKEY remote = nullptr;
  ASSERT_EQ(winapi::RegConnectRegistryA("\\\\SRV", reg::HKEY_LOCAL_MACHINE, &remote), 0);
  EXPECT_EQ(subkeysOf(remote, base + "\\System"), std::vector<std::string>{"Netlogon"});
  // An empty list, not "(none)": the key exists on SRV, and this computer's MyApp does not show up
  // under it.
  EXPECT_EQ(subkeysOf(remote, base + "\\Application"), std::vector<std::string>{});
  winapi::RegCloseKey(remote);
}

TEST(EventObjects, WaitsAndChangeNotification) {
  testing_support::WinHostModel m;
  m.write();
  // Old records are removed before the log is opened, so the test starts from an empty store.
  std::filesystem::remove_all(eventlog::storeFolder());
  // The second argument separates the two events: FALSE makes change auto-reset, so one successful
  // wait clears it, and TRUE makes stop manual-reset. Both start unset.
  HANDLE change = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE both[] = {change, stop};
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 20), WAIT_TIMEOUT);

  HANDLE log = OpenEventLogA(nullptr, "Application");
  ASSERT_NE(log, nullptr);
  // The watch has to be in place before the record is written, or the wait below could miss the
  // change.
  ASSERT_TRUE(NotifyChangeEventLog(log, change));
  HANDLE source = RegisterEventSourceA(nullptr, "Tester");
  const char* s[] = {"hello"};
  ASSERT_TRUE(ReportEventA(source, EVENTLOG_INFORMATION_TYPE, 0, 1, nullptr, 1, 0, s, nullptr));
  DeregisterEventSource(source);
  // WAIT_OBJECT_0 plus the index names the event that ended the wait, here index 0, change. The 5
  // seconds are an upper limit, not a delay.
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 5000), WAIT_OBJECT_0);
  // The wait took the auto-reset signal: a quiet log leaves it unset (the
  // writes of one record may signal more than once, so drain them first).
  while (WaitForSingleObject(change, 100) == WAIT_OBJECT_0) {
  }
  EXPECT_EQ(WaitForSingleObject(change, 0), WAIT_TIMEOUT);

  // A manual-reset event stays set for every waiter until reset.
  ASSERT_TRUE(SetEvent(stop));
  // Index 1 is stop. With several events set the lowest index is reported, so this also shows that
  // change is unset.
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForSingleObject(stop, 0), WAIT_OBJECT_0);
  ASSERT_TRUE(ResetEvent(stop));
  EXPECT_EQ(WaitForSingleObject(stop, 0), WAIT_TIMEOUT);

  // Closing the log ends its watch; closed handles are refused.
  EXPECT_TRUE(CloseEventLog(log));
  EXPECT_TRUE(CloseHandle(change));
  // The handle value is still held in the variable but no longer names an object, so the wait
  // fails at once instead of timing out.
  EXPECT_EQ(WaitForSingleObject(change, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(SetEvent(change));
  HANDLE backup = OpenEventLogA("", "Application");
  EXPECT_FALSE(NotifyChangeEventLog(backup, change));
  CloseEventLog(backup);
  CloseHandle(stop);
}

}  // namespace
