#pragma once
// The vocabulary of the message layer: window handles, messages and the
// numbers the rest of the system expects from Windows.

#include <cstdint>
#include <functional>

#include "platform/runtime/exceptions.h"

namespace msg {

using UINT = std::uint32_t;
using UINT_PTR = std::uintptr_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

// A window handle. Identifiers are never reused, so a handle kept after its
// window was destroyed can only ever fail, never reach another window.
struct HWND {
  std::uint64_t id = 0;
  explicit operator bool() const noexcept { return id != 0; }
  friend bool operator==(HWND, HWND) = default;
};

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_USER = 0x0400;

struct MSG {
  HWND hwnd;
  UINT message = WM_NULL;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  // Set for a posted closure (postToThreadOf); DispatchMessage runs it.
  std::function<void()> closure;
};

using WndProc = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

// Raised when a call cannot be delivered: the window is gone, its thread has
// ended, or no GUI thread has been named.
class EMessageError : public rtl::Exception {
 public:
  using Exception::Exception;
};

}  // namespace msg
