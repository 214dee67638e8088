/*
 * Runs calls on the thread that owns a window: directly when that is the caller, otherwise as a
 * SentCall queued to the owner while the caller waits and services calls sent to it. One
 * mutex-guarded record holds the GUI thread's queue and hidden window, which the GUI functions use
 * as their target.
 */
#include "platform/messages/send.h"

#include <mutex>

#include "platform/messages/thread_queue.h"
#include "platform/messages/window.h"

namespace msg {
namespace detail {
namespace {

struct GuiThread {
  std::mutex mu;
  std::shared_ptr<ThreadQueue> queue;
  HWND window;
};

GuiThread& gui() {
  static auto* g = new GuiThread;
  return *g;
}

}  // namespace

bool sendAndWait(const std::shared_ptr<ThreadQueue>& target,
                 const std::shared_ptr<SentCall>& call) {
  const auto& self = ThreadQueue::current();
  // Set before queueing: the target wakes the sender through this field and may finish the call
  // before send returns.
  call->sender = self;
  if (!target->send(call)) return false;
  self->awaitCall(*call);
  return true;
}

void sendClosure(HWND hwnd, const std::function<void()>& fn) {
  auto owner = ownerOf(hwnd);
  if (!owner) throw EMessageError("The window no longer exists.");
  if (owner->isCurrent()) {
    fn();
    return;
  }
  auto call = std::make_shared<SentCall>();
  call->hwnd = hwnd;
  // The closure may refer to the caller's locals; they stay valid because the caller is blocked
  // until the call is done.
  call->closure = fn;
  if (!sendAndWait(owner, call)) throw EMessageError("The thread of the window has ended.");
  if (call->error) std::rethrow_exception(call->error);
}

HWND requireGuiWindow() {
  HWND hwnd = guiWindow();
  if (!hwnd) throw EMessageError("No GUI thread has been named.");
  return hwnd;
}

void forgetGuiThread(const ThreadQueue* queue) {
  auto& g = gui();
  std::lock_guard lock(g.mu);
  // Another thread may have taken the role since; its entry must then stay.
  if (g.queue.get() == queue) {
    g.queue.reset();
    g.window = HWND{};
  }
}

}  // namespace detail

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto owner = detail::ownerOf(hwnd);
  if (!owner) return 0;
  if (owner->isCurrent()) return detail::callWindowProc(hwnd, message, wParam, lParam);
  auto call = std::make_shared<detail::SentCall>();
  call->hwnd = hwnd;
  call->message = message;
  call->wParam = wParam;
  call->lParam = lParam;
  // Also 0, so the caller cannot tell an ended thread from a procedure that returned 0.
  if (!detail::sendAndWait(owner, call)) return 0;
  if (call->error) std::rethrow_exception(call->error);
  return call->result;
}

bool postToThreadOf(HWND hwnd, std::function<void()> fn) {
  if (!fn) return false;
  return detail::postToWindow(hwnd, MSG{hwnd, WM_NULL, 0, 0, std::move(fn)}, 0);
}

void setGuiThread() {
  const auto& self = detail::ThreadQueue::current();
  auto& g = detail::gui();
  {
    std::lock_guard lock(g.mu);
    if (g.queue == self) return;
  }
  // Created between the two locked sections, so no window code runs while the mutex is held.
  HWND window = createHiddenWindow(&DefWindowProc);
  HWND previous;
  {
    std::lock_guard lock(g.mu);
    previous = g.window;
    g.queue = self;
    g.window = window;
  }
  // Posted, not sent: the previous GUI thread may be blocked or gone.
  if (previous) PostMessage(previous, WM_CLOSE, 0, 0);
}

bool isGuiThread() {
  auto& g = detail::gui();
  std::lock_guard lock(g.mu);
  return g.queue && g.queue->isCurrent();
}

HWND guiWindow() {
  auto& g = detail::gui();
  std::lock_guard lock(g.mu);
  return g.window;
}

bool postToGuiThread(std::function<void()> fn) {
  return postToThreadOf(guiWindow(), std::move(fn));
}

}  // namespace msg
