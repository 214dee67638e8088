// Kelbrook run headless over files of its own installation that someone
// with write access to nothing else has tampered with: the simulated event
// log of this computer a FIFO or kept locked, a share/ folder that lacks
// what an installation needs, a registry hive of a size no settings file
// has, a database that is a link pointing nowhere, the registry's lock
// kept by another process. None stops monitoring or the start for good,
// and each is said.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/install_folder.h"
#include "platform/registry/registry.h"
#include "platform/runtime/unique_fd.h"
#include "tests/engine/kelbrook_headless.h"
#include "tests/peers/peer_process.h"
#include "tests/support/fifo.h"
#include "tests/support/held_lock.h"
#include "tests/support/temp_dir.h"
#include "tests/support/winhost_model.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::ProgramRun;
using testing_support::runKelbrook;

std::string sqlite(const std::string& database, const std::string& statements) {
  return testing_support::runProgram({"/usr/bin/sqlite3", database, statements},
                                     testing_support::headlessEnvironment(),
                                     std::chrono::seconds(30))
      .output;
}

int permissionsOf(const fs::path& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

// Monitoring on at start-up with two items of this computer: its System
// log's errors, and a TCP port nothing listens on. The log's store in turn
// a FIFO, a file another process keeps locked, and missing (the control):
// the TCP/IP item's alert is raised in the same pass every time, the
// event-log item raises "Unable to connect to event log" with the cause in
// the log, and SIGTERM ends the program in order.
TEST(KelbrookInstallationFiles, AnEventLogStoreThatCannotBeReadStopsNoPass) {
  testing_support::WinHostModel model;
  model.local()["backends"] = {{"*", "linux"}};
  model.write();
  ASSERT_NO_FATAL_FAILURE(testing_support::makeTheInstallation());
  ASSERT_NO_FATAL_FAILURE(testing_support::writeSettings(
      testing_support::kPreferencesSettingsKey,
      {{"CheckBox2.Checked", "True"}, {"CheckBox6.Checked", "True"}}));
  const std::string database = engine::defaultInstallFolder() + "database/Vantorel.db";
  const std::string port = std::to_string(testing_support::freeTcpPort());
  sqlite(database,
         "INSERT INTO CurrentMonitoringItems (ServerDomainName, ServerName, DomainName, "
         "MonitorType, Def1, Def2, Def3, Def4, Def5) VALUES "
         "('\\\\TESTPC', '\\\\TESTPC', '', 'EventLog', 'System', 'Error', '*', '*', '*'), "
         "('\\\\TESTPC', '\\\\TESTPC', '', 'TCP/IP', '127.0.0.1', 'closed', '" +
             port + "', '-', '-');");
  const fs::path folder = fs::path(std::getenv("VANTOREL_WINHOST")).parent_path() / "eventlog";
  fs::create_directories(folder);
  const std::string store = (folder / "System.evt").string();

  struct Case {
    const char* name;
    std::function<std::shared_ptr<void>()> tamper;  // what it made, undone when released
    std::string cause;                              // "" for no warning
    std::string alerts;
  };
  const std::string tcp = "TCP/IP: Failed to Connect to Port: " + port + "\n";
  const std::string eventLog = "Event Log: Unable to connect to event log\n";
  const std::string warning =
      "EventLog check of \\\\TESTPC: the System log cannot be read: \"" + store + "\": ";
  const Case cases[] = {
      {"a FIFO",
       [&] {
         return std::static_pointer_cast<void>(
             std::make_shared<testing_support::Fifo>(store, std::chrono::seconds(120)));
       },
       "a FIFO, not a regular file", eventLog + tcp},
      {"kept locked",
       [&] {
         return std::static_pointer_cast<void>(
             std::make_shared<testing_support::HeldLock>(store, std::chrono::seconds(120)));
       },
       "locked by process " + std::to_string(::getpid()) + " for more than 2 seconds",
       eventLog + tcp},
      {"missing (a log never written)", [] { return std::shared_ptr<void>(); }, "", tcp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each run starts with no open alert: an item in alert is not checked.
    sqlite(database,
           "DELETE FROM AlertingServers; DELETE FROM AlertingMonitors; "
           "DELETE FROM EventLogChecked;");
    ProgramRun run;
    {
      const std::shared_ptr<void> tampered = c.tamper();
      // Long past a pass's end: a pass held up is seen within the test's time.
      run = runKelbrook({"--headless"}, "Monitoring pass ended", {}, SIGTERM,
                        std::chrono::seconds(40));
    }
    fs::remove(store);
    EXPECT_TRUE(run.reachedMark) << run.output;
    EXPECT_THAT(run.output, HasSubstr("Monitoring pass ended: 2 item(s) walked, 2 checked"));
    EXPECT_EQ(
        sqlite(database, "SELECT AlertType || ': ' || Responce FROM AlertingServers ORDER BY 1;"),
        c.alerts);
    if (c.cause.empty())
      EXPECT_THAT(run.output, Not(HasSubstr("EventLog check of"))) << run.output;
    else
      EXPECT_THAT(run.output, HasSubstr(warning + c.cause)) << run.output;
    // SIGTERM in order: the pass stopped, the tables closed.
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("Exit: database closed"));
    EXPECT_THAT(run.output, Not(HasSubstr("did not stop in time")));
    EXPECT_THAT(run.output, Not(HasSubstr("did not end the program in time")));
  }
}

// A program of the build put in another folder: linked, else copied.
void place(const fs::path& program, const fs::path& to) {
  std::error_code linked;
  fs::create_hard_link(program, to, linked);
  if (linked) fs::copy_file(program, to);
}

// Kelbrook copied beside a share/ folder that lacks part of what an
// installation takes from it, or without the Mibfill its first run starts:
// nothing is made, status 1, what is missing named; the same program
// beside a complete share/ and Mibfill then makes the installation and
// runs its first run.
TEST(KelbrookInstallationFiles, AFirstStartFromAnIncompleteBuildMakesNothing) {
  const fs::path built = fs::path(testing_support::kelbrookProgram()).parent_path();
  const std::vector<std::string>& required = engine::requiredShareFiles();
  std::string allButTheModel;
  for (std::size_t i = 1; i < required.size(); ++i)
    allButTheModel += (i > 1 ? ", " : "") + required[i];
  struct Case {
    const char* name;
    std::vector<std::string> shareFiles;  // copied from the build's share/
    bool mibfill;
    std::string said;
  };
  const Case cases[] = {
      {"an empty share/", {}, true, "lacks " + required[0] + ", " + allButTheModel},
      {"the host model only", {required[0]}, true, "lacks " + allButTheModel},
      {"no web pictures",
       {"winhost.json", "web/index.html"},
       true,
       "lacks web/images/about.gif, web/images/cross.gif"},
      {"everything but Mibfill", required, false, "Mibfill is missing beside the executable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir bin;
    place(testing_support::kelbrookProgram(), bin.path() / "Kelbrook");
    fs::create_directories(bin.path() / "share");
    for (const std::string& file : c.shareFiles) {
      fs::create_directories((bin.path() / "share" / file).parent_path());
      fs::copy_file(built / "share" / file, bin.path() / "share" / file);
    }
    if (c.mibfill) place(built / "Mibfill", bin.path() / "Mibfill");
    const ProgramRun run = testing_support::runProgram(
        {(bin.path() / "Kelbrook").string(), "--headless"}, testing_support::headlessEnvironment(),
        std::chrono::seconds(60), "Start-up complete");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_THAT(run.output,
                HasSubstr("Kelbrook cannot start: Cannot make the installation folder"));
    EXPECT_THAT(run.output, HasSubstr(c.said)) << run.output;
    EXPECT_FALSE(fs::exists(engine::defaultInstallFolder()));
    reg::TRegistry registry(reg::KEY_READ);
    registry.SetRootKey(reg::HKEY_LOCAL_MACHINE);
    EXPECT_FALSE(registry.OpenKeyReadOnly(engine::kVantorelKey) &&
                 registry.ValueExists(engine::kInstallPathValue));
  }
  // The complete build: the installation, and the first run with it.
  const ProgramRun complete = runKelbrook({"--headless"}, "Start-up complete");
  EXPECT_EQ(complete.status, 0) << complete.output;
  EXPECT_THAT(complete.output, HasSubstr("First run: Mibfill ended"));
  for (const std::string& file : required)
    EXPECT_TRUE(fs::is_regular_file(engine::defaultInstallFolder() + file)) << file;
}

// What a new installation takes from share/ is what the repository ships
// there (less its notes and the files that only keep a folder).
TEST(KelbrookInstallationFiles, TheRequiredShareFilesAreThoseShipped) {
  const fs::path share = testing_support::sourceRoot() / "share";
  std::vector<std::string> shipped;
  for (const auto& entry : fs::recursive_directory_iterator(share)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && name != "README.md" && name != ".gitkeep")
      shipped.push_back(fs::relative(entry.path(), share).string());
  }
  std::sort(shipped.begin(), shipped.end());
  std::vector<std::string> required = engine::requiredShareFiles();
  std::sort(required.begin(), required.end());
  EXPECT_EQ(required, shipped);
}

// A hive far beyond any settings file (sparse: it takes no disk) is
// refused at once, its size named, before anything is read or made; the
// hive is left as it was.
TEST(KelbrookInstallationFiles, AHiveOfAnySizeIsRefusedInTime) {
  const std::string hive = reg::registryFolder() + "/HKEY_LOCAL_MACHINE.reg";
  fs::create_directories(reg::registryFolder());
  for (const std::int64_t size : {reg::kMaxHiveBytes + 1, std::int64_t{3} << 30}) {
    SCOPED_TRACE(size);
    std::ofstream(hive) << "Vantorel Registry Hive 1\n";
    fs::resize_file(hive, static_cast<std::uintmax_t>(size));
    const ProgramRun run =
        runKelbrook({"--headless"}, "Start-up complete", {}, SIGTERM, std::chrono::seconds(60));
    EXPECT_EQ(run.status, 1) << run.output;
    // Asserted: a program that reads the hive whole would take gigabytes
    // over the next size.
    ASSERT_THAT(run.output, HasSubstr("Kelbrook cannot start: The registry hive \"" + hive +
                                      "\" cannot be read: it is " + std::to_string(size) +
                                      " bytes, more than the 64 MB a hive may hold"));
    EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(hive)), size);
    EXPECT_FALSE(fs::exists(engine::defaultInstallFolder()));
  }
  fs::remove(hive);
}

