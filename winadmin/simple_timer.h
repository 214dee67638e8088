#pragma once
// TSimpleTimer: a plain timer object (not a component) that calls back its
// owner every Interval milliseconds through the message loop of the thread
// that created it - for the tray icon, the main thread - so the callback
// runs there even when another thread starts or stops the timer.

#include <atomic>
#include <cstdint>
#include <functional>

#include "platform/messages/window.h"
#include "platform/vcl/core/component.h"

namespace winadmin {

class TSimpleTimer {
 public:
  using TCallBackProc = std::function<void(vcl::TComponent* owner)>;

  TSimpleTimer(vcl::TComponent* owner, TCallBackProc callBack);
  ~TSimpleTimer();
  TSimpleTimer(const TSimpleTimer&) = delete;
  TSimpleTimer& operator=(const TSimpleTimer&) = delete;

  // Stops a running timer, then starts counting interval ms afresh; true
  // when the timer runs. Any thread.
  bool Start(std::int64_t interval);
  // Any thread; no callback starts after it.
  void Stop();

  bool Active() const { return active_.load(); }
  std::int64_t Interval() const { return interval_.load(); }
  vcl::TComponent* Owner() const { return owner_; }

 private:
  void tick();

  vcl::TComponent* owner_;
  TCallBackProc callBack_;
  std::atomic<bool> active_{false};
  std::atomic<std::int64_t> interval_{0};
  msg::Window window_;
};

}  // namespace winadmin
