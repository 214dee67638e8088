// Kelbrook itself, run as a user runs it on a server: headless, on a
// machine where it never ran (no installation folder, an empty registry).
// The first start makes the installation and fills the trap table with
// Mibfill; a second start does not; SIGTERM ends either with status 0 and
// the settings saved. A second Kelbrook on a running one's installation
// ends at once, naming it; one killed outright leaves no lock behind.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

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
#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

using testing_support::ProgramRun;

// Starts Kelbrook with args, reads its log from standard error until a line
// holds mark, then sends SIGTERM and waits for the end. A program that
// never gets there, or never ends, is killed after 90 s.
ProgramRun runWithoutDisplay(const std::vector<std::string>& args,
                             const std::vector<std::string>& marks,
                             const std::function<void()>& atMark = {}) {
  std::vector<std::string> words = {KELBROOK_PROGRAM};
  words.insert(words.end(), args.begin(), args.end());
  // No display: the program must find its way without one. The signal
  // goes once the output holds every mark, in any order.
  return testing_support::runProgramUntil(
      words,
      testing_support::environmentWithout({"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="}),
      std::chrono::seconds(90),
      [marks](const std::string& output) {
        for (const std::string& mark : marks)
          if (output.find(mark) == std::string::npos) return false;
        return true;
      },
      atMark);
}

// The log texts of a run (time, process and level dropped), in order.
std::vector<std::string> texts(const std::string& output) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    std::string line = output.substr(start, end == std::string::npos ? end : end - start);
    start = end == std::string::npos ? output.size() : end + 1;
    size_t at = 0;
    for (int field = 0; field < 4 && at != std::string::npos; ++field) {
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

  ProgramRun first = runWithoutDisplay(
      {}, {"Start-up complete", "Web console: off", "Monitoring: off", "CheckBox2.Checked"});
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
  EXPECT_THAT(first.output, HasSubstr("Web console: off. To switch it on"));
  EXPECT_THAT(first.output,
              HasSubstr("Monitoring: off; nothing is checked until it is started"));
  EXPECT_THAT(first.output, HasSubstr("set \"CheckBox2.Checked\"=sz:\"True\" under"));
  // The console's settings were saved at exit, the first-run mark cleared.
  const std::string console = "\\SOFTWARE\\Ombrelec\\Vantorel\\Application\\Form1.psPropSaver1";
  EXPECT_EQ(registryValue(console, "CheckBox1.Checked"), "False");
  EXPECT_EQ(registryValue(console, "WindowState"), "wsNormal");

  // A second start: no new installation, no filler. Its settings are in
  // memory once it runs; a value gone from the registry meanwhile is back
  // after SIGTERM, written by the exit.
  ASSERT_EQ(trapRows(expectedFolder, true).marked, 1);
  ProgramRun second = runWithoutDisplay({"--headless"}, {"Start-up complete"}, [&] {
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
  ProgramRun run = runWithoutDisplay({"--headless"}, {"Installation folder:"});
  ASSERT_TRUE(run.reachedMark) << run.output;
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_THAT(run.output, HasSubstr("Kelbrook ended"));
  EXPECT_THAT(run.output, Not(HasSubstr("Start-up: creating")));
}

// The process id the running engine wrote into its installation's lock.
pid_t lockHolder(const std::string& installFolder) {
  const std::string text = testing_support::readFile(fs::path(installFolder) / "kelbrook.lock");
  return text.empty() ? 0 : static_cast<pid_t>(std::stol(text));
}

TEST(KelbrookProgram, OneEnginePerInstallation) {
  const std::string folder = engine::defaultInstallFolder();
  ProgramRun second;
  pid_t first = 0;
  ProgramRun running = runWithoutDisplay({"--headless"}, {"Start-up complete"}, [&] {
    first = lockHolder(folder);
    second = testing_support::runProgram(
        {KELBROOK_PROGRAM, "--headless"},
        testing_support::environmentWithout({"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="}),
        std::chrono::seconds(30));
  });
  ASSERT_TRUE(running.reachedMark) << running.output;
  ASSERT_GT(first, 0);
  // The second ends at once with status 1, naming the running one, on
  // standard error and in the log; every line carries its process id.
  EXPECT_EQ(second.status, 1) << second.output;
  const std::string told = "Kelbrook is already running on the installation \"" + folder +
                           "\" as process " + std::to_string(first);
  EXPECT_THAT(second.output, HasSubstr(told));
  EXPECT_THAT(second.output, Not(HasSubstr("Start-up: opening the database")));
  const std::string log = testing_support::readFile(fs::path(folder) / "log/kelbrook.log");
  EXPECT_THAT(log, HasSubstr(told));
  EXPECT_THAT(log, HasSubstr("[" + std::to_string(first) + "] INFO Start-up complete"));
  // The first was left as it was and ends as usual.
  EXPECT_EQ(running.status, 0) << running.output;
  EXPECT_THAT(running.output, HasSubstr("Exit: database closed"));

  // Killed outright, an engine leaves no lock behind: the next one starts.
  ProgramRun killed = runWithoutDisplay({"--headless"}, {"Start-up complete"},
                                        [&] { ::kill(lockHolder(folder), SIGKILL); });
  ASSERT_TRUE(killed.reachedMark) << killed.output;
  EXPECT_EQ(killed.status, 128 + SIGKILL);
  ProgramRun after = runWithoutDisplay({"--headless"}, {"Start-up complete"});
  EXPECT_TRUE(after.reachedMark) << after.output;
  EXPECT_EQ(after.status, 0) << after.output;
}

}  // namespace
