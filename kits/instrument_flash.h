#pragma once
// The flash clock: one clock for the whole process, so that every LED of
// one frequency blinks in step.
//
// - TIvThread: the kit's worker thread; Synchronize runs a method on the
//   main thread and raises its exception again on the worker, and WaitFor
//   on the main thread keeps the message loop going (a worker waiting in
//   Synchronize can finish).
// - TIvFlash: a timer component whose TTimerThread sleeps for the interval
//   (16 ms) and then runs the component's OnTimer on the main thread; the
//   thread runs only while the timer is enabled and someone listens.
// - TIvFlashTimer: the flash clock, a single TIvFlash per process whose
//   step (FlashStep) advances the flash counter and tells each registered
//   control when its bit of the counter changed, its second came or its
//   interval elapsed (FlashTick, formerly message 1124).
//
// Registration and the step run on the main thread. Suspending a thread is
// cooperative: it takes effect where the thread's Execute waits
// (WaitWhileSuspended, and the timer thread's sleep).

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "kits/thread_priority.h"
#include "platform/runtime/date_time.h"
#include "platform/vcl/core/component.h"

namespace kits {

class TIvBinGControl;
class TIvFlash;

// A derived class starts the thread with Start() as the last step of its
// constructor (Execute must not run on a half-made object).
class TIvThread : public vcl::TObject {
 public:
  explicit TIvThread(bool createSuspended);
  // A thread still running is told to terminate and waited for; a derived
  // class whose Execute uses its own members makes sure it has finished
  // before (FreeOnTerminate, or WaitFor).
  ~TIvThread() override;
  TIvThread(const TIvThread&) = delete;
  TIvThread& operator=(const TIvThread&) = delete;

  void Terminate();
  bool Terminated() const { return terminated_.load(); }
  // Counted: each Suspend needs its Resume.
  void Suspend();
  void Resume();
  bool Suspended() const;
  // The exit code (ReturnValue) once the thread has ended.
  int32_t WaitFor();
  // Runs method on the main thread and waits; what it raises is raised here.
  void Synchronize(const std::function<void()>& method);

  int32_t ReturnValue() const { return returnValue_.load(); }
  void SetReturnValue(int32_t value) { returnValue_.store(value); }
  // The object frees itself once its thread has ended.
  bool FreeOnTerminate() const { return freeOnTerminate_.load(); }
  void SetFreeOnTerminate(bool value) { freeOnTerminate_.store(value); }
  TThreadPriority Priority() const;
  void SetPriority(TThreadPriority priority);
  // The kernel's id of the thread (0 until it has started).
  pid_t ThreadID() const { return threadId_.load(); }
  bool Finished() const { return finished_.load(); }

  // Raised on the main thread when the thread ends.
  vcl::TNotifyEvent OnTerminate;

 protected:
  // Starts the thread (suspended when made so).
  void Start();
  virtual void Execute() = 0;
  // OnTerminate, through Synchronize.
  virtual void DoTerminate();
  // Blocks while the thread is suspended; false when it was terminated.
  bool WaitWhileSuspended();
  // Sleeps ms unless terminated or suspended first; true when it slept the
  // whole time.
  bool Sleep(int64_t ms);

 private:
  void threadMain();

  mutable std::mutex mu_;
  std::condition_variable cv_;
  int suspendCount_ = 0;  // guarded by mu_
  std::atomic<bool> terminated_{false};
  std::atomic<bool> finished_{false};  // Execute has returned
  std::atomic<bool> ended_{false};     // nothing more runs on the thread
  std::atomic<bool> freeOnTerminate_{false};
  std::atomic<int32_t> returnValue_{0};
  std::atomic<pid_t> threadId_{0};
  TThreadPriority priority_ = TThreadPriority::tpNormal;  // guarded by mu_
  std::thread thread_;
};

// The worker of a TIvFlash. It frees itself when it ends: once its timer is
// gone, it is terminated, or the application terminates.
class TTimerThread : public TIvThread {
 public:
  // What the thread and its timer share: the timer (nullptr once it is
  // going) and the thread (nullptr once it has ended), under one lock that
  // a tick holds while it runs.
  struct Link {
    std::recursive_mutex mu;
    TIvFlash* owner = nullptr;
    TTimerThread* thread = nullptr;
  };
  TTimerThread(std::shared_ptr<Link> link, bool enabled);
  ~TTimerThread() override;
  void SetInterval(int64_t ms) { interval_.store(ms); }

 protected:
  void Execute() override;

 private:
  std::shared_ptr<Link> link_;
  std::atomic<int64_t> interval_{16};
};

class TIvFlash : public vcl::TComponent {
  VCL_CLASS(TIvFlash)
 public:
  explicit TIvFlash(vcl::TComponent* owner);
  ~TIvFlash() override;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  TThreadPriority ThreadPriority() const { return threadPriority_; }
  void SetThreadPriority(TThreadPriority value);
  // Milliseconds between ticks.
  int Interval() const { return interval_; }
  void SetInterval(int value);
  // The handler; the worker runs only while one is set and the timer is
  // enabled.
  const vcl::TNotifyEvent& OnTimer() const { return onTimer_; }
  void SetOnTimer(vcl::TNotifyEvent handler);

  // One tick, on the main thread: OnTimer, while enabled.
  virtual void Timer();

 private:
  void updateThread();

  bool enabled_ = true;
  int interval_ = 16;
  vcl::TNotifyEvent onTimer_;
  TThreadPriority threadPriority_ = TThreadPriority::tpNormal;
  std::shared_ptr<TTimerThread::Link> link_;
};

// The flash clock. A second instance shows "Only one TIvFlashTimer per
// Application!" and does nothing.
class TIvFlashTimer : public TIvFlash {
  VCL_CLASS(TIvFlashTimer)
 public:
  explicit TIvFlashTimer(vcl::TComponent* owner);
  ~TIvFlashTimer() override;
};

// Where the flash step reads the time: the tick count in milliseconds and
// the date and time (tests set their own).
struct TIvFlashClock {
  std::function<uint64_t()> TickCount;
  std::function<rtl::TDateTime()> Now;
};
TIvFlashClock& FlashClock();

// IntervalTime codes: 2..6 a bit of the flash counter (ff8Hz..ff05Hz),
// 32 once a second, anything else an interval in milliseconds.
using TFlashProc = std::function<void(uint32_t counter, int64_t value)>;
struct TFlash {
  TIvBinGControl* Control = nullptr;
  TFlashProc FlashProc;
  uint64_t IntervalTime = 0;
  uint64_t NextPulseTime = 0;
  bool FlashBit = false;
};

// Registers control (or gives its entry the new code), and creates the
// flash clock.
void AddControl(TIvBinGControl* control, uint64_t intervalTime);
// Takes the control's entry out of the list.
void DelControl(TIvBinGControl* control);
void DelControlNo(int index);
void DelProcNo(int index);
// The entries (main thread).
const std::vector<TFlash>& FlashList();
// Makes the flash clock when it does not exist / frees it.
void CreateTimer();
void DestroyTimer();
TIvFlashTimer* FlashTimer();

// One step of the flash clock (its timer event).
void FlashStep();
uint32_t FlashCounter();
void SetFlashCounter(uint32_t value);

}  // namespace kits
