/*
 * Turns the WM_TIMER messages of a window of its own into OnTimer calls. A setter that changes a
 * value goes through updateTimer, which stops the message timer and starts a new one if the timer
 * is enabled and the interval is above 0.
 */
#include "platform/vcl/timer.h"

#include "platform/messages/timers.h"

namespace vcl {
namespace {

constexpr msg::UINT_PTR kTimerId = 1;

}  // namespace

const TClassInfo& TTimer::StaticClass() {
  static const TClassInfo info = TClassBuilder<TTimer>("TTimer", &TComponent::StaticClass())
                                     .Property("Enabled", &TTimer::Enabled, &TTimer::SetEnabled)
                                     .Property("Interval", &TTimer::Interval, &TTimer::SetInterval)
                                     .Build();
  return info;
}

TTimer::TTimer(TComponent* owner)
    : TComponent(owner),
      window_([this](msg::HWND hwnd, msg::UINT message, msg::WPARAM wParam, msg::LPARAM lParam) {
        if (message == msg::WM_TIMER && wParam == kTimerId) {
          // Exceptions go on to the message layer's handler: the application's.
          Timer();
          return msg::LRESULT{0};
        }
        return msg::DefWindowProc(hwnd, message, wParam, lParam);
      }) {
  updateTimer();
}

TTimer::~TTimer() {
  msg::KillTimer(window_.handle(), kTimerId);
}

void TTimer::SetEnabled(bool enabled) {
  // exchange returns the old value, so setting the same value again does not restart the count.
  if (enabled_.exchange(enabled) != enabled) updateTimer();
}

void TTimer::SetInterval(int interval) {
  if (interval_.exchange(interval) != interval) updateTimer();
}

void TTimer::updateTimer() {
  // A new interval starts counting afresh, as it always did.
  msg::KillTimer(window_.handle(), kTimerId);
  if (enabled_.load() && interval_.load() > 0)
    msg::SetTimer(window_.handle(), kTimerId, interval_.load());
}

void TTimer::Timer() {
  if (OnTimer) {
    // A copy, so that a handler which assigns or clears OnTimer does not destroy itself while it
    // runs.
    TNotifyEvent handler = OnTimer;
    handler(this);
  }
}

}  // namespace vcl
