#pragma once
// SIGTERM and SIGINT end the program the way "Exit Vantorel" does. The
// signals are blocked in every thread and read from a descriptor that the
// main thread's loop watches, so nothing runs inside a signal handler and
// the exit runs on the main thread like any other command.

#include <functional>
#include <memory>

#include "platform/runtime/unique_fd.h"

class QSocketNotifier;

namespace vcl {

// Blocks SIGTERM and SIGINT in the calling thread and so in every thread it
// starts afterwards. Call first thing in main, before any thread exists.
// Programs started from here get an empty signal mask (TsfAppExec).
void blockExitSignals();

// Reads the blocked exit signals on the main thread's loop and posts
// onSignal(signal number) to the main thread's queue for each. Main thread;
// the watch ends with the object.
class TExitSignals {
 public:
  explicit TExitSignals(std::function<void(int signal)> onSignal);
  ~TExitSignals();
  TExitSignals(const TExitSignals&) = delete;
  TExitSignals& operator=(const TExitSignals&) = delete;

 private:
  void drain();

  rtl::UniqueFd fd_;
  std::function<void(int)> onSignal_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace vcl
