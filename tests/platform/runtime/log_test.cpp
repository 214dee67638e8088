/*
 * Checks the process-wide log: where its file goes, how a line is laid out, how files rotate, what
 * happens when the file cannot be opened, and how swallowed exceptions and concurrent writers show
 * up. The fixture installs a sink that gathers finished lines in memory, so a test can compare
 * what the sink saw with what reached the disk. Lines from both places are parsed by one pattern,
 * which also checks level and process id. The log's settings are global, so the fixture puts them
 * back after each test.
 */
#include "platform/runtime/log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/exceptions.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::TempDir;

namespace {

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Group 1 is the process id, 2 the level, 3 the text. The dot matches neither CR nor LF, so a
// message with a raw line break fails the match.
const std::regex kLine(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[(\d+)\] (INFO|WARNING|ERROR) (.*))");

// The text of a log line, after its time, process and level; empty when
// malformed or written by another process.
std::string textOf(const std::string& line, const char* level) {
  std::smatch m;
  if (!std::regex_match(line, m, kLine) || m[2] != level) return {};
  if (m[1] != std::to_string(::getpid())) return {};
  return m[3];
}

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rtl::log::setQuiet(true);
    // The sink captures this fixture, so it has to be removed in TearDown before the fixture is
    // destroyed.
    rtl::log::setSink([this](rtl::log::Level, const std::string& line) { seen_.push_back(line); });
  }
  void TearDown() override {
    rtl::log::close();
    rtl::log::setSink(nullptr);
    // 5 << 20 is 5242880 bytes, or 5 MiB; this undoes the 300-byte limit that the rotation test
    // sets.
    rtl::log::setRotation(std::int64_t{5} << 20, 3);
    rtl::log::setQuiet(false);
  }

  std::vector<std::string> seen_;
};

TEST_F(LogTest, WritesLevelledLinesToTheProgramFileOnceOpen) {
  TempDir install;
  // Logged with no file open, as is the line after close: the sink gets all five lines, the file
  // only the three in between.
  rtl::log::info("before open");
  rtl::log::open("Kelbrook.exe", install.str());
  const fs::path file = install.path() / "log" / "kelbrook.log";
  EXPECT_EQ(rtl::log::filePath(), file.string());

  rtl::log::info("Start-up: tables opened");
  rtl::log::warning("Trap port 162 busy");
  // CR, LF and control bytes must come out as escapes, or this one message would be read back as
  // several lines.
  rtl::log::error("two\r\nlines\x01");
  rtl::log::close();
  rtl::log::info("after close");

  const auto lines = linesOf(readFile(file));
  ASSERT_EQ(lines.size(), 3u) << readFile(file);
  EXPECT_EQ(textOf(lines[0], "INFO"), "Start-up: tables opened");
  EXPECT_EQ(textOf(lines[1], "WARNING"), "Trap port 162 busy");
  EXPECT_EQ(textOf(lines[2], "ERROR"), R"(two\r\nlines\x01)");
  ASSERT_EQ(seen_.size(), 5u);
  EXPECT_EQ(textOf(seen_.front(), "INFO"), "before open");
  EXPECT_EQ(textOf(seen_.back(), "INFO"), "after close");
  EXPECT_EQ(rtl::log::filePath(), "");
}

TEST_F(LogTest, FileIsNamedAfterTheProgramInAnExistingLogFolderOfAnyCase) {
  TempDir install;
  // The existing "Log" must be used as it is spelled, with no second folder "log" made beside it.
  fs::create_directories(install.path() / "Log");
  rtl::log::open("C:\\Program Files\\Vantorel\\MIBFILL.EXE", install.str());
  rtl::log::info("refilling traps");
  EXPECT_EQ(rtl::log::filePath(), (install.path() / "Log" / "mibfill.log").string());
  // The log is still open here, so a line must be readable in the file as soon as info() returns.
  EXPECT_EQ(textOf(linesOf(readFile(install.path() / "Log" / "mibfill.log")).at(0), "INFO"),
            "refilling traps");
}

