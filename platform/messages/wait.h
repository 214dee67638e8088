#pragma once
// Waiting while the thread's messages keep flowing: the wait step that
// blocking operations loop on, the message loop, quitting, and flags whose
// setting wakes every waiting thread at once.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/messages/types.h"

namespace msg {

struct WaitStepResult {
  bool dispatched = false;  // one queued message was dispatched
  bool quit = false;        // WM_QUIT is pending; it stays queued for the outer loop
  UINT message = WM_NULL;   // the dispatched message and its window
  HWND hwnd;
};

// One wait step of the calling thread (ProcessMessages plus a short sleep):
// runs calls sent to this thread, dispatches at most one queued message, and
// only when there was none sleeps for at most maxSleepMs, waking at once for
// a new message, a due timer, a socket notification or a WaitFlag set since
// the previous step. On the GUI thread it also lets Qt handle its events.
// Never touches another thread's queue.
WaitStepResult waitStep(std::int64_t maxSleepMs);

// Blocks the calling thread until fd becomes readable or timeoutMs passes
// (-1: no limit), running meanwhile only the calls other threads send to it:
// no posted message, timer, socket notification or Qt event is handled, yet
// a thread that sends to this one is not left waiting. For a thread that
// must stand still while something outside the process finishes (a child
// program it started). True when fd became readable.
bool waitForDescriptor(int fd, std::int64_t timeoutMs);

// Takes the next message of the calling thread without waiting (sent calls
// run inside). WM_QUIT comes only when nothing else is queued.
bool PeekMessage(MSG& m);
// Waits for the next message; false for WM_QUIT (its exit code in wParam).
bool GetMessage(MSG& m);
// GetMessage/DispatchMessage until WM_QUIT; returns the exit code.
int runMessageLoop();
// Asks the calling thread's outer loop to end. On a thread bridged to Qt it
// also ends Qt's loops.
void PostQuitMessage(int exitCode);

// Dispatches up to maxMessages queued messages without sleeping, and no
// further one once maxMilliseconds have gone by, and leaves WM_QUIT queued:
// for an outer loop that is not ours (the Qt bridge), whose own events
// wait meanwhile.
std::size_t dispatchPending(std::size_t maxMessages, std::int64_t maxMilliseconds);

// The descriptor that becomes readable whenever the calling thread has
// messages, due timers or socket notifications: what an outer loop of
// another kind watches (the Qt bridge).
int threadWaitDescriptor();

// Wakes threads sleeping in a wait step, so that they look at their flags.
// Call it after changing any value such a loop polls; WaitFlag does.
void wakeWaiters();

// A flag that wait loops poll ("until done or deadline").
class WaitFlag {
 public:
  void set() {
    value_.store(true);
    wakeWaiters();
  }
  void reset() { value_.store(false); }
  bool isSet() const { return value_.load(); }

 private:
  std::atomic<bool> value_{false};
};

}  // namespace msg
