// The console command over /bin/sh programs: line splitting as the output
// arrives, the end of a run, time limits, Stop from anywhere, and that no
// process of the command's group outlives a run that was cut short.
#include "winadmin/console_command.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/command_line.h"
#include "tests/support/resident_memory.h"
#include "winadmin/console_lines.h"

namespace {

using namespace winadmin;
using namespace std::chrono_literals;

struct Event {
  std::string line;
  TOutputType type;
  bool operator==(const Event&) const = default;
};

// Collects a command's events and waits for its end.
class Recorder {
 public:
  explicit Recorder(TConsoleCommand& command) : command_(command) {
    command.OnNewLine = [this](vcl::TObject* sender, const std::string& line, TOutputType type) {
      std::lock_guard lock(mutex_);
      EXPECT_EQ(sender, &command_);
      events_.push_back({line, type});
      if (onLine) onLine(line);
      changed_.notify_all();
    };
    command.OnTerminated = [this](vcl::TObject* sender) {
      std::lock_guard lock(mutex_);
      EXPECT_EQ(sender, &command_);
      ++terminated_;
      changed_.notify_all();
    };
  }
  bool waitTerminated(std::chrono::milliseconds limit = 10s) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return terminated_ > 0; });
  }
  // The first complete line, once it has come.
  std::string waitFirstLine() {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, 10s, [&] { return !events_.empty(); });
    return events_.empty() ? std::string() : events_.front().line;
  }
  std::vector<Event> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  int terminated() {
    std::lock_guard lock(mutex_);
    return terminated_;
  }
  std::function<void(const std::string&)> onLine;

 private:
  TConsoleCommand& command_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Event> events_;
  int terminated_ = 0;
};

std::string sh(const std::string& script) {
  return rtl::joinCommandLine({"/bin/sh", "-c", script});
}

