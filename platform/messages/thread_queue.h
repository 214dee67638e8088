#pragma once
// Internal: the per-thread message queue behind windows, waits, timers and
// asynchronous select. One epoll set per thread is the single descriptor the
// thread sleeps on: it holds an eventfd (posted and sent messages, quit,
// flag wake-ups), a timerfd (the earliest window timer) and the sockets whose
// notifications go to this thread's windows.

#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/messages/foreign_loop.h"
#include "platform/messages/types.h"
#include "platform/runtime/unique_fd.h"

namespace msg::detail {

class ThreadQueue;

struct Posted {
  MSG msg;
  std::uint64_t tag = 0;  // the socket selection that produced it, else 0
};

// A call waiting for the owner thread (SendMessage, runOnThreadOf).
struct SentCall {
  HWND hwnd;
  UINT message = WM_NULL;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  std::function<void()> closure;  // when set, runs instead of the window procedure
  LRESULT result = 0;
  std::exception_ptr error;
  std::atomic<bool> done{false};
  std::shared_ptr<ThreadQueue> sender;
};

// The window timers of one thread (timers.cpp); guarded by the queue's mutex.
class TimerTable {
 public:
  void set(HWND hwnd, UINT_PTR id, std::int64_t interval, std::int64_t now);
  bool kill(HWND hwnd, UINT_PTR id);
  void killAll(HWND hwnd);
  void clear() { timers_.clear(); }
  // The WM_TIMER of the most overdue timer, which then waits a full interval.
  bool takeDue(std::int64_t now, MSG& out);
  // The earliest due time, or -1 when there is no timer.
  std::int64_t earliestDue() const;

 private:
  struct Timer {
    HWND hwnd;
    UINT_PTR id = 0;
    std::int64_t interval = 0;
    std::int64_t due = 0;
  };
  std::vector<Timer> timers_;
};

class ThreadQueue : public std::enable_shared_from_this<ThreadQueue> {
 public:
  ThreadQueue();
  ~ThreadQueue();
  ThreadQueue(const ThreadQueue&) = delete;
  ThreadQueue& operator=(const ThreadQueue&) = delete;

  // The calling thread's queue, created on first use and ended with the thread.
  static const std::shared_ptr<ThreadQueue>& current();
  static std::shared_ptr<ThreadQueue> byId(std::uint64_t id);
  // Wakes every thread sleeping in a wait step (a waited flag changed).
  static void wakeSleepers();

  std::uint64_t id() const { return id_; }
  int epollFd() const { return epfd_.get(); }
  bool isCurrent() const;

  // Any thread. False when the thread has ended.
  bool post(Posted p);
  bool send(const std::shared_ptr<SentCall>& call);
  void wake();
  void purgeTag(std::uint64_t tag);
  void dropWindow(HWND hwnd);  // its pending messages and timers
  bool setTimer(HWND hwnd, UINT_PTR id, std::int64_t interval);
  bool killTimer(HWND hwnd, UINT_PTR id);

  // Owner thread only.
  // Collects socket readiness, then services sent calls and takes the next
  // posted message, else a due timer, else (when takeQuit) a pending quit.
  // servicedSent tells whether a sent call ran.
  bool peek(MSG& out, bool takeQuit, bool* servicedSent = nullptr);
  // The same for a wait step: what is already queued is taken without
  // asking the kernel (readiness is still collected at least every few
  // takes); when nothing is, one epoll_wait collects readiness and timers,
  // sleeping up to sleepMs first when there are none (0: no sleep; none
  // either after a sent call ran, or, with flagAware, after a waited flag
  // was set since the last wait step).
  bool next(MSG& out, bool takeQuit, bool* servicedSent, std::int64_t sleepMs, bool flagAware);
  bool serviceSent();
  // Blocks until call is done, servicing only calls sent to this thread.
  void awaitCall(const SentCall& call);
  // Blocks until fd is readable or timeoutMs passes (-1: no limit),
  // servicing only calls sent to this thread. True when fd became readable.
  bool awaitDescriptor(int fd, std::int64_t timeoutMs);
  // One epoll_wait on the thread's set for at most ms (-1: no limit, 0: a
  // look without sleeping); what it finds is handled (wake-ups drained,
  // timers re-armed, socket notifications posted). With flagAware the sleep
  // is skipped when a waited flag was set since the last wait step.
  void pump(std::int64_t ms, bool flagAware);
  // Records the flag epoch; called last in every wait step.
  void endStep();
  void setQuit(int exitCode);
  bool quitPending() const;
  bool hasPendingWork() const;  // posted or sent
  void threadEnded();

  ForeignLoop* foreignLoop = nullptr;
  std::uint64_t seenEpoch = 0;  // flag epoch at the end of the last wait step

 private:
  void drainWake();
  // Services sent calls, then takes what is queued (see peek).
  bool takeQueued(MSG& out, bool takeQuit, bool* servicedSent);
  void rearmTimerLocked();

  const std::uint64_t id_;
  rtl::UniqueFd epfd_;
  rtl::UniqueFd wakefd_;
  rtl::UniqueFd timerfd_;
  std::atomic<bool> signaled_{false};
  std::atomic<bool> sleeping_{false};
  int takesWithoutPump_ = 0;  // owner thread only
  // The owner is handling what its epoll_wait found; a post it makes now
  // is seen by the look at the queue that follows, so it writes no wake-up.
  bool pumping_ = false;        // owner thread only
  bool wakeDeferred_ = false;   // owner thread only

  mutable std::mutex mu_;
  bool ended_ = false;
  std::deque<Posted> posted_;
  std::deque<std::shared_ptr<SentCall>> sent_;
  TimerTable timers_;
  bool quit_ = false;
  int quitCode_ = 0;
};

// Window registry (window.cpp).
std::shared_ptr<ThreadQueue> ownerOf(HWND hwnd);
bool postToWindow(HWND hwnd, MSG m, std::uint64_t tag);
// Calls the window procedure when the window exists, else returns 0.
// Exceptions pass through.
LRESULT callWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void forgetWindowsOf(const ThreadQueue* queue);

// Asynchronous select (async_select.cpp).
void onSocketReady(std::uint64_t tag, std::uint32_t events);
void forgetSelectionsOf(const ThreadQueue* queue);

// Sent calls (send.cpp): queues the call for target and waits for it,
// servicing calls sent to the calling thread meanwhile. False when the target
// thread has ended; the call's outcome is in call->result / call->error.
bool sendAndWait(const std::shared_ptr<ThreadQueue>& target, const std::shared_ptr<SentCall>& call);

// GUI thread (send.cpp).
void forgetGuiThread(const ThreadQueue* queue);

constexpr std::uint64_t kWakeTag = 1;
constexpr std::uint64_t kTimerTag = 2;
constexpr std::uint64_t kFirstSocketTag = 16;

}  // namespace msg::detail
