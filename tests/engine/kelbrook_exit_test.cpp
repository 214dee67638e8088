// Kelbrook run as a server user runs it: its options, a registry, a
// database, a display or a share folder it cannot use, start-up files that
// are FIFOs, the modes of the files it makes, each signal that ends it, and
// SIGTERM while browsers keep asking the web console for pages and passes.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/install_folder.h"
#include "platform/registry/registry.h"
#include "platform/registry/tregistry.h"
#include "tests/engine/kelbrook_headless.h"
#include "tests/peers/peer_process.h"
#include "tests/support/fifo.h"
#include "tests/support/kelbrook_program.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::headlessEnvironment;
using testing_support::makeTheInstallation;
using testing_support::ProgramRun;
using testing_support::runKelbrook;

int modeOf(const fs::path& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

TEST(KelbrookOptions, HelpPrintsTheOptionsAndAnUnknownOneIsAnError) {
  ProgramRun help = runKelbrook({"--help"});
  EXPECT_EQ(help.status, 0) << help.output;
  EXPECT_THAT(help.output, HasSubstr("Usage: Kelbrook [--headless] [--help]"));
  EXPECT_THAT(help.output, HasSubstr("--headless"));
  // Nothing is made for a question.
  EXPECT_FALSE(fs::exists(engine::defaultInstallFolder()));

  // An empty argument (a script's unset variable) is no option either.
  for (const char* option : {"--frobnicate", ""}) {
    ProgramRun unknown = runKelbrook({option}, "Start-up complete");
    EXPECT_EQ(unknown.status, 2) << unknown.output;
    EXPECT_THAT(unknown.output, HasSubstr("unknown option \"" + std::string(option) + "\""));
    EXPECT_FALSE(fs::exists(engine::defaultInstallFolder()));
  }
}

// What a path holds now: a file's bytes, "<folder>" or "<nothing>".
std::string held(const fs::path& path) {
  if (fs::is_directory(path)) return "<folder>";
  if (!fs::exists(path)) return "<nothing>";
  return testing_support::readFile(path);
}

// A database that cannot be opened ends the program with status 1 (a
// script or a service manager must not read success), and stays as it was.
TEST(KelbrookStart, ADatabaseThatCannotBeOpenedEndsItWithStatusOneAndStaysAsItWas) {
  ASSERT_NO_FATAL_FAILURE(makeTheInstallation());
  const fs::path folder = fs::path(engine::defaultInstallFolder()) / "database";
  const fs::path file = folder / "Vantorel.db";
  const std::string sound = testing_support::readFile(file);
  ASSERT_GT(sound.size(), 4096u);
  struct Case {
    const char* name;
    std::function<void()> damage;
    const char* said;
  };
  const Case cases[] = {
      {"garbage", [&] { std::ofstream(file) << std::string(8192, '\x5a'); },
       "file is not a database"},
      {"text", [&] { std::ofstream(file) << "not a database\n"; }, "file is not a database"},
      {"cut in half", [&] { fs::resize_file(file, sound.size() / 2); },
       "database disk image is malformed"},
      {"a folder",
       [&] {
         fs::remove(file);
         fs::create_directory(file);
       },
       "a folder, not a regular file"},
      {"no database folder", [&] { fs::remove_all(folder); },
       "unable to open database file (No such file or directory)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(file, std::ios::binary) << sound;
    c.damage();
    const std::string before = held(file);
    const ProgramRun run = runKelbrook({"--headless"}, "Start-up complete");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_THAT(run.output, HasSubstr("Opening the database failed: Cannot open the database \"" +
                                      file.string() + "\": " + c.said));
    EXPECT_THAT(run.output,
                HasSubstr("Kelbrook ended with status 1: the database could not be opened"));
    EXPECT_EQ(held(file), before);
  }
}

// The files every start reads (the hive, the database, the host model)
// and the log it appends to, each a FIFO in turn: a FIFO waits for its
// other end, and opening one would hold the start for ever, deaf to
// SIGTERM. Each is refused at once, naming the file and why: the hive and
// the database stop the start with status 1, the log and the host model
// are done without.
TEST(KelbrookStart, StartUpFilesThatAreFifosNeverHoldItUp) {
  ASSERT_NO_FATAL_FAILURE(makeTheInstallation());
  const std::string install = engine::defaultInstallFolder();
  const std::string hive = reg::registryFolder() + "/HKEY_LOCAL_MACHINE.reg";
  const std::string database = install + "database/Vantorel.db";
  const std::string log = install + "log/kelbrook.log";
  const std::string model = std::getenv("VANTOREL_WINHOST");
  const std::string fifo = "a FIFO, not a regular file";
  struct Case {
    std::string file;
    int status;
    std::string said;
  };
  const Case cases[] = {
      {hive, 1,
       "Kelbrook cannot start: The registry hive \"" + hive + "\" cannot be read: " + fifo},
      {database, 1, "Cannot open the database \"" + database + "\": " + fifo},
      {log, 0,
       "Cannot open the log file " + log + ": " + fifo + "; logging to standard error only"},
      {model, 0, "host model " + model + " is not used: " + fifo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const bool existed = fs::exists(c.file);
    if (existed) fs::rename(c.file, c.file + ".kept");
    ProgramRun run;
    {
      // Let go only long after the program would have been given up on.
      testing_support::Fifo pipe(c.file, std::chrono::seconds(120));
      run = testing_support::runProgram({testing_support::kelbrookProgram(), "--headless"},
                                        headlessEnvironment(), std::chrono::seconds(30),
                                        "Start-up complete");
    }
    if (existed) fs::rename(c.file + ".kept", c.file);
    EXPECT_EQ(run.status, c.status) << run.output;
    EXPECT_THAT(run.output, HasSubstr(c.said)) << run.output;
  }
}

// A start-up step that waits (here for the hive's writers' lock, which
// another process keeps while the first start records its installation)
// still ends on SIGTERM, at once and with status 0.
TEST(KelbrookStart, AStartUpStepThatWaitsStillEndsOnSIGTERM) {
  fs::create_directories(reg::registryFolder());
  const std::string lockFile = reg::registryFolder() + "/HKEY_LOCAL_MACHINE.lock";
  const int lock = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  testing_support::TempDir folder;
  testing_support::PeerProcess kelbrook({testing_support::kelbrookProgram(), "--headless"},
                                        folder.str() + "/out");
  // Long enough to reach the lock.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  ASSERT_TRUE(kelbrook.running()) << kelbrook.output();
  // Held all along: the program ends without ever getting it.
  EXPECT_EQ(kelbrook.terminate(std::chrono::seconds(10)), 0) << kelbrook.output();
  EXPECT_THAT(kelbrook.output(),
              HasSubstr("Received SIGTERM while a start-up step was still waiting: ending now"));
  ::close(lock);
}

// A DISPLAY that names no X server, or a display platform Qt cannot load,
// is said plainly and ends the start with status 1 (Qt alone would abort
// with a core and advise reinstalling); nothing is made.
TEST(KelbrookStart, ADisplayOutOfReachIsRefusedWithStatusOne) {
  int number = 9000;
  while (fs::exists("/tmp/.X" + std::to_string(number) + "-lock") ||
         fs::exists("/tmp/.X11-unix/X" + std::to_string(number)))
    ++number;
  const std::string display = ":" + std::to_string(number);
  struct Case {
    std::vector<std::string> env;
    std::string said;
  };
  const Case cases[] = {
      {{"DISPLAY=" + display},
       "cannot connect to display " + display + "; unset DISPLAY or start with --headless"},
      {{"DISPLAY=" + display, "QT_QPA_PLATFORM=nosuch"},
       "the display platform \"nosuch\" named by QT_QPA_PLATFORM cannot be loaded; unset "
       "QT_QPA_PLATFORM or start with --headless"},
      // Wayland asked for with no Wayland display named: the setting that
      // asked is the one to change.
      {{"DISPLAY=" + display, "QT_QPA_PLATFORM=wayland"},
       "the display platform \"wayland\" named by QT_QPA_PLATFORM cannot be loaded or cannot "
       "connect to the Wayland display wayland-0; unset QT_QPA_PLATFORM or start with --headless"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    std::vector<std::string> env = headlessEnvironment();
    env.insert(env.end(), c.env.begin(), c.env.end());
    const ProgramRun run = testing_support::runProgram(
        {testing_support::kelbrookProgram()}, env, std::chrono::seconds(30), "Start-up complete");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_THAT(run.output, HasSubstr("Kelbrook cannot start: " + c.said));
    EXPECT_FALSE(fs::exists(engine::defaultInstallFolder()));
  }
}

// An executable copied without the share/ folder beside it: a first start
// would make an installation without web pages or host model, which no
// later start fills. It makes nothing and says why.
TEST(KelbrookStart, WithoutItsShareFolderAFirstStartMakesNothing) {
  testing_support::TempDir bin;
  const fs::path program = bin.path() / "Kelbrook";
  std::error_code linked;
  fs::create_hard_link(testing_support::kelbrookProgram(), program, linked);
  if (linked) fs::copy_file(testing_support::kelbrookProgram(), program);
  const ProgramRun run =
      testing_support::runProgram({program.string(), "--headless"}, headlessEnvironment(),
                                  std::chrono::seconds(60), "Start-up complete");
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_THAT(run.output, HasSubstr("the share folder \"" + (bin.path() / "share").string() +
                                    "\" is missing beside the executable"));
  EXPECT_FALSE(fs::exists(engine::defaultInstallFolder()));
  reg::TRegistry registry(reg::KEY_READ);
  registry.SetRootKey(reg::HKEY_LOCAL_MACHINE);
  EXPECT_FALSE(registry.OpenKeyReadOnly(engine::kVantorelKey) &&
               registry.ValueExists(engine::kInstallPathValue));
}

// A one-character slip in the hive: Kelbrook names the file and the line and
// stops, making nothing, neither in the working folder nor elsewhere.
TEST(KelbrookStart, ADamagedHiveStopsTheStartBeforeAnythingIsMade) {
  const std::string hive = reg::registryFolder() + "/HKEY_LOCAL_MACHINE.reg";
  fs::create_directories(reg::registryFolder());
  {
    std::ofstream out(hive);
    out << "Vantorel Registry Hive 1\n\n"
           "[HKEY_LOCAL_MACHINE\\Software\\Ombrelec\\Vantorel]\n"
           "\"InstallPath\"=sz\"/opt/vantorel/\"\n";
  }
  testing_support::TempDir cwd;
  const fs::path before = fs::current_path();
  fs::current_path(cwd.path());
  ProgramRun run = runKelbrook({"--headless"});
  fs::current_path(before);

  EXPECT_NE(run.status, 0) << run.output;
  EXPECT_THAT(run.output, HasSubstr(hive));
  EXPECT_THAT(run.output, HasSubstr("line 4"));
  EXPECT_TRUE(fs::is_empty(cwd.path())) << run.output;
  EXPECT_FALSE(fs::exists(engine::defaultInstallFolder()));

  // An InstallPath that is no absolute path is refused the same way.
  {
    reg::TRegistry registry;
    fs::remove(hive);
    registry.SetRootKey(reg::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(registry.OpenKey(engine::kVantorelKey, true));
    ASSERT_TRUE(registry.WriteString(engine::kInstallPathValue, "vantorel"));
  }
  fs::current_path(cwd.path());
  ProgramRun relative = runKelbrook({"--headless"});
  fs::current_path(before);
  EXPECT_EQ(relative.status, 1) << relative.output;
  EXPECT_THAT(relative.output, HasSubstr("not an absolute folder"));
  EXPECT_TRUE(fs::is_empty(cwd.path())) << relative.output;
}

// The damage is said in the installation's log as well, when the rest of
// the hive still names the installation.
TEST(KelbrookStart, ADamagedHiveIsReportedInTheInstallationsLogToo) {
  testing_support::TempDir install;
  const std::string hive = reg::registryFolder() + "/HKEY_LOCAL_MACHINE.reg";
  fs::create_directories(reg::registryFolder());
  {
    std::ofstream out(hive);
    out << "Vantorel Registry Hive 1\n\n"
           "[HKEY_LOCAL_MACHINE\\Software\\Ombrelec\\Vantorel]\n"
           "\"InstallPath\"=sz:\"" << install.str() << "/\"\n"
           "\"Broken\"=sz\"no colon\"\n";
  }
  ProgramRun run = runKelbrook({"--headless"});
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_THAT(run.output, HasSubstr("line 5"));
  const std::string log = testing_support::readFile(install.path() / "log/kelbrook.log");
  EXPECT_THAT(log, HasSubstr(hive));
  EXPECT_THAT(log, HasSubstr("damaged at line 5"));
  fs::remove(hive);
}

// A free loopback port, found by binding port 0.
int freePort() {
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

// The status code of one GET, or 0 when the server did not answer.
int statusOf(int port, const std::string& target) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  timeval limit{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int status = 0;
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    const std::string request = "GET " + target + " HTTP/1.0\r\nHost: localhost\r\n\r\n";
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
        static_cast<ssize_t>(request.size())) {
      char buf[64] = {};
      ssize_t n = recv(fd, buf, sizeof buf - 1, 0);
      if (n >= 12 && std::string(buf, 5) == "HTTP/") status = std::atoi(buf + 9);
    }
  }
  close(fd);
  return status;
}

void writeSettings(int port) {
  reg::TRegistry registry;
  registry.SetRootKey(reg::HKEY_LOCAL_MACHINE);
  const std::string app = "\\Software\\Ombrelec\\Vantorel\\Application\\";
  // No first run (Mibfill is not what this test is about).
  ASSERT_TRUE(registry.OpenKey(app + "Form1.psPropSaver1", true));
  ASSERT_TRUE(registry.WriteString("CheckBox1.Checked", "False"));
  registry.CloseKey();
  ASSERT_TRUE(registry.OpenKey(app + "Form9.psPropSaver1", true));
  ASSERT_TRUE(registry.WriteString("CheckBox2.Checked", "True"));
  ASSERT_TRUE(registry.WriteString("CheckBox19.Checked", "True"));
  ASSERT_TRUE(registry.WriteString("Edit4.Text", std::to_string(port)));
}

// Each signal that asks a program to end (SIGHUP: the terminal or the SSH
// session it was started from closed) ends it orderly: status 0, the tables
// closed, the settings written (a value removed from the hive meanwhile is
// back).
TEST(KelbrookExit, EachEndingSignalEndsItOrderly) {
  ASSERT_NO_FATAL_FAILURE(makeTheInstallation());
  const std::string console = "\\Software\\Ombrelec\\Vantorel\\Application\\Form1.psPropSaver1";
  for (const auto& [signal, name] : std::vector<std::pair<int, std::string>>{
           {SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}}) {
    SCOPED_TRACE(name);
    const ProgramRun run = runKelbrook(
        {"--headless"}, "Start-up complete",
        [&] {
          reg::TRegistry registry;
          registry.SetRootKey(reg::HKEY_LOCAL_MACHINE);
          ASSERT_TRUE(registry.OpenKey(console, false));
          ASSERT_TRUE(registry.DeleteValue("CheckBox1.Checked"));
        },
        signal);
    ASSERT_TRUE(run.reachedMark) << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("Received " + name + ": exiting"));
    EXPECT_THAT(run.output, HasSubstr("Exit: database closed"));
    EXPECT_THAT(run.output, HasSubstr("Kelbrook ended"));
    reg::TRegistry registry(reg::KEY_READ);
    registry.SetRootKey(reg::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(registry.OpenKeyReadOnly(console));
    EXPECT_EQ(registry.ReadString("CheckBox1.Checked"), "False");
  }
}

// SIGTERM while four browsers ask for passes and overviews: every answer is
// a page or a closed connection, never 500; no pass starts once exit has
// begun; the program ends with status 0. Its files are for its owner only.
TEST(KelbrookExit, SIGTERMUnderConcurrentRequestsEndsCleanly) {
  const int port = freePort();
  writeSettings(port);

  std::atomic<bool> stop{false};
  std::mutex codesMutex;
  std::map<int, int> codes;
  std::vector<std::thread> browsers;
  ProgramRun run = runKelbrook({"--headless"}, "Web console: Listening on port", [&] {
    for (int i = 0; i < 4; ++i)
      browsers.emplace_back([&, i] {
        while (!stop) {
          const int code = statusOf(port, i % 2 ? "/command?monitornow" : "/overview");
          std::lock_guard lock(codesMutex);
          ++codes[code];
        }
      });
    // Requests are under way when the signal comes, and a pass they asked
    // for has ended (pages come quicker than a pass ends).
    const fs::path log = fs::path(engine::defaultInstallFolder()) / "log" / "kelbrook.log";
    auto passEnded = [&log] {
      std::ifstream in(log);
      const std::string text{std::istreambuf_iterator<char>(in), {}};
      return text.find("Monitoring pass ended") != std::string::npos;
    };
    for (int waited = 0; waited < 3000; ++waited) {
      bool answered = false;
      {
        std::lock_guard lock(codesMutex);
        answered = codes[200] >= 20;
      }
      if (answered && passEnded()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  stop = true;
  for (auto& b : browsers) b.join();

  ASSERT_TRUE(run.reachedMark) << run.output;
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(codes[500], 0) << run.output;
  EXPECT_GT(codes[200], 0);
  const size_t exitAt = run.output.find("Exit requested");
  ASSERT_NE(exitAt, std::string::npos) << run.output;
  const std::string afterExit = run.output.substr(exitAt);
  EXPECT_THAT(afterExit, Not(HasSubstr("Monitoring pass started"))) << run.output;
  EXPECT_THAT(afterExit, Not(HasSubstr("closed dataset"))) << run.output;
  // The web console stopped before the tables closed.
  const size_t stopped = afterExit.find("Web console: Stopped.");
  const size_t closed = afterExit.find("Exit: database closed");
  EXPECT_LT(stopped, closed) << run.output;
  EXPECT_THAT(run.output, HasSubstr("Kelbrook ended"));
  // What a user without a display reads: where the web console is, the
  // balloons, each pass with its counts.
  EXPECT_THAT(run.output, HasSubstr("Web console: on, listening on all local addresses, port " +
                                    std::to_string(port) + " (HTTP)"));
  EXPECT_THAT(run.output, HasSubstr("Balloon \"Welcome to Vantorel from Ombrelec\": Please right"));
  EXPECT_THAT(run.output,
              HasSubstr("Monitoring pass ended: 0 item(s) walked, 0 checked, 0 alert(s)"));

  const fs::path install = engine::defaultInstallFolder();
  EXPECT_EQ(modeOf(install / "database"), 0700);
  for (const auto& entry : fs::directory_iterator(install / "database"))
    EXPECT_EQ(modeOf(entry.path()), 0600) << entry.path();
  EXPECT_EQ(modeOf(install / "log" / "kelbrook.log"), 0600);
}

}  // namespace
