#include "winadmin/console_command.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>

#include "platform/runtime/command_line.h"
#include "platform/runtime/log.h"
#include "platform/runtime/unique_fd.h"
#include "platform/winapi/process.h"
#include "winadmin/console_lines.h"

namespace winadmin {

using Clock = std::chrono::steady_clock;

struct TConsoleCommand::Run {
  std::string commandLine;
  std::int32_t maxTimeAfterBeginning = 0;
  std::int32_t maxTimeAfterLastOutput = 0;
  int niceValue = 0;
  TNewLineEvent onNewLine;
  vcl::TNotifyEvent onTerminated;
  std::atomic<bool> stopRequested{false};
  rtl::UniqueFd wake{eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
  std::atomic<std::thread::id> worker{};
};

namespace {

// A child writing without pause still lets the loop look at its end and
// the time limits.
constexpr std::size_t kReadPerWake = 1 << 20;

// The earlier of two optional deadlines.
std::optional<Clock::time_point> earliest(std::optional<Clock::time_point> a,
                                          std::optional<Clock::time_point> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

bool childEnded(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

}  // namespace

const vcl::TClassInfo& TConsoleCommand::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TConsoleCommand>("TConsoleCommand", &vcl::TComponent::StaticClass())
          .Property("CommandLine", &TConsoleCommand::CommandLine, &TConsoleCommand::SetCommandLine)
          .Property("InputToOutput", &TConsoleCommand::InputToOutput,
                    &TConsoleCommand::SetInputToOutput)
          .Property("MaxTimeAfterBeginning", &TConsoleCommand::MaxTimeAfterBeginning,
                    &TConsoleCommand::SetMaxTimeAfterBeginning)
          .Property("MaxTimeAfterLastOutput", &TConsoleCommand::MaxTimeAfterLastOutput,
                    &TConsoleCommand::SetMaxTimeAfterLastOutput)
          .Property("Priority", &TConsoleCommand::Priority, &TConsoleCommand::SetPriority)
          .Build();
  return info;
}

TConsoleCommand::TConsoleCommand(vcl::TComponent* owner) : vcl::TComponent(owner) {}

TConsoleCommand::~TConsoleCommand() {
  Stop();
  joinRun();
}

std::vector<std::string> TConsoleCommand::Lines() const {
  std::lock_guard lock(linesMutex_);
  return {lines_.Lines().begin(), lines_.Lines().end()};
}

std::int64_t TConsoleCommand::DroppedLines() const {
  std::lock_guard lock(linesMutex_);
  return lines_.Dropped();
}

void TConsoleCommand::Execute() {
  if (commandLine_.empty()) return;
  if (run_ && std::this_thread::get_id() == run_->worker) {
    // A handler cannot wait for its own run to end.
    rtl::log::warning("A console command was started again from its own handler; ignored");
    return;
  }
  Stop();
  joinRun();
  {
    std::lock_guard lock(linesMutex_);
    lines_.Clear();
    partialShown_ = false;
  }
  run_ = std::make_unique<Run>();
  run_->commandLine = commandLine_;
  run_->maxTimeAfterBeginning = maxTimeAfterBeginning_;
  run_->maxTimeAfterLastOutput = maxTimeAfterLastOutput_;
  run_->niceValue = winapi::NiceValueOf(priority_);
  run_->onNewLine = OnNewLine;
  run_->onTerminated = OnTerminated;
  running_ = true;
  Run& run = *run_;
  thread_ = std::thread([this, &run] { work(run); });
  run_->worker = thread_.get_id();
}

void TConsoleCommand::Stop() {
  if (!run_) return;
  run_->stopRequested = true;
  if (run_->wake) {
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(run_->wake.get(), &one, sizeof one);
  }
  // From a handler the run ends once the handler has returned; the thread
  // is joined later.
  if (std::this_thread::get_id() == run_->worker || thread_.get_id() == std::thread::id()) return;
  joinRun();
}

void TConsoleCommand::joinRun() {
  if (thread_.joinable() && std::this_thread::get_id() != thread_.get_id()) thread_.join();
  if (!thread_.joinable()) run_.reset();
}

void TConsoleCommand::addLine(const std::string& line, TOutputType type) {
  std::lock_guard lock(linesMutex_);
  if (type == TOutputType::otEntireLine) lines_.Add(line, true);
  if (outputLines_) {
    if (partialShown_ && outputLines_->Count() > 0)
      outputLines_->Put(outputLines_->Count() - 1, line);
    else
      outputLines_->Add(line);
    // The oldest lines go a tenth at a time: one rebuild per many lines.
    const int count = outputLines_->Count();
    const int most = static_cast<int>(kMaxKeptLines);
    if (count > most + most / 10) {
      std::vector<std::string> kept = outputLines_->ToVector();
      kept.erase(kept.begin(), kept.end() - most);
      outputLines_->BeginUpdate();
      outputLines_->Clear();
      for (std::string& one : kept) outputLines_->Add(one);
      outputLines_->EndUpdate();
    }
  }
  partialShown_ = type == TOutputType::otBeginningOfLine;
}

void TConsoleCommand::work(Run& run) {
  // Wait until Execute has recorded this thread, so that Stop from a
  // handler knows it is on the worker.
  while (run.worker != std::this_thread::get_id()) std::this_thread::yield();

  auto terminated = [&] {
    running_ = false;
    try {
      if (run.onTerminated) run.onTerminated(this);
    } catch (const std::exception& e) {
      rtl::log::swallowed("console command: end handler", e);
    }
  };

  int outPipe[2];
  int inPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0) {
    rtl::log::error("Console command " + run.commandLine + ": no pipe for its output");
    terminated();
    return;
  }
  rtl::UniqueFd outRead(outPipe[0]);
  rtl::UniqueFd outWrite(outPipe[1]);
  if (pipe2(inPipe, O_CLOEXEC) != 0) {
    rtl::log::error("Console command " + run.commandLine + ": no pipe for its input");
    terminated();
    return;
  }
  rtl::UniqueFd inRead(inPipe[0]);
  // Kept open and never written: the child reads nothing, but no end of
  // input either, as it would from an idle console.
  rtl::UniqueFd inWrite(inPipe[1]);

