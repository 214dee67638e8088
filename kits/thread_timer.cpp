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

void TkitTimerThread::SetEnabled(bool value) {
  {
    std::lock_guard lock(m_);
    if (enabled_.load() == value) return;
    enabled_.store(value);
    if (value) ++restarts_;
  }
  cv_.notify_all();
  // Wait loops that poll Enabled look again at once.
  msg::wakeWaiters();
}

void TkitTimerThread::SetInterval(uint32_t value) {
  {
    std::lock_guard lock(m_);
    if (interval_.load() == value) return;
    interval_.store(value);
    ++restarts_;
  }
  cv_.notify_all();
}

void TkitTimerThread::Execute() {
  std::unique_lock lock(m_);
  while (!terminated_.load()) {
    if (!enabled_.load()) {
      cv_.wait(lock, [&] { return terminated_.load() || enabled_.load(); });
      continue;
    }
    const uint64_t restarts = restarts_;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(interval_.load());
    // Only a wait that runs out makes a tick; disabling, a new interval or
    // the end wakes it without one.
    if (cv_.wait_until(lock, deadline, [&] {
          return terminated_.load() || !enabled_.load() || restarts_ != restarts;
        }))
      continue;
    // Decided under the lock: a disabling call that has returned is seen here.
    lock.unlock();
    try {
      if (Synchronized())
        Synchronize([this] { DoExecute(); });
      else
        DoExecute();
    } catch (...) {
      rtl::log::swallowed("thread timer tick");
    }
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
