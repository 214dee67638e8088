#include "kits/thread_timer.h"

#include <chrono>

#include "platform/messages/wait.h"
#include "platform/runtime/log.h"

namespace kits {

const vcl::TClassInfo& TkitCustomThreadTimer::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TkitCustomThreadTimer>("TkitCustomThreadTimer",
                                                &TkitCustomThreadComponent::StaticClass())
          .Build();
  return info;
}

const vcl::TClassInfo& TkitThreadTimer::StaticClass() {
  using C = TkitThreadTimer;
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<C>("TkitThreadTimer", &TkitCustomThreadTimer::StaticClass())
          .Property("Interval", &C::Interval, &C::SetInterval)
          .Property("Priority", &C::Priority, &C::SetPriority)
          .Property("Synchronized", &C::Synchronized, &C::SetSynchronized)
          .Property("Enabled", &C::Enabled, &C::SetEnabled)
          .Build();
  return info;
}

// ---- the ticking worker ------------------------------------------------------------

namespace {

int64_t steadyNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

void TkitTimerThread::restart() {
  restartedAt_.store(steadyNow());
  restarts_.fetch_add(1);
}

void TkitTimerThread::SetEnabled(bool value) {
  if (value) {
    if (enabled_.load()) return;
    restart();
    enabled_.store(true);
    // Paired with the worker's idle_ store and its look at enabled_ (both
    // sequentially consistent): either it sees this enabling or we see it idle.
    if (idle_.load()) {
      std::lock_guard lock(m_);
      cv_.notify_all();
    }
    return;
  }
  const bool wasEnabled = enabled_.exchange(false);
  // The worker asks under this lock whether a tick may start, right before
  // its handler is called: once we hold it, no tick starts until the timer
  // is enabled again. A tick already under way is not waited for (it may be
  // waiting for this very thread, or be the caller). Taken also when the
  // timer read False already: another disabling call may still be short of
  // the lock, and this one must not return before it has taken effect.
  { std::lock_guard lock(m_); }
  // Wait loops that poll Enabled (until the timer stops) look again at once.
  if (wasEnabled) msg::wakeWaiters();
}

void TkitTimerThread::SetInterval(uint32_t value) {
  {
    std::lock_guard lock(m_);
    if (interval_.load() == value) return;
    interval_.store(value);
    restart();
  }
  cv_.notify_all();
}

void TkitTimerThread::Execute() {
  std::unique_lock lock(m_);
  // The wait measured from: the latest restart, or the end of the last tick.
  uint64_t measuredRestarts = restarts_.load() - 1;
  std::chrono::steady_clock::time_point from;
  while (!terminated_.load()) {
    if (!enabled_.load()) {
      idle_.store(true);
      cv_.wait(lock, [&] { return terminated_.load() || enabled_.load(); });
      idle_.store(false);
      continue;
    }
    const uint64_t restarts = restarts_.load();
    if (restarts != measuredRestarts) {
      measuredRestarts = restarts;
      from = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(restartedAt_.load()));
    }
    const auto deadline = from + std::chrono::milliseconds(interval_.load());
    // Only a wait that runs out makes a tick; a new interval or the end wakes
    // it without one, and disabling or enabling again is seen when it ends.
    if (cv_.wait_until(lock, deadline, [&] {
          return terminated_.load() || !enabled_.load() || restarts_.load() != restarts;
        }))
      continue;
    lock.unlock();
    // Asked again right before the handler is called (on the GUI thread for
    // a synchronised tick): a disabling call, or a fresh wait, since the
    // wait ended means no tick.
    const auto stillDue = [this, restarts] {
      std::lock_guard relock(m_);
      return !terminated_.load() && enabled_.load() && restarts_.load() == restarts;
    };
    try {
      if (Synchronized())
        Synchronize([this, &stillDue] { DoExecute(stillDue); });
      else
        DoExecute(stillDue);
    } catch (...) {
      rtl::log::swallowed("thread timer tick");
    }
    from = std::chrono::steady_clock::now();
    lock.lock();
  }
}

// ---- the component ---------------------------------------------------------------

TkitCustomThreadTimer::TkitCustomThreadTimer(vcl::TComponent* owner)
    : TkitCustomThreadComponent(owner, std::make_shared<TkitTimerThread>()) {}

TkitCustomThreadTimer::~TkitCustomThreadTimer() {
  endThreads();
}

TkitThreadTimer::~TkitThreadTimer() {
  endThreads();
}

std::shared_ptr<TkitTimerThread> TkitCustomThreadTimer::timer() const {
  return std::static_pointer_cast<TkitTimerThread>(currentThread());
}

std::shared_ptr<TkitEventThread> TkitCustomThreadTimer::CreateThread() {
  auto fresh = std::make_shared<TkitTimerThread>();
  fresh->SetInterval(timer()->Interval());
  fresh->SetEnabled(true);
  return fresh;
}

bool TkitCustomThreadTimer::Enabled() const {
  if (deferring()) return !loadSuspended_;
  return timer()->Enabled();
}

void TkitCustomThreadTimer::SetEnabled(bool value) {
  if (deferring()) {
    loadSuspended_ = !value;
    return;
  }
  auto worker = timer();
  worker->SetEnabled(value);
  if (value) startThread(worker);
}

uint32_t TkitCustomThreadTimer::Interval() const {
  return timer()->Interval();
}

void TkitCustomThreadTimer::SetInterval(uint32_t value) {
  timer()->SetInterval(value);
}

bool TkitCustomThreadTimer::Suspended() const {
  return !Enabled();
}

void TkitCustomThreadTimer::SetSuspended(bool value) {
  SetEnabled(!value);
}

}  // namespace kits
