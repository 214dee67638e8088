// Kelbrook run as a server user runs it: its options, a registry it cannot
// read, the modes of the files it makes, and SIGTERM while browsers keep
// asking the web console for pages and passes.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/install_folder.h"
#include "platform/registry/registry.h"
#include "platform/registry/tregistry.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::ProgramRun;

std::vector<std::string> headlessEnvironment() {
  return testing_support::environmentWithout({"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="});
}

ProgramRun runKelbrook(const std::vector<std::string>& args, const std::string& mark = {},
                       const std::function<void()>& atMark = {}) {
  std::vector<std::string> words = {KELBROOK_PROGRAM};
  words.insert(words.end(), args.begin(), args.end());
  return testing_support::runProgram(words, headlessEnvironment(), std::chrono::seconds(90), mark,
                                     atMark);
}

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

  ProgramRun unknown = runKelbrook({"--frobnicate"});
  EXPECT_EQ(unknown.status, 2) << unknown.output;
  EXPECT_THAT(unknown.output, HasSubstr("unknown option \"--frobnicate\""));
  EXPECT_FALSE(fs::exists(engine::defaultInstallFolder()));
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
