/*
 * Keeps one process-wide table, guarded by a mutex, that leads from a handle to a window's
 * procedure and its owner's queue. Posting looks the handle up and hands the message to that
 * queue; dispatching looks it up again, so a window destroyed in between simply gets nothing.
 * Records are shared, so one that was found stays usable after the lock is released. No window
 * procedure runs with the table locked.
 */
#include "platform/messages/window.h"

#include <atomic>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/messages/exception_hook.h"
#include "platform/messages/thread_queue.h"

namespace msg {
namespace detail {
namespace {

struct WindowRec {
  HWND hwnd;
  std::shared_ptr<ThreadQueue> owner;
  WndProc proc;
  std::atomic<bool> destroying{false};
};

struct Windows {
  std::mutex mu;
  std::unordered_map<std::uint64_t, std::shared_ptr<WindowRec>> map;
  std::uint64_t nextId = 1;
};

Windows& windows() {
  static auto* w = new Windows;  // outlives every thread's exit
  return *w;
}

std::shared_ptr<WindowRec> find(HWND hwnd) {
  if (!hwnd) return nullptr;
  auto& w = windows();
  std::lock_guard lock(w.mu);
  auto it = w.map.find(hwnd.id);
  return it == w.map.end() ? nullptr : it->second;
}

// rec is declared before the lock and so released after it. Freeing the last reference destroys
// whatever the procedure captured, and a captured object that destroys a window of its own would
// need the same mutex again.
void forget(HWND hwnd) {
  std::shared_ptr<WindowRec> rec;  // released outside the lock
  auto& w = windows();
  std::lock_guard lock(w.mu);
  auto it = w.map.find(hwnd.id);
  if (it != w.map.end()) {
    rec = std::move(it->second);
    w.map.erase(it);
  }
}

}  // namespace

std::shared_ptr<ThreadQueue> ownerOf(HWND hwnd) {
  auto rec = find(hwnd);
  return rec ? rec->owner : nullptr;
}

bool postToWindow(HWND hwnd, MSG m, std::uint64_t tag) {
  auto rec = find(hwnd);
  return rec && rec->owner->post(Posted{std::move(m), tag});
}

// The local reference keeps the procedure alive even when it destroys its own window while
// running.
LRESULT callWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto rec = find(hwnd);
  return rec ? rec->proc(hwnd, message, wParam, lParam) : 0;
}

// The records are moved out and freed after the unlock, for the same reason as in forget.
void forgetWindowsOf(const ThreadQueue* queue) {
  std::vector<std::shared_ptr<WindowRec>> gone;
  auto& w = windows();
  std::lock_guard lock(w.mu);
  for (auto it = w.map.begin(); it != w.map.end();) {
    if (it->second->owner.get() == queue) {
      gone.push_back(std::move(it->second));
      it = w.map.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace detail

HWND createHiddenWindow(WndProc proc) {
  if (!proc) throw EMessageError("A window needs a window procedure.");
  auto rec = std::make_shared<detail::WindowRec>();
  rec->owner = detail::ThreadQueue::current();
  rec->proc = std::move(proc);
  auto& w = detail::windows();
  std::lock_guard lock(w.mu);
  // Numbering starts at 1, because 0 is the null handle that find turns away.
  rec->hwnd = HWND{w.nextId++};
  w.map.emplace(rec->hwnd.id, rec);
  return rec->hwnd;
}

bool DestroyWindow(HWND hwnd) {
  auto rec = detail::find(hwnd);
  if (!rec) return false;
  if (!rec->owner->isCurrent()) {
    auto call = std::make_shared<detail::SentCall>();
    call->closure = [hwnd] { DestroyWindow(hwnd); };
    if (detail::sendAndWait(rec->owner, call)) return true;
    // The owner thread has ended: nothing can run there any more.
  } else {
    // A WM_DESTROY handler that destroys its own window again.
    if (rec->destroying.exchange(true)) return true;
    // The window is still in the table here, so its handler can use the handle; messages it posts
    // to itself are dropped below.
    guarded("WM_DESTROY handler", [&] { rec->proc(hwnd, WM_DESTROY, 0, 0); });
  }
  // The handle is forgotten first, so that a post looking it up from now on fails; then what is
  // already queued is dropped.
  detail::forget(hwnd);
  rec->owner->dropWindow(hwnd);
  return true;
}

bool IsWindow(HWND hwnd) {
  return detail::find(hwnd) != nullptr;
}

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM, LPARAM) {
  if (message == WM_CLOSE) DestroyWindow(hwnd);
  return 0;
}

bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return detail::postToWindow(hwnd, MSG{hwnd, message, wParam, lParam, {}}, 0);
}

std::uint64_t currentThreadId() {
  return detail::ThreadQueue::current()->id();
}

bool PostThreadMessage(std::uint64_t threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  auto queue = detail::ThreadQueue::byId(threadId);
  return queue && queue->post(detail::Posted{MSG{HWND{}, message, wParam, lParam, {}}, 0});
}

LRESULT DispatchMessage(const MSG& m) {
  if (m.closure) {
    guarded("posted call", m.closure);
    return 0;
  }
  if (!m.hwnd) return 0;
  LRESULT result = 0;
  guarded(m.message == WM_TIMER ? "WM_TIMER handler" : "window procedure",
          [&] { result = detail::callWindowProc(m.hwnd, m.message, m.wParam, m.lParam); });
  return result;
}

Window& Window::operator=(Window&& other) noexcept {
  if (this != &other) {
    reset();
    hwnd_ = other.hwnd_;
    other.hwnd_ = HWND{};
  }
  return *this;
}

void Window::reset() {
  if (hwnd_) {
    try {
      // The destructor and the noexcept move assignment come through here, where an escaping
      // exception would end the program.
      DestroyWindow(hwnd_);
    } catch (...) {
      reportCurrentException("DestroyWindow");
    }
    hwnd_ = HWND{};
  }
}

}  // namespace msg
