// The Windows checks against this computer's real facts: its drive C, a
// file, a command, and its own event log.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/runtime/command_line.h"
#include "platform/winapi/event_log.h"
#include "platform/winapi/system_info.h"
#include "tests/engine/windows_checks_fixture.h"

namespace {

using monitoring_testing::WindowsCheckFixture;
using Alerts = std::vector<std::string>;

std::string thisComputer() {
  char name[256] = {};
  winapi::DWORD size = sizeof name;
  winapi::GetComputerNameA(name, &size);
  return name;
}

class WindowsChecksLocalTest : public ::testing::Test, public WindowsCheckFixture {
 protected:
  const std::string self = thisComputer();
};

TEST_F(WindowsChecksLocalTest, DriveFileAndCommandOfThisComputer) {
  const std::string file = (dir_.path() / "service.log").string();
  std::ofstream(file) << "all fine\nFATAL: out of memory\n";
  add(self, "Disk", {"C$", "101"});
  add(self, "Disk", {"C$", "0"});
  add(self, "LogFile", {file, "FATAL"});
  add(self, "External", {rtl::joinCommandLine({"/bin/sh", "-c", "echo ALERT-TEXT"}), "10",
                         "ALERT-TEXT"});
  EXPECT_EQ(pass(), (Alerts{"Disk Space: Space on drive C$ < 101%",
                            "Log File: FATAL found in log file",
                            "External Test: External Test: /bin/sh -c \"echo ALERT-TEXT\". "
                            "Output Contained: ALERT-TEXT"}));
}

// With an account in the preferences the check's session with this computer
// is that account's; the drive it maps then goes in the same session.
TEST_F(WindowsChecksLocalTest, DriveOfThisComputerWithTheDefaultAccount) {
  host->defaultUser = "admin";
  host->defaultPassword = "pw";
  add(self, "Disk", {"C$", "101"});
  EXPECT_EQ(pass(), Alerts{"Disk Space: Space on drive C$ < 101%"});
}

TEST_F(WindowsChecksLocalTest, AnEventWrittenHereAfterTheFirstLook) {
  add(self, "EventLog", {"Application", "Warning", "VantorelTest", "77", "*"});
  EXPECT_EQ(pass(), Alerts{});
  winapi::HANDLE source = winapi::RegisterEventSourceA("", "VantorelTest");
  ASSERT_NE(source, nullptr);
  const char* strings[] = {"low on paper"};
  ASSERT_TRUE(winapi::ReportEventA(source, winapi::EVENTLOG_WARNING_TYPE, 0, 77, nullptr, 1, 0,
                                   strings, nullptr));
  winapi::DeregisterEventSource(source);
  EXPECT_EQ(pass(), Alerts{"Event Log: Application Log, Warning, VantorelTest, 77"});
  EXPECT_EQ(pass(), Alerts{});
}

}  // namespace
