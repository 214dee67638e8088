// Kelbrook on a database folder whose file system will not take a write:
// full, or mounted read-only (a mount of the test's own, in a mount
// namespace that only Kelbrook's run sees). The start ends with status 1
// and names the cause, where SQLite alone says "disk I/O error" or
// "unable to open database file (No such file or directory)"; the database
// is left as it was.

#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/install_folder.h"
#include "platform/registry/tregistry.h"
#include "tests/support/kelbrook_program.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing_support::ProgramRun;

std::vector<std::string> headlessEnvironment() {
  return testing_support::environmentWithout({"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="});
}

TEST(KelbrookDatabaseDisk, AFullOrReadOnlyDiskEndsTheStartWithStatusOneNamingWhy) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a file system needs root";
  {
    // No first run: Mibfill is not what this is about.
    reg::TRegistry registry;
    registry.SetRootKey(reg::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(
        registry.OpenKey("\\Software\\Ombrelec\\Vantorel\\Application\\Form1.psPropSaver1", true));
    ASSERT_TRUE(registry.WriteString("CheckBox1.Checked", "False"));
  }
  const ProgramRun made = testing_support::runProgram(
      {testing_support::kelbrookProgram(), "--headless"}, headlessEnvironment(),
      std::chrono::seconds(60), "Start-up complete");
  ASSERT_EQ(made.status, 0) << made.output;
  const fs::path folder = fs::path(engine::defaultInstallFolder()) / "database";
  testing_support::TempDir kept;
  fs::copy_file(folder / "Vantorel.db", kept.path() / "Vantorel.db");

  struct Case {
    const char* name;
    const char* mount;  // $1 the database folder, $2 the database's copy
    const char* said;
  };
  const Case cases[] = {
      {"full",
       "mount -t tmpfs -o size=400k,mode=0700 tmpfs \"$1\" && cp \"$2\" \"$1/\" && "
       "{ head -c 1M /dev/zero > \"$1/filler\" 2>/dev/null; true; }",
       "disk I/O error (No space left on device)"},
      {"read-only", "mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\"",
       "unable to open database file (Read-only file system)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Kelbrook runs inside the namespace; the database is compared with
    // its copy there, before the mount goes with the namespace.
    const std::string script = std::string(c.mount) +
                               " && \"$3\" --headless; status=$?; "
                               "cmp -s \"$2\" \"$1/Vantorel.db\" && echo 'database unchanged'; "
                               "exit $status";
    const ProgramRun run = testing_support::runProgram(
        {"/usr/bin/unshare", "--mount", "/bin/sh", "-c", script, "sh", folder.string(),
         (kept.path() / "Vantorel.db").string(), testing_support::kelbrookProgram()},
        headlessEnvironment(), std::chrono::seconds(60));
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_THAT(run.output, HasSubstr("Opening the database failed: Cannot open the database \"" +
                                      (folder / "Vantorel.db").string() + "\": " + c.said));
    EXPECT_THAT(run.output, HasSubstr("database unchanged"));
  }
}

}  // namespace
