// Server information, time of day and shutdown at the layer: this
// computer's Linux facts against the system's own tools, the parsers on
// literal input, and the shutdown command run by name on PATH.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/winapi/netapi.h"
#include "platform/winapi/server_info.h"
#include "platform/winapi/shutdown.h"
#include "platform/winapi/last_error.h"
#include "platform/winapi/wide_text.h"
#include "tests/support/temp_dir.h"
#include "tests/support/winhost_model.h"

namespace {

using testing_support::WinHostModel;
using namespace winapi;

// Compares server, time and shutdown calls on the linux back ends with the output of shell
// commands, which the helper below collects, empty if the command cannot be started. The parsers
// are tried on literal text first. For shutdown a script of that name is put at the front of PATH
// and writes its arguments to a file, so the tests see what would have been run. The model decides
// whether a call is allowed, and its journal shows what became of it.
std::string run(const char* command) {
  std::string out;
  if (FILE* p = popen(command, "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

TEST(ServerFactsParse, MachineInfoAndUptime) {
  struct Case {
    const char* text;
    const char* pretty;
  };
  // The values follow shell quoting: quoted pieces side by side are joined, so 'It''s' becomes
  // Its, and a backslash keeps the next character. Commented lines do not count, the last
  // assignment wins, and a missing closing quote ends at the line.
  const Case pretty[] = {
      {"PRETTY_HOSTNAME=\"Build box\"\nCHASSIS=vm\n", "Build box"},
      {"CHASSIS=vm\nPRETTY_HOSTNAME='It''s \"here\"'\n", "Its \"here\""},
      {"PRETTY_HOSTNAME=plain\\ word\n", "plain word"},
      {"# PRETTY_HOSTNAME=commented\nPRETTY_HOSTNAME=\"a\"\nPRETTY_HOSTNAME=\"b\"\n", "b"},
      {"PRETTY_HOSTNAME=\"unterminated\n", "unterminated"},
      {"", ""},
  };
  for (const Case& c : pretty) EXPECT_EQ(linux_facts::prettyHostname(c.text), c.pretty) << c.text;

  // Seconds become milliseconds, 12345.67 giving 12345670. Text that is no number, or one too
  // large, gives 0.
  EXPECT_EQ(linux_facts::uptimeMillis("12345.67 99999.99\n"), 12345670u);
  EXPECT_EQ(linux_facts::uptimeMillis("5 1"), 5000u);
  EXPECT_EQ(linux_facts::uptimeMillis("garbage"), 0u);
  EXPECT_EQ(linux_facts::uptimeMillis("99999999999999999999999"), 0u);

  DWORD major = 9, minor = 9;
  linux_facts::kernelVersion("6.1.0-18-amd64", major, minor);
  EXPECT_EQ(major, 6u);
  EXPECT_EQ(minor, 1u);
  linux_facts::kernelVersion("weird", major, minor);  // keeps what it had
  EXPECT_EQ(major, 6u);
}

// Sends the server and shutdown calls to Linux and all others to the model. The model stays a
// member so that a test can change a setting and write it again.
class ThisComputerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m.local()["backends"] = {{"*", "model"}, {"server", "linux"}, {"shutdown", "linux"}};
    m.write();
  }
  WinHostModel m;
};

TEST_F(ThisComputerTest, TimeOfDayAgainstDate) {
  LPBYTE b = nullptr;
  ASSERT_EQ(NetRemoteTOD(nullptr, &b), 0u);
  // The record is copied out so that the buffer of the call can be freed at once.
  TIME_OF_DAY_INFO tod = *reinterpret_cast<TIME_OF_DAY_INFO*>(b);
  NetApiBufferFree(b);
  long long date = std::atoll(run("date +%s").c_str());
  // date runs after the call, so up to two seconds may lie between the two readings.
  EXPECT_LE(std::llabs(static_cast<long long>(tod.tod_elapsedt) - date), 2);
  // date +%z: +HHMM east of UTC; the record counts minutes west.
  std::string z = run("date +%z");
  // The cuts below need a sign and four digits.
  ASSERT_GE(z.size(), 5u);
  // "+0530" gives 5 * 60 + 30 = 330 minutes east, so the record must hold -330; "-0500" gives -300
  // and so 300.
  int east = (std::stoi(z.substr(1, 2)) * 60 + std::stoi(z.substr(3, 2))) * (z[0] == '-' ? -1 : 1);
  EXPECT_EQ(tod.tod_timezone, -east);
  std::string up;
  {
    FILE* f = std::fopen("/proc/uptime", "r");
    ASSERT_NE(f, nullptr);
    char buf[128] = {};
    ASSERT_NE(std::fgets(buf, sizeof buf, f), nullptr);
    std::fclose(f);
    up = buf;
  }
  EXPECT_LE(std::llabs(static_cast<long long>(tod.tod_msecs) -
                       static_cast<long long>(linux_facts::uptimeMillis(up))),
            2000);
  EXPECT_LT(tod.tod_hours, 24u);
  EXPECT_GE(tod.tod_year, 2024u);
}

TEST_F(ThisComputerTest, ServerAndWorkstationFacts) {
  LPBYTE b = nullptr;
  ASSERT_EQ(NetWkstaGetInfo(nullptr, 102, &b), 0u);
  DWORD users = reinterpret_cast<WKSTA_INFO_102*>(b)->wki102_logged_on_users;
  NetApiBufferFree(b);
  std::string who = run("who");
  DWORD lines = 0;
  // who prints a line for each login, so the newlines are the number of users.
  for (char c : who) lines += c == '\n';
  EXPECT_EQ(users, lines);

  ASSERT_EQ(NetServerGetInfo(nullptr, 101, &b), 0u);
  auto* r = reinterpret_cast<SERVER_INFO_101*>(b);
  EXPECT_EQ(fromWide(wideView(r->sv101_name)), "TESTPC");
  EXPECT_EQ(r->sv101_platform_id, PLATFORM_ID_NT);
  std::string release = run("uname -r");
  // Only the part before the first dot counts: 6 from "6.1.0-18-amd64".
  EXPECT_EQ(std::to_string(r->sv101_version_major), release.substr(0, release.find('.')));
  NetApiBufferFree(b);

  // This computer's facts are not written to.
  SERVER_INFO_101 in{};
  std::u16string comment = u"new";
  in.sv101_comment = comment.data();
  // The refusal has code 5, access denied, and the attempt is still entered in the journal.
  EXPECT_EQ(NetServerSetInfo(nullptr, 101, reinterpret_cast<LPBYTE>(&in), nullptr), 5u);
  EXPECT_EQ(WinHostModel::journal().back()["kind"], "server-set");
}

// Each run of the script overwrites the record, so recorded() gives the arguments of the latest
// command only.
class ShutdownCommandTest : public ThisComputerTest {
 protected:
  void SetUp() override {
    ThisComputerTest::SetUp();
    record = dir.path() / "args";
    // printf repeats its format for each argument, so the bars show where one ends: a message with
    // blanks must arrive as a single piece.
    auto script = dir.write("bin/shutdown", "#!/bin/sh\nprintf '%s|' \"$@\" > '" +
                                                record.string() + "'\n");
    chmod(script.c_str(), 0755);
    // The environment belongs to the whole process, so the old value is kept for TearDown to put
    // back.
    oldPath = std::getenv("PATH");
    setenv("PATH", (dir.str() + "/bin:" + oldPath).c_str(), 1);
  }
  void TearDown() override { setenv("PATH", oldPath.c_str(), 1); }
  std::string recorded() { return testing_support::readFile(record); }

  testing_support::TempDir dir;
  std::filesystem::path record;
  std::string oldPath;
};

TEST_F(ShutdownCommandTest, RunsOnlyWhenAllowed) {
  char message[] = "Going down";
  // Without allow_shutdown the call still reports success; only the journal tells that no command
  // was run.
  EXPECT_TRUE(InitiateSystemShutdownA(nullptr, message, 45, FALSE, TRUE));
  EXPECT_FALSE(std::filesystem::exists(record));  // journaled, nothing run
  ASSERT_FALSE(WinHostModel::journal().empty());
  EXPECT_NE(WinHostModel::journal().back()["details"].get<std::string>().find("not run"),
            std::string::npos);

  m.local()["allow_shutdown"] = true;
  m.write();  // a fresh journal
  EXPECT_TRUE(InitiateSystemShutdownA(nullptr, message, 45, FALSE, TRUE));
  // The command takes whole minutes, so the delay is rounded up: 45 seconds become +1 and, below,
  // 61 become +2. The last flag chooses a restart, -r, over a halt, -h.
  EXPECT_EQ(recorded(), "-r|+1|Going down|");
  char dash[] = "-k now";
  EXPECT_TRUE(InitiateSystemShutdownExA(nullptr, dash, 61, TRUE, FALSE, 5));
  // The blank put before "-k now" keeps the command from reading a message with a leading dash as
  // an option.
  EXPECT_EQ(recorded(), "-h|+2| -k now|");  // a message is never an option
  EXPECT_TRUE(AbortSystemShutdownA(nullptr));
  EXPECT_EQ(recorded(), "-c|");
  std::vector<std::string> kinds;
  for (const auto& e : WinHostModel::journal()) kinds.push_back(e["kind"]);
  // Writing the model began a new journal, so the first call, which ran nothing, is not in this
  // list.
  EXPECT_EQ(kinds, (std::vector<std::string>{"shutdown", "shutdown", "shutdown-abort"}));

  // PATH is replaced here, not extended, so neither the script nor a system command can be found;
  // the call then fails with 2.
  setenv("PATH", (dir.str() + "/nowhere").c_str(), 1);  // no shutdown command at all
  EXPECT_FALSE(InitiateSystemShutdownA(nullptr, message, 0, FALSE, TRUE));
  EXPECT_EQ(GetLastError(), 2u);
  EXPECT_NE(WinHostModel::journal().back()["details"].get<std::string>().find("refused 2"),
            std::string::npos);
}

TEST_F(ShutdownCommandTest, UserLevelCannotShutDown) {
  // The shutdown is allowed on purpose, so that the refusal with code 5 can only come from the
  // missing admin right.
  m.local()["allow_shutdown"] = true;
  m.local()["admin"] = false;
  m.write();
  EXPECT_FALSE(InitiateSystemShutdownA(nullptr, nullptr, 0, FALSE, FALSE));
  EXPECT_EQ(GetLastError(), 5u);
  EXPECT_FALSE(std::filesystem::exists(record));
}

}  // namespace
