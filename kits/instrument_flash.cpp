/*
 * Runs worker threads that sleep, suspend and end through a mutex and a condition variable, and
 * builds on them a main-thread timer and the process-wide flash step. A timer's worker sleeps for
 * the interval, then hands the tick to the main thread, where the flash timer's handler walks the
 * registered entries in FlashStep. Timer and worker know each other through a shared Link, and
 * each clears its own pointer there under the lock before it goes. The timer's setters end in
 * updateThread, which decides whether the worker may run. The entry list and counter have no lock,
 * so they belong to the main thread.
 */
#include "kits/instrument_flash.h"

#include <chrono>
#include <utility>

#include "kits/instrument_bases.h"
#include "platform/messages/clock.h"
#include "platform/messages/wait.h"
#include "platform/vcl/application.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/main_thread.h"

namespace kits {

// ---- TIvThread ------------------------------------------------------------------------

TIvThread::TIvThread(bool createSuspended) : suspendCount_(createSuspended ? 1 : 0) {}

void TIvThread::Start() {
  thread_ = std::thread([this] { threadMain(); });
}

TIvThread::~TIvThread() {
  if (!thread_.joinable()) return;
  // A thread cannot join itself, and destroying a std::thread that is still joinable ends the
  // process, so the handle is detached here.
  if (std::this_thread::get_id() == thread_.get_id()) {
    thread_.detach();  // freeing itself at its end
    return;
  }
  if (!ended_.load()) {
    Terminate();
    {
      std::lock_guard lock(mu_);
      suspendCount_ = 0;
    }
    cv_.notify_all();
  }
  WaitFor();
}

void TIvThread::threadMain() {
  // The id is stored before the priority is read, while SetPriority stores the priority before it
  // reads the id, so a change made during start-up is seen by at least one side.
  threadId_.store(currentKernelThreadId());
  applyThreadPriority(threadId_.load(), Priority());
  // A thread terminated before it was ever resumed does not run.
  if (WaitWhileSuspended()) {
    try {
      Execute();
    } catch (...) {
      // An exception ends the thread; its exit code stays what it was.
    }
  }
  // Read before OnTerminate runs, so a handler that changes FreeOnTerminate no longer affects this
  // ending.
  const bool free = freeOnTerminate_.load();
  finished_.store(true);
  try {
    DoTerminate();
  } catch (...) {
  }
  if (free) {
    // No member may be touched after this, hence the return before ended_ and the notifications.
    delete this;
    return;
  }
  {
    // Setting the flag under the mutex keeps a waiter in WaitFor from missing it between its test
    // and its sleep. The join there keeps the object alive until the calls below have returned.
    std::lock_guard lock(mu_);
    ended_.store(true);
  }
  cv_.notify_all();
  msg::wakeWaiters();
}

void TIvThread::DoTerminate() {
  if (OnTerminate) Synchronize([this] { OnTerminate(this); });
}

void TIvThread::Terminate() {
  {
    std::lock_guard lock(mu_);
    terminated_.store(true);
  }
  cv_.notify_all();
}

void TIvThread::Suspend() {
  std::lock_guard lock(mu_);
  // Nobody is notified: a thread in Sleep tests the count when its time is up at the latest, and
  // Sleep then returns false.
  ++suspendCount_;
}

void TIvThread::Resume() {
  {
    std::lock_guard lock(mu_);
    // A surplus Resume is dropped, not saved up against a later Suspend.
    if (suspendCount_ > 0) --suspendCount_;
  }
  cv_.notify_all();
}

bool TIvThread::Suspended() const {
  std::lock_guard lock(mu_);
  return suspendCount_ > 0;
}

TThreadPriority TIvThread::Priority() const {
  std::lock_guard lock(mu_);
  return priority_;
}

void TIvThread::SetPriority(TThreadPriority priority) {
  {
    std::lock_guard lock(mu_);
    priority_ = priority;
  }
  if (pid_t tid = threadId_.load()) applyThreadPriority(tid, priority);
}

bool TIvThread::WaitWhileSuspended() {
  std::unique_lock lock(mu_);
  cv_.wait(lock, [this] { return suspendCount_ == 0 || terminated_.load(); });
  return !terminated_.load();
}

bool TIvThread::Sleep(int64_t ms) {
  std::unique_lock lock(mu_);
  // wait_for returns the predicate's value at the end, so plain expiry gives false and the
  // negation turns it into true.
  return !cv_.wait_for(lock, std::chrono::milliseconds(ms),
                       [this] { return suspendCount_ > 0 || terminated_.load(); });
}

int32_t TIvThread::WaitFor() {
  // Never started, or asked from the thread itself: nothing to wait for.
  if (!thread_.joinable() || std::this_thread::get_id() == thread_.get_id()) return ReturnValue();
  if (vcl::IsMainThread()) {
    // A worker waiting in Synchronize needs this thread's loop to finish.
    while (!ended_.load()) msg::waitStep(10);
  } else {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [this] { return ended_.load(); });
  }
  if (thread_.joinable()) thread_.join();
  return ReturnValue();
}

