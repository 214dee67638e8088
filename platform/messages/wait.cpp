#include "platform/messages/wait.h"

#include "platform/messages/clock.h"
#include "platform/messages/exception_hook.h"
#include "platform/messages/thread_queue.h"
#include "platform/messages/window.h"

namespace msg {

WaitStepResult waitStep(std::int64_t maxSleepMs) {
  const auto& q = detail::ThreadQueue::current();
  WaitStepResult result;
  MSG m;
  bool servicedSent = false;
  // A thread bridged to another event loop lets that loop handle its events
  // before it sleeps; any other sleeps, when it must, in the same epoll_wait
  // that collects its socket notifications.
  const bool foreign = q->foreignLoop != nullptr;
  if (q->next(m, true, &servicedSent, foreign ? 0 : maxSleepMs, true)) {
    if (m.message == WM_QUIT) {
      // Left for the application's own loop, as if posted again.
      q->setQuit(static_cast<int>(m.wParam));
      result.quit = true;
    } else {
      result.dispatched = true;
      result.message = m.message;
      result.hwnd = m.hwnd;
      DispatchMessage(m);
    }
  }
  if (foreign) {
    guarded("foreign event loop", [&] { q->foreignLoop->processEvents(); });
    if (!result.dispatched && !result.quit && !servicedSent && maxSleepMs > 0)
      q->pump(maxSleepMs, true);
  }
  q->endStep();
  return result;
}

bool waitForDescriptor(int fd, std::int64_t timeoutMs) {
  return detail::ThreadQueue::current()->awaitDescriptor(fd, timeoutMs);
}

bool PeekMessage(MSG& m) {
  return detail::ThreadQueue::current()->peek(m, true);
}

bool GetMessage(MSG& m) {
  const auto& q = detail::ThreadQueue::current();
  for (;;) {
    if (!q->foreignLoop) {
      if (q->next(m, true, nullptr, -1, false)) return m.message != WM_QUIT;
      continue;
    }
    if (q->peek(m, true)) return m.message != WM_QUIT;
    q->foreignLoop->waitForEvents();
  }
}

int runMessageLoop() {
  MSG m;
  while (GetMessage(m)) DispatchMessage(m);
  return static_cast<int>(m.wParam);
}

void PostQuitMessage(int exitCode) {
  const auto& q = detail::ThreadQueue::current();
  q->setQuit(exitCode);
  if (q->foreignLoop) q->foreignLoop->quit(exitCode);
}

std::size_t dispatchPending(std::size_t maxMessages, std::int64_t maxMilliseconds) {
  const auto& q = detail::ThreadQueue::current();
  const std::int64_t end = tickCount64() + maxMilliseconds;
  std::size_t n = 0;
  MSG m;
  while (n < maxMessages && q->peek(m, false)) {
    DispatchMessage(m);
    ++n;
    if (tickCount64() >= end) break;
  }
  // Stopped early: make sure the outer loop comes back for the rest.
  if (q->hasPendingWork()) q->wake();
  return n;
}

int threadWaitDescriptor() {
  return detail::ThreadQueue::current()->epollFd();
}

void wakeWaiters() {
  detail::ThreadQueue::wakeSleepers();
}

}  // namespace msg
