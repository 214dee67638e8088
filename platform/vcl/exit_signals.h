#pragma once
// SIGTERM, SIGINT and SIGHUP (the terminal or session the program was
// started from has closed) end the program the way "Exit Vantorel" does. The
// signals are blocked in every thread and read by a thread of their own,
// which posts the exit to the main thread's queue: nothing runs inside a
// signal handler and the exit runs on the main thread like any other
// command. The same thread watches that the main thread takes the exit: a
// main thread busy in a long loop, or an exit that never ends, would
// otherwise keep the program alive under a signal meant to end it.

#include <atomic>
#include <functional>
#include <thread>

#include "platform/runtime/unique_fd.h"

namespace vcl {

// Blocks SIGTERM, SIGINT and SIGHUP in the calling thread and so in every thread it
// starts afterwards. Call first thing in main, before any thread exists.
// Programs started from here get an empty signal mask (TsfAppExec).
void blockExitSignals();

// Watches the blocked exit signals and posts onSignal(signal number) to
// the main thread's queue for each. Once a signal came, the orderly exit
// must begin (ExitBegun) within kAnswerLimitMs and the watch must end (the
// object go) within kFinishLimitMs; else onUnanswered(signal) runs on the
// watching thread, where it ends the process as well as it still can.
// Made on the main thread; the watch ends with the object.
class TExitSignals {
 public:
  static constexpr int kAnswerLimitMs = 1000;
  static constexpr int kFinishLimitMs = 30000;

  explicit TExitSignals(std::function<void(int signal)> onSignal,
                        std::function<void(int signal)> onUnanswered = {});
  ~TExitSignals();
  TExitSignals(const TExitSignals&) = delete;
  TExitSignals& operator=(const TExitSignals&) = delete;

  // Says, from the main thread, that the orderly exit is under way. Any
  // thread.
  static void ExitBegun();

 private:
  void watch();

  rtl::UniqueFd signals_;
  rtl::UniqueFd wake_;  // an eventfd: the object is going
  std::function<void(int)> onSignal_;
  std::function<void(int)> onUnanswered_;
  std::thread thread_;
};

}  // namespace vcl
