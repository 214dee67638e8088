#pragma once
// Worker-thread components: TkitThreadComponent runs its OnExecute handler
// once on a fresh worker thread each time Execute is called; the thread timer
// (thread_timer.h) builds on the same worker machinery.
//
// A worker (TkitEventThread) is shared by the component and its operating
// system thread. Everything the worker hands to the component goes through
// the worker's gate, and a worker the component has let go of (replaced by a
// later Execute, or its component destroyed) is "discarded": its Terminated
// flag is set, its OnTerminate and exception report are suppressed, and its
// Synchronize calls that the GUI thread has not yet taken return without
// running. Such a worker is never killed: its handler is expected to poll
// Terminated and return, and the thread then ends on its own.
//
// Destroying a component discards its workers and waits for them to end
// (processing the calling thread's messages, so a worker's sent calls and
// Synchronize requests are not blocked), at most threadEndWaitLimit(); a
// worker still running then is left running (detached) and logged. A worker
// cannot be waited for from its own thread, nor from inside its own
// Synchronize call on the GUI thread; destruction from there leaves it to end
// on its own.
//
// Handlers are assigned before the worker starts (Execute, Suspended, or
// loading); Priority, ReturnValue, Synchronized and Terminated may be used
// from any thread.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kits/kit_component.h"
#include "kits/thread_priority.h"

namespace kits {

class TkitCustomThreadComponent;

// (Sender: the component, the exception that left the handler).
using TkitThreadExceptionEvent =
    std::function<void(vcl::TObject* sender, const std::exception_ptr& error)>;

// Where the report of an exception that left a handler goes when the
// component has no OnException, on the GUI thread, the worker waiting for
// it. By default the program log (as an error); Kelbrook points it at an
// error box (connectProgramForms). An empty function restores the default.
using ThreadExceptionReporter = std::function<void(const std::string& text)>;
void setThreadExceptionReporter(ThreadExceptionReporter reporter);

// Thread <name> raised exception class <class> with message "<message>".
std::string threadExceptionText(const std::string& componentName, const std::exception_ptr& error);

// How long destroying a component waits for its workers to end; 5000 ms.
void setThreadEndWaitLimit(std::int64_t ms);
std::int64_t threadEndWaitLimit();

// One worker: a run of a thread component, or the ticking thread of a
// thread timer.
class TkitEventThread : public vcl::TObject, public std::enable_shared_from_this<TkitEventThread> {
  VCL_CLASS(TkitEventThread)
 public:
  TkitEventThread() = default;
  ~TkitEventThread() override = default;
  TkitEventThread(const TkitEventThread&) = delete;
  TkitEventThread& operator=(const TkitEventThread&) = delete;

  // The worker the calling thread is, nullptr on any other thread.
  static TkitEventThread* Current();

  // Set once the worker has been let go of; a handler polls it and returns.
  bool Terminated() const { return terminated_.load(); }
  // The operating system thread has been started / has ended.
  bool Started() const { return started_.load(); }
  bool Finished() const { return ended_.load(); }

  int32_t ReturnValue() const { return returnValue_.load(); }
  void SetReturnValue(int32_t value) { returnValue_.store(value); }
  // Applied at once to a running worker, else when it starts; best effort.
  TThreadPriority Priority() const { return priority_.load(); }
  void SetPriority(TThreadPriority priority);
  // When set, each run (or tick) of the handler happens on the GUI thread.
  bool Synchronized() const { return synchronized_.load(); }
  void SetSynchronized(bool value) { synchronized_.store(value); }

  // Runs method on the GUI thread and waits for it; what it throws is thrown
  // here. Directly when called on the GUI thread. Returns without running it
  // when this worker is (or becomes) terminated before the GUI thread takes
  // the call. With no GUI thread named (a tool or test without a message
  // loop) the calling thread runs it.
  void Synchronize(const std::function<void()>& method);

 protected:
  // The work of the worker: one run of the handler (the timer: its loop).
  virtual void Execute();
  // One call of the component's handler on the calling thread; an exception
  // it throws is reported on the GUI thread and discarded. mayStart, when
  // given, is asked last, right before the call, and a false answer makes
  // no call (the thread timer: whether the tick is still due).
  void DoExecute(const std::function<bool()>& mayStart = nullptr);

  // Guards the worker's state below and the timer's; cv_ is notified on
  // every change a worker may wait for.
  mutable std::mutex m_;
  std::condition_variable cv_;
  std::atomic<bool> terminated_{false};

