// Kelbrook headless with Windows items in its database and a model network:
// a pass asked for through the web console ("monitornow", with curl) leaves
// the expected rows in "AlertingServers" (read with sqlite3).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/install_folder.h"
#include "platform/registry/tregistry.h"
#include "platform/runtime/command_line.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"
#include "tests/support/winhost_model.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ProgramRun;
using testing_support::WinHostModel;

// Drives the real program end to end, twice over one installation: settings go into the registry
// store and host facts into the model, a first start creates the database, items are inserted with
// sqlite3, and a second start runs the pass whose alerts are compared as text. The order matters,
// because the database can only be found and filled after the first start. The web console port
// ties the steps together: binding to port 0 lets the kernel pick a free one, which is then stored
// as a setting and reused in the curl address.
int unusedPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

std::vector<std::string> environment() {
  return testing_support::environmentWithout({"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="});
}

// Only the output is kept, so a command that fails shows up later as missing text rather than as
// an error here.
std::string run(const std::vector<std::string>& words) {
  return testing_support::runProgram(words, environment(), std::chrono::seconds(30)).output;
}

// The database file Kelbrook made in its installation.
std::string databaseFile() {
  // The database is recognised by its content, not its file name: the first entry in which sqlite3
  // lists an AlertingServers table wins. An empty result means none was found, which the caller
  // must check.
  for (const auto& entry : fs::directory_iterator(engine::defaultInstallFolder() + "database"))
    if (run({"/usr/bin/sqlite3", entry.path().string(), ".tables"}).find("AlertingServers") !=
        std::string::npos)
      return entry.path().string();
  return {};
}