void TIvThread::Synchronize(const std::function<void()>& method) {
  vcl::RunOnMainThread(method);
}

// ---- TTimerThread ----------------------------------------------------------------------

TTimerThread::TTimerThread(std::shared_ptr<Link> link, bool enabled)
    : TIvThread(!enabled), link_(std::move(link)) {
  SetFreeOnTerminate(true);
  link_->thread = this;
  Start();
}

TTimerThread::~TTimerThread() {
  // Waits for a timer that is just using the thread pointer under this lock. The guard is released
  // before link_ gives up its share of the Link.
  std::lock_guard lock(link_->mu);
  link_->thread = nullptr;
}

void TTimerThread::Execute() {
  const auto closed = [this] {
    if (Terminated() || (vcl::Application && vcl::Application->Terminated())) return true;
    std::lock_guard lock(link_->mu);
    return link_->owner == nullptr;
  };
  while (!closed()) {
    if (!WaitWhileSuspended()) break;
    // An interrupted sleep brings no tick; the loop head then decides between ending and waiting
    // for Resume.
    if (!Sleep(interval_.load()) || closed()) continue;
    // The timer is looked at again on the main thread, under the lock its
    // destruction takes: a tick handed over while it is going never
    // reaches it.
    Synchronize([link = link_] {
      // The mutex is recursive because OnTimer may call a setter of its own timer, and
      // updateThread takes the same lock again.
      std::lock_guard lock(link->mu);
      if (link->owner) link->owner->Timer();
    });
  }
}

// ---- TIvFlash -----------------------------------------------------------------------------

const vcl::TClassInfo& TIvFlash::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TIvFlash>("TIvFlash", &vcl::TComponent::StaticClass())
          .Property("Enabled", &TIvFlash::Enabled, &TIvFlash::SetEnabled)
          .Property("ThreadPriority", &TIvFlash::ThreadPriority, &TIvFlash::SetThreadPriority)
          .Build();
  return info;
}

TIvFlash::TIvFlash(vcl::TComponent* owner)
    : vcl::TComponent(owner), link_(std::make_shared<TTimerThread::Link>()) {
  link_->owner = this;
  // The worker starts suspended although enabled_ is true; setting a handler is what first lets it
  // run.
  new TTimerThread(link_, false);
}

TIvFlash::~TIvFlash() {
  enabled_ = false;
  onTimer_ = nullptr;
  std::lock_guard lock(link_->mu);
  link_->owner = nullptr;
  // The pointer stays valid in this block, since the worker's destructor needs the lock held here.
  if (TTimerThread* thread = link_->thread) {
    thread->Terminate();
    while (thread->Suspended()) thread->Resume();
  }
}

void TIvFlash::updateThread() {
  std::lock_guard lock(link_->mu);
  TTimerThread* thread = link_->thread;
  if (!thread) return;
  // Suspending only when not yet suspended keeps the count from growing with repeated calls. An
  // interval of 0 leaves the worker suspended.
  if (!thread->Suspended()) thread->Suspend();
  thread->SetInterval(interval_);
  if (interval_ != 0 && enabled_ && onTimer_) {
    thread->SetPriority(threadPriority_);
    while (thread->Suspended()) thread->Resume();
  }
}

void TIvFlash::SetEnabled(bool value) {
  enabled_ = value;
  updateThread();
}

void TIvFlash::SetThreadPriority(TThreadPriority value) {
  threadPriority_ = value;
  updateThread();
}

void TIvFlash::SetInterval(int value) {
  interval_ = value;
  updateThread();
}

void TIvFlash::SetOnTimer(vcl::TNotifyEvent handler) {
  onTimer_ = std::move(handler);
  updateThread();
}

void TIvFlash::Timer() {
  // Enabled is tested again because the timer may have been switched off after the worker handed
  // over this tick.
  if (enabled_ && !IsDestroying() && onTimer_) onTimer_(this);
}

// ---- the flash clock ------------------------------------------------------------------------

namespace {

constexpr rtl::TDateTime kOneSecond = 1.0 / 86400;

struct FlashState {
  std::vector<TFlash> list;
  uint32_t counter = 0;
  rtl::TDateTime nextSecond = 0;
  bool nextSecondSet = false;
  TIvFlashTimer* timer = nullptr;
  int instances = 0;
};

FlashState& state() {
  // Never freed, so the state stays usable by destructors that run at program exit.
  static auto* s = new FlashState;
  return *s;
}

bool applicationGoing() {
  return vcl::Application && vcl::Application->IsDestroying();
}

void deliver(const TFlash& entry, uint32_t counter, int64_t value) {
  // Control and procedure are copied first, because the callee may add or delete entries and so
  // invalidate the reference into the vector.
  TIvBinGControl* control = entry.Control;
  TFlashProc proc = entry.FlashProc;
  if (control)
    control->FlashTick(counter, value);
  else if (proc)
    proc(counter, value);
}

}  // namespace

TIvFlashClock& FlashClock() {
  static auto* clock = new TIvFlashClock{[] { return static_cast<uint64_t>(msg::tickCount64()); },
                                         [] { return rtl::Now(); }};
  return *clock;
}