 private:
  friend class TkitCustomThreadComponent;
  struct SyncCall;

  void threadMain();
  void DoTerminate();
  void reportException(const std::exception_ptr& error);
  void runSyncCall(SyncCall& call);
  // Lets go of the worker: no further calls into the component.
  void discard();
  bool inGuiCall() const;

  // The component this worker belongs to (identity only, never used to
  // reach it) and the way to reach it: null once discarded.
  const void* componentKey_ = nullptr;
  mutable std::recursive_mutex gate_;
  TkitCustomThreadComponent* owner_ = nullptr;

  std::atomic<bool> started_{false};
  std::atomic<bool> ended_{false};
  std::atomic<int32_t> returnValue_{0};
  std::atomic<TThreadPriority> priority_{TThreadPriority::tpNormal};
  std::atomic<bool> synchronized_{false};
  std::atomic<pid_t> tid_{0};
  int guiCalls_ = 0;  // Synchronize calls the GUI thread is running (m_)
};

class TkitCustomThreadComponent : public TkitComponent {
  VCL_CLASS(TkitCustomThreadComponent)
 public:
  explicit TkitCustomThreadComponent(vcl::TComponent* owner);
  ~TkitCustomThreadComponent() override;

  // Runs OnExecute once on a new worker. A run still in progress is let go
  // of: its Terminated turns True, its OnTerminate and exception report are
  // suppressed, and it ends on its own.
  virtual void Execute();

  // Runs method on the GUI thread and waits (directly on the GUI thread, or
  // when none is named). From a worker it gives up, without running method,
  // when that worker is terminated first.
  void Synchronize(const std::function<void()>& method);
  // The same, except that it does nothing while another SynchronizeEx of
  // this component is in progress.
  void SynchronizeEx(const std::function<void()>& method);

  // On one of this component's workers: whether that worker has been let go
  // of; elsewhere: the current worker's flag.
  bool Terminated() const;

  TThreadPriority Priority() const;
  void SetPriority(TThreadPriority priority);
  // The exit code of the calling worker (from a handler) or of the current one.
  int32_t ReturnValue() const;
  void SetReturnValue(int32_t value);
  // True until the current worker is started. Setting False starts it;
  // setting True while it runs raises EThread (a running handler cannot be
  // suspended). While loading, the value is kept and applied by Loaded.
  virtual bool Suspended() const;
  virtual void SetSuspended(bool value);
  // Carried over to the worker of each later Execute.
  bool Synchronized() const;
  void SetSynchronized(bool value);

  vcl::TNotifyEvent OnExecute;  // Sender: the component
  TkitThreadExceptionEvent OnException;
  // On the GUI thread after a run has ended (also after an exception), the
  // worker waiting for it. Sender: the worker (TkitEventThread).
  vcl::TNotifyEvent OnTerminate;

 protected:
  // For descendants with a worker of their own kind.
  TkitCustomThreadComponent(vcl::TComponent* owner, std::shared_ptr<TkitEventThread> first);

  void Loaded() override;
  // On the GUI thread: OnException, else the exception reporter.
  virtual void DoException(const std::exception_ptr& error);
  // A new worker, not started, for Execute.
  virtual std::shared_ptr<TkitEventThread> CreateThread();

  std::shared_ptr<TkitEventThread> currentThread() const;
  // Starts the worker's operating system thread unless it has started;
  // EThread when the system refuses.
  void startThread(const std::shared_ptr<TkitEventThread>& thread);
  // Discards every worker and waits for them (see the top of this file).
  // Each descendant's destructor calls it first, so no worker reaches a
  // partly destroyed component.
  void endThreads();
  // Loading or designing: property values are kept, workers not started.
  bool deferring() const { return IsLoading() || IsDesigning(); }

  bool loadSuspended_ = true;

 private:
  friend class TkitEventThread;
  struct Worker {
    std::shared_ptr<TkitEventThread> thread;
    std::thread os;
  };

  void bind(TkitEventThread& thread);
  void pruneEndedLocked();

  mutable std::mutex workersMu_;
  std::shared_ptr<TkitEventThread> current_;
  std::vector<Worker> workers_;
  std::atomic<bool> syncExBusy_{false};
};

class TkitThreadComponent : public TkitCustomThreadComponent {
  VCL_CLASS(TkitThreadComponent)
 public:
  explicit TkitThreadComponent(vcl::TComponent* owner) : TkitCustomThreadComponent(owner) {}
  ~TkitThreadComponent() override;
};

}  // namespace kits
