#pragma once
// Synchronous calls into another thread. The call runs on the thread that
// owns the window and its result, or its exception, comes back to the caller.
// While the caller waits it still runs calls that other threads send to it,
// so two threads that send to each other cannot deadlock.

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/messages/types.h"

namespace msg {

// Runs the window procedure on the window's thread and returns its result;
// on the calling thread when it owns the window. An exception thrown by the
// procedure is raised again in the caller. 0 when the window does not exist.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

namespace detail {
// Runs fn on the window's thread and waits; throws EMessageError when the
// window or its thread is gone, and whatever fn threw.
void sendClosure(HWND hwnd, const std::function<void()>& fn);
HWND requireGuiWindow();
}  // namespace detail

// Runs fn on the thread that owns hwnd, waits for it and returns its result.
template <class F>
auto runOnThreadOf(HWND hwnd, F&& fn) -> std::invoke_result_t<F&> {
  using R = std::invoke_result_t<F&>;
  if constexpr (std::is_void_v<R>) {
    detail::sendClosure(hwnd, [&] { fn(); });
  } else {
    std::optional<R> result;
    detail::sendClosure(hwnd, [&] { result.emplace(fn()); });
    return std::move(*result);
  }
}

// Queues fn for the thread that owns hwnd and returns at once; false when the
// window is gone. What fn throws goes to the exception handler there.
bool postToThreadOf(HWND hwnd, std::function<void()> fn);

// Names the calling thread the GUI thread (the one running Qt's loop) and
// gives it a hidden window through which other threads reach it.
void setGuiThread();
bool isGuiThread();
// The GUI thread's window; null while none is named.
HWND guiWindow();

// Runs fn on the GUI thread and waits (a worker's Synchronize).
template <class F>
auto runOnGuiThread(F&& fn) -> std::invoke_result_t<F&> {
  return runOnThreadOf(detail::requireGuiWindow(), std::forward<F>(fn));
}
bool postToGuiThread(std::function<void()> fn);

}  // namespace msg
