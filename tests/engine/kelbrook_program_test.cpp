// Kelbrook itself, run as a user runs it on a server: headless, on a
// machine where it never ran (no installation folder, an empty registry).
// The first start makes the installation and fills the trap table with
// Mibfill; a second start does not; SIGTERM ends either with status 0 and
// the settings saved.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/install_folder.h"
#include "mibfill/trap_definitions.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/registry/tregistry.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

struct ProgramRun {
  int status = -1;  // the exit status; 128 + signal when killed
  std::string output;
  bool reachedMark = false;
};

// Starts Kelbrook with args, reads its log from standard error until a line
// holds mark, then sends SIGTERM and waits for the end. A program that
// never gets there, or never ends, is killed: a hang is a failure, never a
// stuck test.
ProgramRun runKelbrook(const std::vector<std::string>& args, const std::string& mark,
                       const std::function<void()>& atMark = {}) {
  ProgramRun run;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  std::string program = KELBROOK_PROGRAM;
  std::vector<std::string> words = {program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  // No display: the program must find its way without one.
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
        entry.rfind("QT_QPA_PLATFORM=", 0) == 0)
      continue;
    env.push_back(entry);
  }
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    run.output = "posix_spawn failed";
    return run;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  bool terminated = false;
  char buf[4096];
  for (;;) {
    if (!terminated && run.output.find(mark) != std::string::npos) {
      run.reachedMark = true;
      if (atMark) atMark();
      kill(pid, SIGTERM);
      terminated = true;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0) {
      kill(pid, SIGKILL);
      run.output += "\n[killed: still running after 90 s]";
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    run.output.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

// The log texts of a run (time and level dropped), in order.
std::vector<std::string> texts(const std::string& output) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    std::string line = output.substr(start, end == std::string::npos ? end : end - start);
    start = end == std::string::npos ? output.size() : end + 1;
    size_t at = 0;
    for (int field = 0; field < 3 && at != std::string::npos; ++field) {
      at = line.find(' ', at);
      if (at != std::string::npos) ++at;
    }
    if (at != std::string::npos) lines.push_back(line.substr(at));
  }
  return lines;
}

int indexOf(const std::vector<std::string>& lines, const std::string& part) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find(part) != std::string::npos) return static_cast<int>(i);
  return -1;
}

std::string registryValue(const std::string& key, const std::string& name) {
  reg::TRegistry registry(reg::KEY_READ);
  registry.SetRootKey(reg::HKEY_LOCAL_MACHINE);
  if (!registry.OpenKeyReadOnly(key) || !registry.ValueExists(name)) return "(missing)";
  return registry.ReadString(name);
}

struct TrapRows {
  int all = 0;
  int marked = 0;  // rows whose description is "marker"
};

TrapRows trapRows(const std::string& installPath, bool addMarker = false) {
  db::TDatabase database;
  database.SetDatabaseName(installPath + "database\\");
  database.Open();
  db::TTable table;
  table.SetDatabase(&database);
  table.SetTableName("SNMPData.DB");
  table.Open();
  if (addMarker) {
    // A built-in row (UserAdded empty): a filler run would remove it.
    table.Append();
    table.Fields[1].SetAsString("Test");
    table.Fields[4].SetAsString("marker");
    table.Post();
  }
  TrapRows rows;
  for (table.First(); !table.Eof(); table.Next()) {
    ++rows.all;
    if (table.Fields[4].AsString() == "marker") ++rows.marked;
  }
  return rows;
}

