// What a refill of the trap reference table costs: the refill itself on a
// table that already holds the built-in rows and a few of the user's, and
// a whole run of the Mibfill program as Kelbrook starts it (which waits one
// second on its timer before it refills).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/schema/database_schema.h"
#include "mibfill/trap_refill.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/registry/tregistry.h"

extern char** environ;

namespace {

// An installation folder with a database, named by a registry of its own.
struct Installation {
  Installation() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vantorel-bench-XXXXXX").string();
    folder = mkdtemp(pattern.data());
    setenv("VANTOREL_REGISTRY", (folder + "/registry").c_str(), 1);
    std::filesystem::create_directories(folder + "/install/database");
    reg::TRegistry registry;
    registry.SetRootKey(reg::HKEY_LOCAL_MACHINE);
    registry.OpenKey("\\Software\\Ombrelec\\Vantorel", true);
    registry.WriteString("InstallPath", folder + "/install/");
    database.SetDatabaseName(folder + "/install/database\\");
    database.Open();
    engine::schema::createMissingTables(database);
    snmp.SetDatabase(&database);
    snmp.SetTableName("SNMPData");
    snmp.Open();
    for (int i = 0; i < 10; ++i) {
      snmp.Append();
      snmp.Fields[1].SetAsString("Acme");
      snmp.Fields[2].SetAsString("1.3.6.1.4.1.99999*");
      snmp.Fields[3].SetAsString(std::to_string(i));
      snmp.Fields[4].SetAsString("Added by the user");
      snmp.Fields[5].SetAsString("True");
      snmp.Post();
    }
    mibfill::refillTrapTable(snmp);
  }
  ~Installation() {
    snmp.Close();
    database.Close();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  std::string folder;
  db::TDatabase database;
  db::TTable snmp;
};

void BM_RefillInProcess(benchmark::State& state) {
  Installation installation;
  for (auto _ : state) mibfill::refillTrapTable(installation.snmp);
}
BENCHMARK(BM_RefillInProcess)->Unit(benchmark::kMillisecond);

void BM_MibfillProgramRun(benchmark::State& state) {
  Installation installation;
  char program[] = MIBFILL_PROGRAM;
  char* argv[] = {program, nullptr};
  // The program's log lines would drown the figures.
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  for (auto _ : state) {
    pid_t pid = -1;
    if (posix_spawn(&pid, program, &quiet, nullptr, argv, environ) != 0) {
      state.SkipWithError("cannot start Mibfill");
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("Mibfill failed");
      break;
    }
  }
  posix_spawn_file_actions_destroy(&quiet);
}
BENCHMARK(BM_MibfillProgramRun)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
