// Entry point of every test program. Before any test runs, the process is
// given a sandbox of its own so tests can run in parallel and never touch the
// developer's real settings or files: HOME, the registry folder, the host
// model file, the runtime, temporary and working folders all point into a
// fresh temporary folder, removed at exit; the trap listener gets a free
// port; there is no session bus.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "tests/peers/peer_process.h"
#include "tests/support/temp_dir.h"

namespace {

// The mark of the ctest run this process belongs to, as the run's last
// check computes it (tests/support/ctest-run.sh): "none" outside ctest.
std::string ctestRun() {
  const std::string script =
      (testing_support::sourceRoot() / "tests/support/ctest-run.sh").string();
  std::string mark;
  if (FILE* out = popen(("/bin/sh '" + script + "'").c_str(), "r")) {
    char buffer[64];
    while (fgets(buffer, sizeof buffer, out)) mark += buffer;
    pclose(out);
  }
  while (!mark.empty() && mark.back() == '\n') mark.pop_back();
  return mark.empty() ? "none" : mark;
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const fs::path& root = testing_support::sandboxRoot();
  fs::create_directories(root / "home");
  // Every program the tests start carries the marks of the build tree and
  // of the ctest run, and the sandbox names them too: the run's last check
  // finds by them whatever its tests left behind (tests/support/leftovers.sh).
  const std::string run = ctestRun();
  setenv("VANTOREL_TEST_TREE", VANTOREL_BINARY_DIR, 1);
  setenv("VANTOREL_TEST_RUN", run.c_str(), 1);
  std::ofstream(root / "tree") << VANTOREL_BINARY_DIR;
  std::ofstream(root / "ctest-run") << run;
  setenv("HOME", (root / "home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root / "home/.config").c_str(), 1);
  setenv("XDG_DATA_HOME", (root / "home/.local/share").c_str(), 1);
  setenv("VANTOREL_REGISTRY", (root / "registry").c_str(), 1);
  setenv("VANTOREL_WINHOST", (root / "winhost.json").c_str(), 1);
  if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // What Qt and the peer programs put in a runtime or temporary folder is
  // the sandbox's too, and goes with it.
  fs::create_directories(root / "run");
  fs::permissions(root / "run", fs::perms::owner_all, fs::perm_options::replace);
  setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
  fs::create_directories(root / "tmp");
  setenv("TMPDIR", (root / "tmp").c_str(), 1);
  // The working folder is the sandbox's as well, whatever folder the
  // program was started from (ctest's build folder, or by hand the source
  // tree): a relative path, and a file chooser a program opens on its
  // working folder under random input (where a key deletes or renames what
  // is selected), then reach only the sandbox. Google Test noted the
  // original folder before main: its output files and death tests still
  // use that one.
  fs::create_directories(root / "work");
  fs::current_path(root / "work");
  // No session bus: without one, a program on a display has D-Bus start a
  // bus daemon for that display (and Qt then an accessibility bus), which
  // outlive the test. Tests needing a bus start one of their own.
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  // A test that runs the real start-up receives traps on a port of its
  // own, never on the machine's port 162.
  if (!getenv("VANTOREL_SNMP_TRAP_PORT"))
    setenv("VANTOREL_SNMP_TRAP_PORT", std::to_string(testing_support::freeUdpPort()).c_str(), 1);

  testing::InitGoogleTest(&argc, argv);
  int rc = RUN_ALL_TESTS();

  std::error_code ec;
  fs::remove_all(root, ec);
  return rc;
}