TEST_F(LogTest, RotatesBySizeKeepingTheNewestCopies) {
  TempDir install;
  rtl::log::setRotation(300, 3);
  rtl::log::open("kelbrook", install.str());
  const int count = 60;
  for (int i = 0; i < count; ++i) rtl::log::info("line " + std::to_string(i));

  const fs::path file = install.path() / "log" / "kelbrook.log";
  std::vector<std::string> kept;
  // Oldest copy first and the live file last, so that kept runs in the order of writing.
  for (const char* suffix : {".3", ".2", ".1", ""}) {
    fs::path part = file.string() + suffix;
    ASSERT_TRUE(fs::exists(part)) << part;
    EXPECT_LE(fs::file_size(part), 300u) << part;
    for (const std::string& line : linesOf(readFile(part))) kept.push_back(textOf(line, "INFO"));
  }
  EXPECT_FALSE(fs::exists(file.string() + ".4"));
  // The kept lines are the newest ones, in order, with none lost in between.
  ASSERT_GT(kept.size(), 10u);
  ASSERT_LT(kept.size(), static_cast<size_t>(count));
  const int first = count - static_cast<int>(kept.size());
  for (size_t i = 0; i < kept.size(); ++i) {
    EXPECT_EQ(kept[i], "line " + std::to_string(first + static_cast<int>(i)));
  }
}

TEST_F(LogTest, UnopenableFileFallsBackToStandardErrorAndSaysSoOnce) {
  TempDir install;
  install.write("log", "a file where the folder should be");
  EXPECT_NO_THROW(rtl::log::open("kelbrook", install.str()));
  rtl::log::info("still logged");
  rtl::log::info("and again");

  EXPECT_EQ(rtl::log::filePath(), "");
  // One warning from open() and the two messages: the failure is not reported again for each line.
  ASSERT_EQ(seen_.size(), 3u);
  EXPECT_NE(textOf(seen_[0], "WARNING").find("logging to standard error only"), std::string::npos)
      << seen_[0];
  EXPECT_EQ(textOf(seen_[1], "INFO"), "still logged");
}

TEST_F(LogTest, SwallowedExceptionsNameTheirPlaceTypeAndMessage) {
  try {
    throw rtl::EConvertError("'abc' is not a valid integer value");
  } catch (const std::exception& e) {
    // The reference is to the base class, yet the log must name the type actually thrown.
    rtl::log::swallowed("TEngine.Timer3Timer", e);
  }
  try {
    throw 42;
  } catch (...) {
    // No exception is passed here, so the call belongs inside the handler, while the exception is
    // still the current one.
    rtl::log::swallowed("MonitorThread");
  }
  try {
    throw std::runtime_error("disk gone");
  } catch (...) {
    rtl::log::swallowed("TfmHTTPServerMain.CommandGet");
  }
  ASSERT_EQ(seen_.size(), 3u);
  EXPECT_EQ(
      textOf(seen_[0], "ERROR"),
      "TEngine.Timer3Timer: swallowed rtl::EConvertError: 'abc' is not a valid integer value");
  EXPECT_EQ(textOf(seen_[1], "ERROR"), "MonitorThread: swallowed an exception of unknown type");
  EXPECT_EQ(textOf(seen_[2], "ERROR"),
            "TfmHTTPServerMain.CommandGet: swallowed std::runtime_error: disk gone");
}

TEST_F(LogTest, ConcurrentWritersNeverMixLines) {
  TempDir install;
  // seen_ has no lock of its own, so the sink is taken out before eight threads start logging.
  rtl::log::setSink(nullptr);
  rtl::log::open("kelbrook", install.str());
  const int threads = 8, perThread = 250;
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([t] {
      for (int i = 0; i < perThread; ++i) {
        rtl::log::warning("worker " + std::to_string(t) + " line " + std::to_string(i) +
                          std::string(60, 'x'));
      }
    });
  }
  for (auto& w : workers) w.join();

  const auto lines = linesOf(readFile(install.path() / "log" / "kelbrook.log"));
  ASSERT_EQ(lines.size(), static_cast<size_t>(threads * perThread));
  std::vector<int> next(threads, 0);
  const std::regex text(R"(worker (\d+) line (\d+)x{60})");
  for (const std::string& line : lines) {
    std::smatch m;
    std::string body = textOf(line, "WARNING");
    ASSERT_TRUE(std::regex_match(body, m, text)) << line;
    // Each worker's lines arrive in the order it wrote them.
    int t = std::stoi(m[1]);
    // Each worker's counter must go up by one per line; with the total of 2000 checked above, no
    // line can be lost or doubled.
    EXPECT_EQ(std::stoi(m[2]), next[t]++);
  }
}

}  // namespace
