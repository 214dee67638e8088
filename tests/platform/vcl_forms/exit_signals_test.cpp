// The exit signals' watch when the main thread never comes back to its
// loop (busy in a long loop): the watch's own thread ends the process, so
// SIGTERM is never left unanswered. Run in a child process, which the
// signal is meant to end.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/vcl/exit_signals.h"

namespace {

// The child's exit status, or -1 when it is still running after limit (it
// is then killed).
int waitForChild(pid_t child, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child)
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  return -1;
}

TEST(ExitSignals, AMainThreadThatNeverAnswersIsEndedByTheWatch) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    vcl::blockExitSignals();
    // The exit's handler would run on the main thread, which never takes
    // it: the watch ends the process with the status a signalled exit has.
    vcl::TExitSignals watch([](int) { std::_Exit(3); }, [](int) { std::_Exit(0); });
    [[maybe_unused]] const ssize_t n = write(ready[1], "r", 1);
    std::atomic<unsigned long> spin{0};
    for (;;) spin.fetch_add(1, std::memory_order_relaxed);
  }
  close(ready[1]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  close(ready[0]);
  ASSERT_EQ(kill(child, SIGTERM), 0);
  EXPECT_EQ(waitForChild(child, std::chrono::seconds(20)), 0);
}

}  // namespace
