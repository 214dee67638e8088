#pragma once
// TTimer: OnTimer every Interval milliseconds while Enabled, on the thread
// that created the timer (a form's: the main thread), through that thread's
// message loop - so a timer also ticks inside modal loops and wait steps.
// Enabled and Interval may be set from any thread.

#include <atomic>
#include <cstdint>

#include "platform/messages/window.h"
#include "platform/vcl/core/component.h"

namespace vcl {

class TTimer : public TComponent {
  VCL_CLASS(TTimer)
 public:
  explicit TTimer(TComponent* owner);
  ~TTimer() override;

  bool Enabled() const { return enabled_.load(); }
  void SetEnabled(bool enabled);
  // Milliseconds; 0 stops the timer.
  int Interval() const { return interval_.load(); }
  void SetInterval(int interval);

  TNotifyEvent OnTimer;

 protected:
  virtual void Timer();

 private:
  void updateTimer();

  std::atomic<bool> enabled_{true};
  std::atomic<int> interval_{1000};
  msg::Window window_;
};

}  // namespace vcl