TEST(KelbrookProgram, FirstStartInstallsAndFillsOnceAndSIGTERMEndsItCleanly) {
  // The sandbox of this test process is a machine where Vantorel never ran.
  const std::string expectedFolder = engine::defaultInstallFolder();
  ASSERT_FALSE(fs::exists(expectedFolder));
  ASSERT_EQ(registryValue(engine::kVantorelKey, "InstallPath"), "(missing)");

  ProgramRun first = runKelbrook({}, "Start-up complete");
  ASSERT_TRUE(first.reachedMark) << first.output;
  EXPECT_EQ(first.status, 0) << first.output;

  // The installation, recorded and made from share/.
  EXPECT_EQ(registryValue(engine::kVantorelKey, "InstallPath"), expectedFolder);
  for (const char* part : {"database/Vantorel.db", "web/index.html", "web/cert", "webs",
                           "log/kelbrook.log", "log/mibfill.log"})
    EXPECT_TRUE(fs::exists(fs::path(expectedFolder) / part)) << part;
  EXPECT_EQ(trapRows(expectedFolder).all, static_cast<int>(mibfill::kBuiltInTrapCount));

  // The start-up steps, in order, then the orderly exit.
  auto log = texts(first.output);
  const char* steps[] = {"Kelbrook starting without a display",
                         "Created the installation folder",
                         "Start-up: opening the database",
                         "Created the database",
                         "Start-up: creating the preferences and the console",
                         "Start-up: loading the open alerts",
                         "Start-up: checking for another SNMP trap receiver",
                         "Start-up: showing the tray icon",
                         "First run: starting Mibfill",
                         "Refilled \"SNMPData\"",
                         "First run: Mibfill ended",
                         "Start-up complete",
                         "Received SIGTERM: exiting",
                         "Exit: database closed",
                         "Kelbrook ended"};
  int previous = -1;
  for (const char* step : steps) {
    int at = indexOf(log, step);
    EXPECT_GT(at, previous) << step << "\n" << first.output;
    previous = at;
  }
  // The console's settings were saved at exit, the first-run mark cleared.
  const std::string console = "\\SOFTWARE\\Ombrelec\\Vantorel\\Application\\Form1.psPropSaver1";
  EXPECT_EQ(registryValue(console, "CheckBox1.Checked"), "False");
  EXPECT_EQ(registryValue(console, "WindowState"), "wsNormal");

  // A second start: no new installation, no filler. Its settings are in
  // memory once it runs; a value gone from the registry meanwhile is back
  // after SIGTERM, written by the exit.
  ASSERT_EQ(trapRows(expectedFolder, true).marked, 1);
  ProgramRun second = runKelbrook({"--headless"}, "Start-up complete", [&] {
    reg::TRegistry registry;
    registry.SetRootKey(reg::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(registry.OpenKey(console, false));
    ASSERT_TRUE(registry.DeleteValue("WindowState"));
  });
  ASSERT_TRUE(second.reachedMark) << second.output;
  EXPECT_EQ(second.status, 0) << second.output;
  EXPECT_THAT(second.output, Not(HasSubstr("First run")));
  EXPECT_THAT(second.output, Not(HasSubstr("Created the installation folder")));
  EXPECT_EQ(trapRows(expectedFolder).marked, 1);
  EXPECT_THAT(second.output, HasSubstr("Exit: database closed"));
  EXPECT_EQ(registryValue(console, "WindowState"), "wsNormal");
  EXPECT_EQ(registryValue(console, "CheckBox1.Checked"), "False");
}

// A folder left by an earlier installation keeps what it holds; only what
// is missing comes from share/.
TEST(InstallFolder, AnEarlierInstallationKeepsItsFiles) {
  testing_support::TempDir share, target;
  share.write("web/index.html", "placeholder");
  share.write("web/images/tick.gif", "GIF89a");
  target.write("database/Vantorel.db", "the user's alerts");
  target.write("web/index.html", "the user's page");

  engine::populateInstallFolder(share.str(), target.str() + "/");

  EXPECT_EQ(testing_support::readFile(target.path() / "database/Vantorel.db"), "the user's alerts");
  EXPECT_EQ(testing_support::readFile(target.path() / "web/index.html"), "the user's page");
  EXPECT_EQ(testing_support::readFile(target.path() / "web/images/tick.gif"), "GIF89a");
  for (const char* folder : {"web/cert", "webs/Published", "log"})
    EXPECT_TRUE(fs::is_directory(target.path() / folder)) << folder;

  // Without share/ the folders are made all the same.
  testing_support::TempDir bare;
  engine::populateInstallFolder(bare.str() + "/no-share", bare.str() + "/install/");
  EXPECT_TRUE(fs::is_directory(bare.path() / "install/database"));
}

// SIGTERM before the deferred start-up has run: nothing is opened, nothing
// is made, and the program still ends cleanly.
TEST(KelbrookProgram, SIGTERMBeforeTheStartUpEndsItCleanly) {
  ProgramRun run = runKelbrook({"--headless"}, "Installation folder:");
  ASSERT_TRUE(run.reachedMark) << run.output;
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_THAT(run.output, HasSubstr("Kelbrook ended"));
  EXPECT_THAT(run.output, Not(HasSubstr("Start-up: creating")));
}

}  // namespace
