/*
 * Turns termination signals into calls on the main thread and times the exit that follows. The
 * constructor opens a signalfd and an eventfd, then starts a thread that sleeps in poll() on both.
 * blockExitSignals() has to come first, since an unblocked signal takes its default action instead
 * of waiting in the signalfd.
 */
#include "platform/vcl/exit_signals.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/runtime/exceptions.h"
#include "platform/vcl/main_thread.h"

namespace vcl {
namespace {

std::atomic<bool> exitBegun{false};

sigset_t exitSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
  return set;
}

std::int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

void blockExitSignals() {
  sigset_t set = exitSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void TExitSignals::ExitBegun() {
  exitBegun.store(true);
}

TExitSignals::TExitSignals(std::function<void(int signal)> onSignal,
                           std::function<void(int signal)> onUnanswered)
    : onSignal_(std::move(onSignal)), onUnanswered_(std::move(onUnanswered)) {
  sigset_t set = exitSignals();
  signals_.reset(signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC));
  wake_.reset(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  if (!signals_ || !wake_)
    throw rtl::Exception(std::string("Cannot watch the termination signals: ") +
                         std::strerror(errno));
  thread_ = std::thread([this] { watch(); });
}

TExitSignals::~TExitSignals() {
  const std::uint64_t one = 1;
  // The write makes poll() return even when it waits without a timeout; without it join() could
  // block forever.
  [[maybe_unused]] const ssize_t n = write(wake_.get(), &one, sizeof one);
  thread_.join();
}

void TExitSignals::watch() {
  int received = 0;            // the first signal, once one came
  std::int64_t receivedAt = 0;
  for (;;) {
    int timeout = -1;
    // Both limits count from the first signal. If it comes at 0 ms and ExitBegun() at 400 ms,
    // poll() still wakes at 1000 ms, finds the longer limit and sleeps for the remaining 29000 ms.
    if (received) {
      // Until the exit begins, then until it ends.
      const std::int64_t limit = exitBegun.load() ? kFinishLimitMs : kAnswerLimitMs;
      const std::int64_t left = receivedAt + limit - nowMs();
      if (left <= 0) {
        if (onUnanswered_) onUnanswered_(received);
        received = 0;  // told once; the handler normally ends the process
        continue;
      }
      timeout = static_cast<int>(left);
    }
    pollfd fds[2] = {{signals_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
    if (poll(fds, 2, timeout) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    if (!fds[0].revents) continue;
    signalfd_siginfo info;
    while (read(signals_.get(), &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
      const int signal = static_cast<int>(info.ssi_signo);
      if (!received) {
        received = signal;
        receivedAt = nowMs();
      }
      // The posted call holds its own copy of the handler, as it may run after this object is
      // gone.
      auto handler = onSignal_;
      PostToMainLoop([handler, signal] { handler(signal); });
    }
  }
}

}  // namespace vcl