const vcl::TClassInfo& TIvFlashTimer::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TIvFlashTimer>("TIvFlashTimer", &TIvFlash::StaticClass())
          .Property("IvInfo", [](const TIvFlashTimer&) { return kits::IvInfo(); })
          .Build();
  return info;
}

TIvFlashTimer::TIvFlashTimer(vcl::TComponent* owner) : TIvFlash(owner) {
  // Only the instance that raises the count to one gets a handler; without one the worker of any
  // other stays suspended.
  if (++state().instances == 1) {
    SetOnTimer([](vcl::TObject*) { FlashStep(); });
    return;
  }
  vcl::Application->MessageBox("Only one TIvFlashTimer per Application!\nRemove it...",
                               "Error Message", vcl::MB_OK);
}

TIvFlashTimer::~TIvFlashTimer() {
  --state().instances;
}

void CreateTimer() {
  FlashState& s = state();
  if (!s.timer) s.timer = new TIvFlashTimer(nullptr);
}

void DestroyTimer() {
  FlashState& s = state();
  vcl::FreeAndNil(s.timer);
}

TIvFlashTimer* FlashTimer() {
  return state().timer;
}

const std::vector<TFlash>& FlashList() {
  return state().list;
}

uint32_t FlashCounter() {
  return state().counter;
}

void SetFlashCounter(uint32_t value) {
  state().counter = value;
}

void AddControl(TIvBinGControl* control, uint64_t intervalTime) {
  if (!control) return;
  FlashState& s = state();
  const uint64_t next = FlashClock().TickCount() + intervalTime;
  bool found = false;
  for (TFlash& entry : s.list) {
    if (entry.Control != control) continue;
    // Re-registering keeps FlashBit and restarts the interval: at tick 1000 with 500 ms the next
    // pulse is due at 1500.
    entry.IntervalTime = intervalTime;
    entry.NextPulseTime = next;
    found = true;
  }
  if (!found) s.list.push_back(TFlash{control, {}, intervalTime, next, false});
  if (s.list.capacity() - s.list.size() < 2) s.list.reserve(s.list.capacity() + 10);
  CreateTimer();
}

void DelControl(TIvBinGControl* control) {
  FlashState& s = state();
  for (auto it = s.list.begin(); it != s.list.end(); ++it) {
    if (it->Control != control) continue;
    s.list.erase(it);
    break;
  }
  // An emptied list alone does not stop the clock; it is freed here only while the application is
  // being destroyed.
  if (applicationGoing() && s.list.empty()) DestroyTimer();
}

void DelControlNo(int index) {
  FlashState& s = state();
  if (index >= 0 && index < static_cast<int>(s.list.size())) s.list.erase(s.list.begin() + index);
}

void DelProcNo(int index) {
  DelControlNo(index);
}

void FlashStep() {
  FlashState& s = state();
  const TIvFlashClock& clock = FlashClock();
  const uint32_t counter = ++s.counter;
  const uint64_t now = clock.TickCount();
  const rtl::TDateTime date = clock.Now();
  if (!s.nextSecondSet) {
    s.nextSecond = date + kOneSecond;
    s.nextSecondSet = true;
  }
  bool second = false;
  if (date >= s.nextSecond) {
    // Counted from now and not from the missed deadline, so a long pause yields one pulse instead
    // of a burst.
    s.nextSecond = date + kOneSecond;
    second = true;
  }
  // The fixed count stops the loop from chasing entries that handlers append, and the size test
  // covers entries they erase.
  const size_t count = s.list.size();
  for (size_t i = 0; i < count && i < s.list.size() && !applicationGoing(); ++i) {
    try {
      TFlash& entry = s.list[i];
      if (!entry.Control && !entry.FlashProc) continue;
      if (entry.IntervalTime >= 2 && entry.IntervalTime <= 6) {
        // Code 2 tests bit 2, which flips every 4 steps: counter 4 delivers 1, counter 8 delivers
        // 0.
        const bool bit = (counter & (1u << entry.IntervalTime)) != 0;
        if (bit == entry.FlashBit) continue;
        entry.FlashBit = bit;
        deliver(entry, counter, bit ? 1 : 0);
      } else if (entry.IntervalTime == 32) {
        if (second) deliver(entry, counter, 0);
      } else if (now >= entry.NextPulseTime) {
        // Up to a second of lateness comes off the next interval, so the
        // average rate stays at the interval.
        const uint64_t late = now - entry.NextPulseTime;
        const int64_t d = late > 1000 ? 0 : static_cast<int64_t>(late);
        // With a 500 ms interval due at 1500 and served at 1510, d is 10 and the next pulse is due
        // at 2000. Served at 3000, d is 0 and the next is due at 3500.
        entry.NextPulseTime = now + entry.IntervalTime - static_cast<uint64_t>(d);
        deliver(entry, counter, d);
      }
    } catch (...) {
      // One entry's failure leaves the others served.
    }
  }
}

}  // namespace kits