  winapi::ProcessStart start;
  start.args = rtl::splitCommandLine(run.commandLine);
  start.input = inRead.get();
  start.output = outWrite.get();
  start.niceValue = run.niceValue;
  pid_t pid = -1;
  if (const std::int32_t error = winapi::StartProcess(start, pid)) {
    rtl::log::warning(run.commandLine + " doesn't exist. (error " + std::to_string(error) + ")");
    terminated();
    return;
  }
  // Only the child holds the writing end now, so its end (and that of
  // whatever it left running) shows as the end of the pipe.
  outWrite.reset();
  inRead.reset();
  fcntl(outRead.get(), F_SETFL, fcntl(outRead.get(), F_GETFL) | O_NONBLOCK);
  rtl::UniqueFd exited(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));

  ConsoleLineSplitter splitter;
  bool handlerFailed = false;
  auto sink = [&](const std::string& line, bool complete) {
    addLine(line, complete ? TOutputType::otEntireLine : TOutputType::otBeginningOfLine);
    try {
      if (run.onNewLine)
        run.onNewLine(this, line,
                      complete ? TOutputType::otEntireLine : TOutputType::otBeginningOfLine);
    } catch (const std::exception& e) {
      rtl::log::swallowed("console command: line handler", e);
      handlerFailed = true;
    }
  };
  auto stopNow = [&] { return run.stopRequested.load() || handlerFailed; };

  const Clock::time_point began = Clock::now();
  Clock::time_point lastLine = began;
  std::vector<char> buffer(64 * 1024);
  // Reads what the pipe offers; with limit, no more than limit bytes.
  // False once the pipe has ended.
  auto readPipe = [&](std::size_t limit) {
    std::size_t taken = 0;
    while (outRead && taken < limit && !stopNow()) {
      const std::size_t want = std::min(buffer.size(), limit - taken);
      const ssize_t n = read(outRead.get(), buffer.data(), want);
      if (n > 0) {
        taken += static_cast<std::size_t>(n);
        bool lineEnded = false;
        splitter.Feed(
            std::string_view(buffer.data(), static_cast<std::size_t>(n)),
            [&](const std::string& line, bool complete) {
              if (complete) lineEnded = true;
              sink(line, complete);
            },
            stopNow);
        if (lineEnded) lastLine = Clock::now();
        continue;
      }
      if (n == 0) {
        outRead.reset();
        return false;
      }
      if (errno == EINTR) continue;
      if (errno != EAGAIN) outRead.reset();
      break;
    }
    return static_cast<bool>(outRead);
  };

  bool ended = false;
  while (!ended && !stopNow()) {
    std::optional<Clock::time_point> deadline;
    if (run.maxTimeAfterBeginning >= 1)
      deadline = earliest(deadline, began + std::chrono::seconds(run.maxTimeAfterBeginning));
    if (run.maxTimeAfterLastOutput >= 1)
      deadline = earliest(deadline, lastLine + std::chrono::seconds(run.maxTimeAfterLastOutput));
    int timeoutMs = -1;
    if (deadline) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
      if (left <= 0) break;
      timeoutMs = static_cast<int>(std::min<long long>(left + 1, 60'000));
    }
    // Without a process descriptor the child's end is looked for in steps.
    if (!exited && (timeoutMs < 0 || timeoutMs > 20)) timeoutMs = 20;
    pollfd fds[3];
    int count = 0;
    fds[count++] = {run.wake.get(), POLLIN, 0};
    const int exitedIndex = exited ? count : -1;
    if (exited) fds[count++] = {exited.get(), POLLIN, 0};
    const int pipeIndex = outRead ? count : -1;
    if (outRead) fds[count++] = {outRead.get(), POLLIN, 0};
    const int n = poll(fds, static_cast<nfds_t>(count), timeoutMs);
    if (n < 0 && errno != EINTR) break;
    if (pipeIndex >= 0 && n > 0 && fds[pipeIndex].revents != 0) readPipe(kReadPerWake);
    const bool childGone =
        exited ? (n > 0 && exitedIndex >= 0 && fds[exitedIndex].revents != 0) : childEnded(pid);
    if (childGone) {
      // What was written before the end is still read, but no more than
      // the pipe holds now: a program left running with the pipe open
      // does not hold the run.
      int waiting = 0;
      if (outRead && ioctl(outRead.get(), FIONREAD, &waiting) == 0 && waiting > 0)
        readPipe(static_cast<std::size_t>(waiting));
      ended = true;
    }
  }

  if (ended)
    winapi::ReapProcess(pid);
  else
    winapi::EndProcessGroup(pid, kTerminateGraceMs);
  splitter.Finish(sink);
  outRead.reset();
  inWrite.reset();
  terminated();
}

}  // namespace winadmin
