#pragma once
// Hidden windows: a handle and a window procedure owned by the thread that
// created it. Messages posted to a window from any thread are dispatched on
// that thread, in order, by its message loop or wait steps.

#include <cstdint>
#include <functional>

#include "platform/messages/types.h"

namespace msg {

// Creates a hidden window owned by the calling thread.
HWND createHiddenWindow(WndProc proc);

// Sends WM_DESTROY to the procedure (on its thread), then drops the window's
// pending messages and timers; the handle is invalid afterwards. Called from
// another thread it runs on the owner thread (a sent call). False when the
// window does not exist.
bool DestroyWindow(HWND hwnd);
bool IsWindow(HWND hwnd);

// The default procedure: WM_CLOSE destroys the window; everything else gives 0.
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Queues a message for the window's thread; false when the window is gone.
bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Threads are named by the identifier of their queue.
std::uint64_t currentThreadId();
// A message with no window, seen by the thread's GetMessage/PeekMessage.
bool PostThreadMessage(std::uint64_t threadId, UINT message, WPARAM wParam, LPARAM lParam);

// Calls the window procedure (or runs a posted closure) inside the catch-all;
// messages of a window that no longer exists are ignored.
LRESULT DispatchMessage(const MSG& m);

// Owns a hidden window for its lifetime.
class Window {
 public:
  Window() = default;
  explicit Window(WndProc proc) : hwnd_(createHiddenWindow(std::move(proc))) {}
  ~Window() { reset(); }
  Window(Window&& other) noexcept : hwnd_(other.hwnd_) { other.hwnd_ = HWND{}; }
  Window& operator=(Window&& other) noexcept;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  HWND handle() const { return hwnd_; }
  void reset();

 private:
  HWND hwnd_;
};

}  // namespace msg