// The database a link that points nowhere yet: the file made through it,
// and its journal files, are the owner's only from their first byte, as
// a database made in place is (the "Connect As" credentials live there).
TEST(KelbrookInstallationFiles, ADatabaseMadeThroughALinkIsPrivate) {
  ASSERT_NO_FATAL_FAILURE(testing_support::makeTheInstallation());
  const fs::path file = fs::path(engine::defaultInstallFolder()) / "database" / "Vantorel.db";
  testing_support::TempDir elsewhere;
  const fs::path target = elsewhere.path() / "kept.db";
  fs::remove(file);
  fs::create_symlink(target, file);
  std::map<std::string, int> modes;
  const ProgramRun run = runKelbrook({"--headless"}, "Start-up complete", [&] {
    for (const char* suffix : {"", "-wal", "-shm"})
      modes[suffix] = permissionsOf(target.string() + suffix);
  });
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_THAT(run.output, HasSubstr("Created the database"));
  EXPECT_EQ(modes, (std::map<std::string, int>{{"", 0600}, {"-wal", 0600}, {"-shm", 0600}}));
}

// Another process keeps the registry's lock while the first start records
// its installation: the start says once which lock it waits for and who
// holds it, goes on once the lock is let go, and ends as asked.
TEST(KelbrookInstallationFiles, AWaitForTheRegistryLockNamesItsHolder) {
  ASSERT_NO_FATAL_FAILURE(testing_support::skipTheFirstRun());
  const std::string lockFile = reg::registryFolder() + "/HKEY_LOCAL_MACHINE.lock";
  rtl::UniqueFd lock(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  ASSERT_TRUE(lock.valid());
  ASSERT_EQ(::flock(lock.get(), LOCK_EX), 0);
  testing_support::TempDir folder;
  testing_support::PeerProcess kelbrook({testing_support::kelbrookProgram(), "--headless"},
                                        folder.str() + "/out");
  const std::string waiting = "Waiting for the registry lock " + lockFile + ", held by process " +
                              std::to_string(::getpid());
  EXPECT_TRUE(kelbrook.waitForOutput(waiting, std::chrono::seconds(30))) << kelbrook.output();
  lock.reset();
  EXPECT_TRUE(kelbrook.waitForOutput("Start-up complete", std::chrono::seconds(60)))
      << kelbrook.output();
  EXPECT_EQ(kelbrook.terminate(std::chrono::seconds(10)), 0) << kelbrook.output();
  const std::string output = kelbrook.output();
  std::size_t lines = 0;
  for (std::size_t at = output.find("Waiting for the registry lock"); at != std::string::npos;
       at = output.find("Waiting for the registry lock", at + 1))
    ++lines;
  EXPECT_EQ(lines, 1u) << output;
}

}  // namespace
