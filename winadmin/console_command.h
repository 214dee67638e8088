#pragma once
// TConsoleCommand: runs a console command line as a child process, hands
// each line of its output (standard output and error together) to its
// owner as it arrives, and reports the end of the run. It can give up a
// number of seconds after the start or after the last complete line.
//
// The command line is split by the Windows rules and started without a
// shell unless it names one (winapi::StartProcess); its standard input is a
// pipe nobody writes to. Each run has a worker thread of its own, which
// waits on the output pipe and on the child's end together and measures
// the time limits on the monotonic clock, so the limits hold whatever the
// creating thread does. The run ends once the child has ended and the pipe
// holds nothing more at that moment: a program it left running in the
// background with the pipe open does not hold the run.
//
// OnNewLine and OnTerminated run on the worker thread. A handler may call
// Stop: the run then ends as soon as the handler returns, and its thread is
// joined by the next Execute, Stop or the destructor.
//
// At a time limit, and on Stop, the child's process group gets SIGTERM,
// then SIGKILL, and the child is reaped: nothing of the command is left
// running. A command that cannot be started ends its run with OnTerminated
// and no line, so a caller waiting for the end goes on.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/vcl/core/class_builder.h"
#include "platform/vcl/core/component.h"
#include "platform/vcl/core/string_list.h"
#include "winadmin/console_lines.h"

namespace winadmin {

enum class TOutputType { otEntireLine, otBeginningOfLine };
VCL_ENUM(TOutputType, "otEntireLine", "otBeginningOfLine")

using TNewLineEvent =
    std::function<void(vcl::TObject* sender, const std::string& line, TOutputType type)>;

class TConsoleCommand : public vcl::TComponent {
  VCL_CLASS(TConsoleCommand)
 public:
  explicit TConsoleCommand(vcl::TComponent* owner);
  ~TConsoleCommand() override;

  const std::string& CommandLine() const { return commandLine_; }
  void SetCommandLine(const std::string& text) { commandLine_ = text; }
  bool InputToOutput() const { return inputToOutput_; }
  void SetInputToOutput(bool value) { inputToOutput_ = value; }
  std::int32_t MaxTimeAfterBeginning() const { return maxTimeAfterBeginning_; }
  void SetMaxTimeAfterBeginning(std::int32_t seconds) { maxTimeAfterBeginning_ = seconds; }
  std::int32_t MaxTimeAfterLastOutput() const { return maxTimeAfterLastOutput_; }
  void SetMaxTimeAfterLastOutput(std::int32_t seconds) { maxTimeAfterLastOutput_ = seconds; }
  // A priority class (NORMAL_PRIORITY_CLASS 32...), applied as a nice value.
  std::int32_t Priority() const { return priority_; }
  void SetPriority(std::int32_t value) { priority_ = value; }
  // The complete lines of the last run, and its final open line: the last
  // kMaxKeptLines of them (kMaxKeptBytes in all); a copy, since the worker
  // adds to it while the run goes on.
  std::vector<std::string> Lines() const;
  // How many lines of the last run Lines() no longer holds.
  std::int64_t DroppedLines() const;
  static constexpr std::size_t kMaxKeptLines = 10000;
  static constexpr std::size_t kMaxKeptBytes = 4 << 20;
  // An optional mirror of the output, an open line shown as its last line,
  // also holding no more than about kMaxKeptLines lines; written on the
  // worker thread, not owned.
  vcl::TStrings* OutputLines() const { return outputLines_; }
  void SetOutputLines(vcl::TStrings* lines) { outputLines_ = lines; }

  // Starts the command line (nothing when it is empty) and returns at once;
  // a run still going on is stopped first.
  void Execute();
  // Ends the run: the child's group is ended, an open line is reported, and
  // OnTerminated runs before Stop returns - except when called from a
  // handler, where the run ends right after the handler.
  void Stop();
  // A run is going on.
  bool Running() const { return running_.load(); }
  // How long a stopped child gets to end after SIGTERM.
  static constexpr int kTerminateGraceMs = 500;

  TNewLineEvent OnNewLine;
  vcl::TNotifyEvent OnTerminated;

 private:
  struct Run;
  void work(Run& run);
  void addLine(const std::string& line, TOutputType type);
  void joinRun();

  std::string commandLine_;
  bool inputToOutput_ = false;
  std::int32_t maxTimeAfterBeginning_ = 0;
  std::int32_t maxTimeAfterLastOutput_ = 0;
  std::int32_t priority_ = 32;
  vcl::TStrings* outputLines_ = nullptr;

  mutable std::mutex linesMutex_;
  OutputTail lines_{kMaxKeptLines, kMaxKeptBytes};
  bool partialShown_ = false;

  std::unique_ptr<Run> run_;
  std::thread thread_;
  std::atomic<bool> running_{false};
};

}  // namespace winadmin
