#include "platform/messages/timers.h"

#include <algorithm>

#include "platform/messages/thread_queue.h"

namespace msg {
namespace detail {
namespace {

// Windows never fires a window timer more often than this; neither do we, so
// an interval of 0 cannot turn a timer into a busy loop.
constexpr std::int64_t kMinimumInterval = 10;

}  // namespace

void TimerTable::set(HWND hwnd, UINT_PTR id, std::int64_t interval, std::int64_t now) {
  interval = std::max(interval, kMinimumInterval);
  auto it = std::find_if(timers_.begin(), timers_.end(),
                         [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  if (it == timers_.end()) it = timers_.insert(timers_.end(), Timer{hwnd, id, 0, 0});
  it->interval = interval;
  it->due = now + interval;
}

bool TimerTable::kill(HWND hwnd, UINT_PTR id) {
  return std::erase_if(timers_, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; }) > 0;
}

void TimerTable::killAll(HWND hwnd) {
  std::erase_if(timers_, [&](const Timer& t) { return t.hwnd == hwnd; });
}

bool TimerTable::takeDue(std::int64_t now, MSG& out) {
  Timer* next = nullptr;
  for (Timer& t : timers_)
    if (t.due <= now && (!next || t.due < next->due)) next = &t;
  if (!next) return false;
  out = MSG{next->hwnd, WM_TIMER, next->id, 0, {}};
  // Keeps the cadence when on time; one that fell behind gives one WM_TIMER,
  // not one per missed interval.
  next->due += next->interval;
  if (next->due <= now) next->due = now + next->interval;
  return true;
}

std::int64_t TimerTable::earliestDue() const {
  std::int64_t due = -1;
  for (const Timer& t : timers_)
    if (due < 0 || t.due < due) due = t.due;
  return due;
}

}  // namespace detail

bool SetTimer(HWND hwnd, UINT_PTR id, std::int64_t intervalMs) {
  auto owner = detail::ownerOf(hwnd);
  return owner && owner->setTimer(hwnd, id, intervalMs);
}

bool KillTimer(HWND hwnd, UINT_PTR id) {
  auto owner = detail::ownerOf(hwnd);
  return owner && owner->killTimer(hwnd, id);
}

}  // namespace msg
