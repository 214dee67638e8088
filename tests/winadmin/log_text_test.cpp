// The text log: where the file goes, what a block holds, failures, and
// blocks written at once from several threads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/runtime/paths.h"
#include "tests/support/temp_dir.h"
#include "winadmin/log_text.h"

namespace {

using namespace winadmin;

// Checks the text log by writing real files into a temporary folder and comparing their bytes.
// slurp reads in binary mode so that the CR LF pairs reach the assertions unchanged. The first
// test takes one log object through file naming, block layout and a path that cannot be created.
// The second lets six threads, each with its own log object, write to one file and then looks for
// blocks that were mixed or lost.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(LogText, NamesBlocksAndFailures) {
  testing_support::TempDir dir;
  TcwLogText log(nullptr);
  // A bare name lives beside the program; one with a folder part is kept.
  log.SetlogFileName("Vantorel-" + std::to_string(::getpid()) + ".Log");
  EXPECT_EQ(log.FullLogFileName(), rtl::executableFolder() + "/" + log.logFileName());
  for (std::string name : {"C:\\logs\\Vantorel.Log", "logs/x.log", "D:x.log"}) {
    log.SetlogFileName(name);
    EXPECT_EQ(log.FullLogFileName(), name);
  }

  std::string path = dir.path().string() + "/Vantorel.Log";
  log.SetlogFileName(path);
  log.LogData()->Add("first");
  log.LogData()->Add("second");
  log.writeLog();  // date stamp, no header
  log.SetDateStamp(false);
  log.SetHeader("== alert ==");
  log.writeLog();
  std::string text = slurp(path);
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find("\r\n", at);
    ASSERT_NE(end, std::string::npos) << "every line ends in CR LF";
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  // Two blocks of three lines: stamp, first, second, then header, first, second. The second write
  // appends, and the lines survive the first one.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_FALSE(lines[0].empty());
  EXPECT_EQ(lines[1], "first");
  EXPECT_EQ(lines[3], "== alert ==");
  EXPECT_EQ(lines[5], "second");
  EXPECT_FALSE(log.LoggingActive());

  // The folder "missing" does not exist, so the file cannot be created.
  log.SetlogFileName(dir.path().string() + "/missing/Vantorel.Log");
  try {
    log.writeLog();
    FAIL() << "no error";
  } catch (const EInOutError& e) {
    // rfind from position 0 can match only at the start, so this checks a prefix.
    EXPECT_EQ(std::string(e.what()).rfind("Unable to create error log file:\r\n", 0), 0u);
  }
  EXPECT_FALSE(log.LoggingActive());
}

TEST(LogText, BlocksFromManyThreadsStayWhole) {
  testing_support::TempDir dir;
  std::string path = dir.path().string() + "/shared.log";
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([&, t] {
      TcwLogText log(nullptr);
      log.SetlogFileName(path);
      log.SetDateStamp(false);
      for (int l = 0; l < 5; ++l) log.LogData()->Add("t" + std::to_string(t) + " line " + std::to_string(l));
      for (int i = 0; i < 100; ++i) log.writeLog();
    });
  for (auto& th : threads) th.join();
  std::istringstream in(slurp(path));
  std::string line, block;
  int lines = 0;
  while (std::getline(in, line)) {
    ASSERT_EQ(line.back(), '\r');
    std::string head = line.substr(0, line.find(' '));
    if (lines % 5 == 0) block = head;
    EXPECT_EQ(head, block) << "line " << lines;
    EXPECT_EQ(line.substr(line.find(" line ") + 6, 1), std::to_string(lines % 5));
    ++lines;
  }
  EXPECT_EQ(lines, 6 * 100 * 5);
}

}  // namespace