// No process of the group is left (a killed one may need a moment to be
// reaped by whoever inherits it).
bool groupGone(pid_t group) {
  for (int i = 0; i < 300; ++i) {
    if (kill(-group, 0) != 0) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

constexpr auto E = TOutputType::otEntireLine;
constexpr auto B = TOutputType::otBeginningOfLine;

TEST(ConsoleCommandTest, OutputBecomesLinesAsItArrives) {
  struct Case {
    const char* name;
    std::string script;
    std::vector<Event> events;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"CR LF in one write", "printf 'a\\r\\nb\\n'", {{"a", E}, {"b", E}}, {"a", "b"}},
      {"CR and LF in two writes", "printf 'a\\r'; sleep 0.2; printf '\\nb\\n'",
       {{"a", E}, {"b", E}}, {"a", "b"}},
      {"lone CR and blank lines", "printf 'a\\rb\\n\\nc\\n'",
       {{"a", E}, {"b", E}, {"", E}, {"c", E}}, {"a", "b", "", "c"}},
      {"line over two writes", "printf abc; sleep 0.2; printf 'def\\n'",
       {{"abc", B}, {"abcdef", E}}, {"abcdef"}},
      {"last line without an end", "printf 'one\\nxyz'", {{"one", E}, {"xyz", B}, {"xyz", E}},
       {"one", "xyz"}},
      {"zero bytes dropped", "printf 'a\\000b\\n'", {{"ab", E}}, {"ab"}},
      {"standard error too", "echo out; sleep 0.1; echo err >&2", {{"out", E}, {"err", E}},
       {"out", "err"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TConsoleCommand command(nullptr);
    Recorder recorder(command);
    command.SetCommandLine(sh(c.script));
    command.Execute();
    ASSERT_TRUE(recorder.waitTerminated());
    EXPECT_EQ(recorder.events(), c.events);
    EXPECT_EQ(command.Lines(), c.lines);
    EXPECT_EQ(recorder.terminated(), 1);
  }
}

// A descriptor this process holds without close-on-exec (a connection the
// web console has just accepted, say) is not the program's to keep open.
TEST(ConsoleCommandTest, TheProgramGetsTheStandardDescriptorsOnly) {
  int leaked[2];
  ASSERT_EQ(pipe(leaked), 0);
  TConsoleCommand command(nullptr);
  Recorder recorder(command);
  const std::string ends = std::to_string(leaked[0]) + " " + std::to_string(leaked[1]);
  command.SetCommandLine(
      sh("for f in 1 " + ends + "; do [ -e /proc/$$/fd/$f ] && echo open $f; done; echo end"));
  command.Execute();
  ASSERT_TRUE(recorder.waitTerminated());
  EXPECT_EQ(command.Lines(), (std::vector<std::string>{"open 1", "end"}));
  close(leaked[0]);
  close(leaked[1]);
}

TEST(ConsoleCommandTest, OutputLinesMirrorShowsTheOpenLineLast) {
  TConsoleCommand command(nullptr);
  Recorder recorder(command);
  vcl::TStringList mirror;
  mirror.Add("earlier");
  command.SetOutputLines(&mirror);
  command.SetCommandLine(sh("printf 'x\\nab'; sleep 0.2; printf 'c\\nlast'"));
  command.Execute();
  ASSERT_TRUE(recorder.waitTerminated());
  EXPECT_EQ(mirror.ToVector(), (std::vector<std::string>{"earlier", "x", "abc", "last"}));
}

TEST(ConsoleCommandTest, NothingToRunOrNothingStartedStillEndsClearly) {
  TConsoleCommand command(nullptr);
  Recorder recorder(command);
  command.Execute();  // empty command line
  EXPECT_FALSE(command.Running());
  EXPECT_FALSE(recorder.waitTerminated(200ms));

  // A missing program ends the run with its end event and no line, so a
  // caller waiting for the end goes on.
  command.SetCommandLine("/nonexistent/program-of-no-one --flag");
  command.Execute();
  ASSERT_TRUE(recorder.waitTerminated());
  EXPECT_TRUE(recorder.events().empty());
  EXPECT_TRUE(command.Lines().empty());
}

TEST(ConsoleCommandTest, StopFromTheLineHandlerEndsTheRunAndItsGroup) {
  TConsoleCommand command(nullptr);
  Recorder recorder(command);
  recorder.onLine = [&](const std::string& line) {
    if (line == "match") command.Stop();
  };
  // The first line is the shell's id, which is its group's id too.
  command.SetCommandLine(sh("echo $$; sleep 30 & echo match; echo after; sleep 30"));
  const auto began = std::chrono::steady_clock::now();
  command.Execute();
  const pid_t group = std::stoi(recorder.waitFirstLine());
  ASSERT_TRUE(recorder.waitTerminated());
  EXPECT_LT(std::chrono::steady_clock::now() - began, 5s);
  EXPECT_TRUE(groupGone(group));
  for (const Event& e : recorder.events()) EXPECT_NE(e.line, "after");
  EXPECT_FALSE(command.Running());
}

TEST(ConsoleCommandTest, StopFromAnotherThreadReportsTheOpenLineAndEndsBeforeReturning) {
  TConsoleCommand command(nullptr);
  Recorder recorder(command);
  command.SetCommandLine(sh("echo $$; printf partial; sleep 30"));
  command.Execute();
  const pid_t group = std::stoi(recorder.waitFirstLine());
  for (int i = 0; i < 500 && recorder.events().size() < 2; ++i) std::this_thread::sleep_for(10ms);
  command.Stop();
  EXPECT_EQ(recorder.terminated(), 1);
  EXPECT_EQ(recorder.events().back(), (Event{"partial", E}));
  EXPECT_TRUE(groupGone(group));
}

TEST(ConsoleCommandTest, TimeLimitsEndTheRunAndLeaveNothingOfItsGroup) {
  struct Case {
    const char* name;
    std::int32_t afterBeginning;
    std::int32_t afterLastOutput;
    std::string script;
  };
  const std::vector<Case> cases = {
      {"since the start", 1, 0, "echo $$; while :; do echo tick; sleep 0.2; done"},
      {"since the last line", 0, 1, "echo $$; trap '' TERM; sleep 30 & sleep 30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TConsoleCommand command(nullptr);
    Recorder recorder(command);
    command.SetMaxTimeAfterBeginning(c.afterBeginning);
    command.SetMaxTimeAfterLastOutput(c.afterLastOutput);
    command.SetCommandLine(sh(c.script));
    const auto began = std::chrono::steady_clock::now();
    command.Execute();
    const pid_t group = std::stoi(recorder.waitFirstLine());
    ASSERT_TRUE(recorder.waitTerminated());
    const auto took = std::chrono::steady_clock::now() - began;
    EXPECT_GE(took, 900ms);
    EXPECT_LT(took, 5s);
    EXPECT_TRUE(groupGone(group));
  }
}

// Output without end, in many short lines or in one line that never ends:
// the run keeps only a bounded tail, each line is cut at the splitter's
// limit, the process stays within 100 MB of what it held before, and the
// run ends at its time limit.
TEST(ConsoleCommandTest, AFloodOfOutputIsKeptAsABoundedTail) {
  // An output of a given size is all read, so lines are dropped; how much
  // of an endless one is read before the limit depends on the reader's
  // speed. No wait is bounded here: the endless runs end only by their
  // limit.
  struct Case {
    const char* name;
    std::string script;
    std::int32_t limit;
  };
  const std::vector<Case> cases = {
      {"20 MB of short lines", "yes | head -c 20000000", 0},
      {"64 MB in one line", "head -c 67108864 /dev/zero | tr '\\0' x", 0},
      {"short lines without end", "yes", 1},
      {"one line without end", "tr '\\0' x < /dev/zero", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TConsoleCommand command(nullptr);
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::size_t longest = 0;
    command.OnNewLine = [&](vcl::TObject*, const std::string& line, TOutputType) {
      longest = std::max(longest, line.size());
    };
    command.OnTerminated = [&](vcl::TObject*) {
      std::lock_guard lock(mutex);
      done = true;
      ended.notify_all();
    };
    command.SetMaxTimeAfterBeginning(c.limit);
    command.SetCommandLine(sh(c.script));
    const long long idle = testing_support::residentBytes();
    testing_support::resetPeakResident();
    command.Execute();
    {
      std::unique_lock lock(mutex);
      ended.wait(lock, [&] { return done; });
    }
    EXPECT_LT(testing_support::peakResidentBytes() - idle, 100ll << 20);
    EXPECT_LE(command.Lines().size(), TConsoleCommand::kMaxKeptLines);
    EXPECT_LE(longest, ConsoleLineSplitter::kMaxLineBytes);
    if (c.limit == 0) {
      EXPECT_GT(command.DroppedLines(), 0);
    }
  }
}

TEST(ConsoleCommandTest, AProgramLeftRunningWithThePipeDoesNotHoldTheRun) {
  TConsoleCommand command(nullptr);
  Recorder recorder(command);
  command.SetCommandLine(sh("echo $$; sleep 30 & echo done"));
  const auto began = std::chrono::steady_clock::now();
  command.Execute();
  const pid_t group = std::stoi(recorder.waitFirstLine());
  ASSERT_TRUE(recorder.waitTerminated());
  EXPECT_LT(std::chrono::steady_clock::now() - began, 5s);
  EXPECT_EQ(command.Lines(), (std::vector<std::string>{std::to_string(group), "done"}));
  kill(-group, SIGKILL);
}

TEST(ConsoleCommandTest, ExecuteDuringARunStopsTheEarlierRunFirst) {
  TConsoleCommand command(nullptr);
  Recorder recorder(command);
  command.SetCommandLine(sh("echo $$; sleep 30"));
  command.Execute();
  const pid_t group = std::stoi(recorder.waitFirstLine());
  command.SetCommandLine(sh("echo second"));
  command.Execute();
  EXPECT_TRUE(groupGone(group));
  for (int i = 0; i < 500 && recorder.terminated() < 2; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(recorder.terminated(), 2);
  EXPECT_EQ(command.Lines(), (std::vector<std::string>{"second"}));
}

TEST(ConsoleCommandTest, NoShellUnlessTheCommandNamesOne) {
  TConsoleCommand command(nullptr);
  Recorder recorder(command);
  command.SetCommandLine("/bin/echo \"a b\" $HOME ';' c");
  command.Execute();
  ASSERT_TRUE(recorder.waitTerminated());
  // Quotes are the Windows rules' double quotes only; no shell expands.
  EXPECT_EQ(command.Lines(), (std::vector<std::string>{"a b $HOME ';' c"}));
}

}  // namespace
