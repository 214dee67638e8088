#pragma once
// Window timers: WM_TIMER (wParam = the timer's identifier) delivered through
// the owner thread's queue. As on Windows they come after every posted
// message, and a timer that falls behind gives one WM_TIMER, never a backlog.

#include <cstdint>

#include "platform/messages/types.h"

namespace msg {

// Starts or restarts timer id of the window; intervals below 10 ms count as
// 10 ms. False when the window does not exist.
bool SetTimer(HWND hwnd, UINT_PTR id, std::int64_t intervalMs);
// False when there was no such timer.
bool KillTimer(HWND hwnd, UINT_PTR id);

}  // namespace msg
