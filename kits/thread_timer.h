#pragma once
// The thread timer: calls OnTimer on a worker thread of its own every
// Interval milliseconds while Enabled, so its ticks keep coming while the
// GUI thread is blocked. One operating system thread for the timer's whole
// life, started when it is first enabled.
//
// Enabled and Interval may be read and set from any thread at any time:
// - Enabled reads False as soon as a disabling call has begun, and no tick
//   starts after a disabling call has returned until the timer is enabled
//   again (a tick already under way finishes; the call does not wait for it,
//   so a handler may disable its own timer, and the GUI thread may disable a
//   timer whose handler waits in Synchronize).
// - Disabling twice is the same as disabling once; one enabling call resumes.
// - Enabling, and setting a different Interval, start a fresh wait: the next
//   tick comes one full interval later. Interval 0 ticks back to back.
// - Destruction stops the worker (see thread_component.h).

#include <atomic>
#include <cstdint>
#include <memory>

#include "kits/thread_component.h"

namespace kits {

// Switching the timer on is a few atomic stores, and switching it off an
// uncontended lock besides: a timer that a check switches on and off for
// every item must not cost the worker a wake-up each time. The worker,
// while it waits for a tick, sees a switch when that wait ends (a tick is
// never due earlier than the wait's end: switching on again starts a later
// one); only a worker idle for lack of an enabling call is woken. Whether a
// tick may start is asked under the lock that switching off takes, right
// before the handler is called.
class TkitTimerThread : public TkitEventThread {
 public:
  TkitTimerThread() = default;

  bool Enabled() const { return enabled_.load(); }
  void SetEnabled(bool value);
  uint32_t Interval() const { return interval_.load(); }
  // A different value restarts a wait in progress without a tick.
  void SetInterval(uint32_t value);

 protected:
  void Execute() override;

 private:
  // Starts a fresh wait from now; the caller then wakes the worker if needed.
  void restart();

  std::atomic<bool> enabled_{false};
  std::atomic<uint32_t> interval_{1000};
  std::atomic<uint64_t> restarts_{0};    // bumped to start a fresh wait
  std::atomic<int64_t> restartedAt_{0};  // when the fresh wait began (steady clock, ns)
  std::atomic<bool> idle_{false};        // the worker waits for an enabling call
};

class TkitCustomThreadTimer : public TkitCustomThreadComponent {
  VCL_CLASS(TkitCustomThreadTimer)
 public:
  explicit TkitCustomThreadTimer(vcl::TComponent* owner);
  ~TkitCustomThreadTimer() override;

  // While loading, the value is kept and applied by Loaded (a timer stored
  // enabled starts ticking once its form is loaded).
  bool Enabled() const;
  void SetEnabled(bool value);
  uint32_t Interval() const;
  void SetInterval(uint32_t value);

  // The negation of Enabled.
  bool Suspended() const override;
  void SetSuspended(bool value) override;

  // The handler; the same event as OnExecute.
  vcl::TNotifyEvent& OnTimer = OnExecute;

 protected:
  // A ticking worker with the current one's interval, for Execute (which
  // thus restarts the timer, enabled, on a new thread).
  std::shared_ptr<TkitEventThread> CreateThread() override;

 private:
  std::shared_ptr<TkitTimerThread> timer() const;
};

class TkitThreadTimer : public TkitCustomThreadTimer {
  VCL_CLASS(TkitThreadTimer)
 public:
  explicit TkitThreadTimer(vcl::TComponent* owner) : TkitCustomThreadTimer(owner) {}
  ~TkitThreadTimer() override;
};

}  // namespace kits