TEST(WindowsChecksProgram, MonitorNowFromTheWebConsoleRaisesTheWindowsAlerts) {
  const int port = unusedPort();
  {
    reg::TRegistry registry;
    registry.SetRootKey(reg::HKEY_LOCAL_MACHINE);
    const std::string app = "\\Software\\Ombrelec\\Vantorel\\Application\\";
    ASSERT_TRUE(registry.OpenKey(app + "Form1.psPropSaver1", true));
    ASSERT_TRUE(registry.WriteString("CheckBox1.Checked", "False"));
    registry.CloseKey();
    ASSERT_TRUE(registry.OpenKey(app + "Form9.psPropSaver1", true));
    ASSERT_TRUE(registry.WriteString("CheckBox19.Checked", "True"));
    // Every item of an alerting system is checked.
    ASSERT_TRUE(registry.WriteString("CheckBox6.Checked", "True"));
    ASSERT_TRUE(registry.WriteString("CheckBox21.Checked", "True"));
    // Stored as text, and must be in place before the program starts, since curl later calls this
    // same port.
    ASSERT_TRUE(registry.WriteString("Edit4.Text", std::to_string(port)));
  }
  WinHostModel model;
  WinHostModel::Json& srv = model.addHost("SRV1", "DOM");
  srv["trust_current_user"] = "admin";
  srv["services"] = {{{"name", "Spooler"}, {"display", "Spooler"}, {"state", 4}, {"type", 16}}};
  // 50 of 1000 is 5% free, below the 10 of the Disk item, so that item must alert.
  srv["disks"] = {{"C", {{"total", 1000}, {"free", 50}}}};
  // This computer answers with its real facts.
  model.local()["backends"] = {{"*", "linux"}};
  // Changes to the model stay in this process until written, so this comes before either start.
  model.write();
  // Two running copies of sleep under a name no other process has.
  const std::string sleeper = "vs" + std::to_string(getpid());
  testing_support::TempDir programs;
  const fs::path sleeperPath = programs.path() / sleeper;
  fs::copy_file("/bin/sleep", sleeperPath, fs::copy_options::overwrite_existing);
  std::vector<pid_t> sleepers;
  for (int i = 0; i < 2; ++i) {
    // posix_spawn takes writable char pointers, hence named strings instead of literals. The
    // copies must still be running when the second start counts processes.
    std::string program = sleeperPath.string(), seconds = "60";
    char* argv[] = {program.data(), seconds.data(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
    sleepers.push_back(pid);
  }
  const std::vector<std::string> kelbrook = {KELBROOK_PROGRAM, "--headless"};

  // A first start makes the installation and its database.
  ProgramRun first = testing_support::runProgram(kelbrook, environment(), std::chrono::seconds(60),
                                                 "Web console: Listening on port");
  ASSERT_TRUE(first.reachedMark) << first.output;
  const std::string db = databaseFile();
  ASSERT_FALSE(db.empty());
  // Nothing creates this file, so the LogFile item takes its "Unable to open" path.
  const std::string missing = engine::defaultInstallFolder() + "no-such.log";
  // Joined with quoting so the single stored text splits back into three words, keeping the echo
  // script whole as the argument of -c.
  const std::string external = rtl::joinCommandLine({"/bin/sh", "-c", "echo ALERT-TEXT"});
  // Makes an SQL literal by doubling each single quote: it's becomes 'it''s'. Paths and commands
  // may contain quotes.
  auto quoted = [](const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
  };
  std::string insert;
  for (const std::vector<std::string>& row :
       std::vector<std::vector<std::string>>{{"Service", "Print", "Spooler", "Started", "-", "-"},
                                             {"Disk", "C$", "10", "-", "-", "-"},
                                             {"LogFile", missing, "ERROR", "-", "-", "-"},
                                             {"External", external, "10", "ALERT-TEXT", "-", "-"},
                                             {"Process", sleeper, "More Than", "1", "-", "-"},
                                             {"Process", sleeper, "Less Than", "3", "-", "-"}}) {
    // The sleepers are real processes, so their items go to the local computer, which the model
    // answers for with Linux facts; the others go to the modelled SRV1.
    const std::string system = row[0] == "Process" ? "TESTPC" : "SRV1";
    // SQLite does not treat backslashes as escapes, so after C++ unescaping the stored ServerName
    // is \\SRV1.
    insert += "INSERT INTO CurrentMonitoringItems (ServerDomainName, ServerName, DomainName, "
              "MonitorType, Def1, Def2, Def3, Def4, Def5) VALUES ('DOM\\\\" + system +
              "', '\\\\" + system + "', 'DOM'";
    // Each row must hold exactly six values, for MonitorType and Def1 to Def5; "-" fills the
    // unused ones.
    for (const std::string& value : row) insert += ", " + quoted(value);
    insert += ");";
  }
  run({"/usr/bin/sqlite3", db, insert});

  std::string alerts;
  // Sorting by the text keeps the comparison independent of the order in which checks finish.
  const std::string query = "SELECT AlertType || ': ' || Responce FROM AlertingServers ORDER BY 1;";
  ProgramRun second = testing_support::runProgram(
      kelbrook, environment(), std::chrono::seconds(60), "Web console: Listening on port", [&] {
        run({"/usr/bin/curl", "-s", "-o", "/dev/null",
             "http://127.0.0.1:" + std::to_string(port) + "/command?monitornow"});
        // The alerts are polled for rather than assumed present once curl returns: up to 200 tries
        // with 100 ms pauses, about 20 seconds plus query time. If they run out, the last reading
        // is compared and the mismatch shown.
        for (int i = 0; i < 200; ++i) {
          alerts = run({"/usr/bin/sqlite3", db, query});
          // sqlite3 prints one line per row, and the six items are expected to raise one alert
          // each.
          if (std::count(alerts.begin(), alerts.end(), '\n') >= 6) break;
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
      });
  // Two sleepers satisfy both Process items, being more than 1 and less than 3.
  EXPECT_EQ(alerts,
            "Disk Space: Space on drive C$ < 10%\n"
            "External Test: External Test: " + external + ". Output Contained: ALERT-TEXT\n"
            "Log File: Unable to open log file " + missing + "\n"
            "Process Monitor: Less than 3 instances of " + sleeper + " running\n"
            "Process Monitor: More than 1 instances of " + sleeper + " running\n"
            "Service: Print is Running\n")
      << second.output;
  // EXPECT_EQ does not leave the test, so the sleepers are killed even after a mismatch; waitpid
  // then reaps them so no zombies remain.
  for (pid_t pid : sleepers) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
}

}  // namespace
