/*
 * Runs component handlers on worker threads, carries calls from a worker to the GUI thread, and
 * winds the workers down when their component goes. Execute makes a fresh worker, discards the
 * previous one and starts the new one, which calls the handler, reports what it throws, raises
 * OnTerminate and then marks itself ended. gate_ guards a worker's way back to its component, m_
 * the call states and flags that cv_ waits on, and workersMu_ the component's list of workers.
 * Where gate_ and m_ are held together, gate_ is taken first.
 */
#include "kits/thread_component.h"

#include <cxxabi.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <typeinfo>

#include "platform/messages/clock.h"
#include "platform/messages/send.h"
#include "platform/messages/wait.h"
#include "platform/runtime/log.h"

namespace kits {

namespace {

thread_local TkitEventThread* tl_current = nullptr;

std::atomic<std::int64_t> g_endWaitLimit{5000};

struct Reporter {
  std::mutex mu;
  ThreadExceptionReporter fn;
};

Reporter& reporter() {
  // Not deleted, so a detached worker can still lock the mutex while the program's static objects
  // are being destroyed.
  static auto* r = new Reporter;
  return *r;
}

void report(const std::string& text) {
  // Copied under the lock and called outside it, so a reporter may itself call
  // setThreadExceptionReporter without blocking on the mutex.
  ThreadExceptionReporter fn;
  {
    auto& r = reporter();
    std::lock_guard lock(r.mu);
    fn = r.fn;
  }
  if (fn)
    fn(text);
  else
    rtl::log::error(text);
}

// "rtl::EConvertError" -> "EConvertError": the class name as users know it.
std::string shortTypeName(const std::type_info& type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : type.name();
  // The name was allocated with malloc; after a failure the pointer is null, which free accepts.
  std::free(demangled);
  std::size_t end = name.find('<');
  // Searches backwards from the first "<", so a namespace inside template arguments does not cut
  // the name: "a::Box<b::C>" gives "Box<b::C>".
  std::size_t cut = name.rfind("::", end == std::string::npos ? std::string::npos : end);
  return cut == std::string::npos ? name : name.substr(cut + 2);
}

}  // namespace

void setThreadExceptionReporter(ThreadExceptionReporter fn) {
  auto& r = reporter();
  std::lock_guard lock(r.mu);
  r.fn = std::move(fn);
}

std::string threadExceptionText(const std::string& componentName, const std::exception_ptr& error) {
  std::string cls = "Exception";
  std::string message;
  if (error) {
    // Rethrowing gives access to the exception behind the pointer. One that does not derive from
    // std::exception keeps an empty message, and a null pointer leaves the class as "Exception".
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      cls = shortTypeName(typeid(e));
      message = e.what();
    } catch (...) {
      if (const std::type_info* type = abi::__cxa_current_exception_type())
        cls = shortTypeName(*type);
    }
  }
  return "Thread " + componentName + " raised exception class " + cls + " with message \"" +
         message + "\".";
}

void setThreadEndWaitLimit(std::int64_t ms) {
  // A negative limit counts as 0, with which endThreads checks its workers once and does not wait.
  g_endWaitLimit.store(std::max<std::int64_t>(ms, 0));
}

std::int64_t threadEndWaitLimit() {
  return g_endWaitLimit.load();
}

// ---- class information ------------------------------------------------------

const vcl::TClassInfo& TkitEventThread::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TkitEventThread>("TkitEventThread", &vcl::TObject::StaticClass()).Build();
  return info;
}

const vcl::TClassInfo& TkitCustomThreadComponent::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TkitCustomThreadComponent>("TkitCustomThreadComponent",
                                                    &TkitComponent::StaticClass())
          .Build();
  return info;
}

const vcl::TClassInfo& TkitThreadComponent::StaticClass() {
  using C = TkitThreadComponent;
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<C>("TkitThreadComponent", &TkitCustomThreadComponent::StaticClass())
          .Property("Priority", &C::Priority, &C::SetPriority)
          .Property("ReturnValue", &C::ReturnValue, &C::SetReturnValue)
          .Property("Suspended", &C::Suspended, &C::SetSuspended)
          .Property("Synchronized", &C::Synchronized, &C::SetSynchronized)
          .Build();
  return info;
}

// ---- the worker -----------------------------------------------------------------

struct TkitEventThread::SyncCall {
  // Changes under m_. The GUI thread takes a call from Queued through Running to Done; the waiting
  // worker may turn a Queued one into Abandoned, after which method must not be touched.
  enum class State { Queued, Running, Done, Abandoned };
  const std::function<void()>* method = nullptr;  // the caller waits while it is used
  State state = State::Queued;
  std::exception_ptr error;
};

TkitEventThread* TkitEventThread::Current() {
  return tl_current;
}

void TkitEventThread::SetPriority(TThreadPriority priority) {
  priority_.store(priority);
  // Paired with threadMain, which stores the id before it reads the
  // priority: one of the two applies the newest level.
  if (pid_t tid = tid_.load(); tid != 0 && !ended_.load()) applyThreadPriority(tid, priority);
}

void TkitEventThread::threadMain() {
  tl_current = this;
  tid_.store(currentKernelThreadId());
  applyThreadPriority(tid_.load(), priority_.load());
  // An exception leaving a thread function would end the whole program.
  try {
    Execute();
  } catch (...) {
    rtl::log::swallowed("kit worker thread");
  }
  // Comes before ended_ is set, so Finished() also means that OnTerminate is over and the
  // component will not be called again.
  DoTerminate();
  tl_current = nullptr;
  {
    // ended_ is atomic, but without the lock a waiter on cv_ could test its condition just before
    // the change and then miss the notification.
    std::lock_guard lock(m_);
    ended_.store(true);
  }
  cv_.notify_all();
  msg::wakeWaiters();
}

void TkitEventThread::Execute() {
  if (Terminated()) return;
  // Read once, so a change during the run does not affect that run.
  if (Synchronized())
    Synchronize([this] { DoExecute(); });
  else
    DoExecute();
}

void TkitEventThread::DoExecute(const std::function<bool()>& mayStart) {
  vcl::TNotifyEvent handler;
  TkitCustomThreadComponent* sender = nullptr;
  {
    // Held just to copy the handler. The handler itself runs with the gate free, so discard need
    // not wait for a long run and the handler can see Terminated turn True.
    std::lock_guard gate(gate_);
    if (!owner_ || terminated_.load()) return;
    handler = owner_->OnExecute;
    sender = owner_;
  }
  if (!handler) return;
  if (mayStart && !mayStart()) return;
  try {
    handler(sender);
  } catch (...) {
    // If Synchronized has brought the handler to the GUI thread, the report runs there directly
    // and no second call is queued.
    reportException(std::current_exception());
  }
}

void TkitEventThread::reportException(const std::exception_ptr& error) {
  try {
    Synchronize([this, &error] {
      // Taken on the GUI thread inside the call, not by the worker around Synchronize: a worker
      // waiting with the gate held would block a GUI thread that is in discard. The owner is
      // tested here because the worker may be let go of while the call is queued.
      std::lock_guard gate(gate_);
      if (owner_ && !terminated_.load()) owner_->DoException(error);
    });
  } catch (...) {
    rtl::log::swallowed("kit worker exception report");
  }
}

void TkitEventThread::DoTerminate() {
  {
    // A first look that saves a GUI call when there is nothing to run; the call tests again, as
    // things may change while it is queued.
    std::lock_guard gate(gate_);
    if (!owner_ || terminated_.load() || !owner_->OnTerminate) return;
  }
  try {
    Synchronize([this] {
      // Declared before the lock, so the copy is destroyed after the gate has been released.
      vcl::TNotifyEvent handler;
      std::lock_guard gate(gate_);
      if (!owner_ || terminated_.load()) return;
      // A copy: the handler may free the component and the event with it.
      handler = owner_->OnTerminate;
      if (handler) handler(this);
    });
  } catch (...) {
    rtl::log::swallowed("kit worker OnTerminate");
  }
}

void TkitEventThread::Synchronize(const std::function<void()>& method) {
  if (!method) return;
  if (msg::isGuiThread()) {
    method();
    return;
  }
  if (terminated_.load()) return;
  // Shared, because the posted call can outlast this function when the worker gives up first.
  auto call = std::make_shared<SyncCall>();
  call->method = &method;
  // Keeps the worker itself alive as long as the posted call exists; this requires that a
  // shared_ptr owns the worker.
  auto self = shared_from_this();
  if (!msg::postToGuiThread([self, call] { self->runSyncCall(*call); })) {
    // No GUI thread (a tool or test without a message loop): the calling
    // thread stands in for it.
    method();
    return;
  }
  std::unique_lock lock(m_);
  // Termination ends the wait for a Queued call alone. Once it is Running, the GUI thread uses
  // method and whatever it refers to on this stack, so the worker must stay until Done.
  cv_.wait(lock, [&] {
    return call->state == SyncCall::State::Done ||
           (call->state == SyncCall::State::Queued && terminated_.load());
  });
  if (call->state != SyncCall::State::Done) {
    call->state = SyncCall::State::Abandoned;
    return;
  }
  // Taken out of the call, so the exception object is released on this
  // thread only, not by the GUI thread dropping its copy of the call.
  std::exception_ptr error = std::move(call->error);
  lock.unlock();
  if (error) std::rethrow_exception(error);
}

void TkitEventThread::runSyncCall(SyncCall& call) {
  {
    std::lock_guard lock(m_);
    // A call refused here stays Queued, and the terminated worker then gives it up by itself.
    if (call.state != SyncCall::State::Queued || terminated_.load()) return;
    call.state = SyncCall::State::Running;
    // Lets endThreads, when called from inside method, see that this worker cannot end before
    // method returns.
    ++guiCalls_;
  }
  try {
    (*call.method)();
  } catch (...) {
    // Stored before the state turns Done under the lock, so the worker reads it without a race and
    // throws it on its own thread.
    call.error = std::current_exception();
  }
  {
    std::lock_guard lock(m_);
    call.state = SyncCall::State::Done;
    --guiCalls_;
  }
  cv_.notify_all();
}

void TkitEventThread::discard() {
  {
    // Waits for a call into the component in progress on another thread.
    std::lock_guard gate(gate_);
    // The gate is recursive, so OnTerminate or an exception handler, both called with it held, may
    // destroy the component and arrive here on the same thread.
    owner_ = nullptr;
    std::lock_guard lock(m_);
    // Set under m_ so that a worker about to wait in Synchronize cannot miss it. Discarding a
    // worker twice does no harm.
    terminated_.store(true);
  }
  cv_.notify_all();
  msg::wakeWaiters();
}

bool TkitEventThread::inGuiCall() const {
  std::lock_guard lock(m_);
  return guiCalls_ > 0;
}

// ---- the component ---------------------------------------------------------------

TkitCustomThreadComponent::TkitCustomThreadComponent(vcl::TComponent* owner)
    : TkitCustomThreadComponent(owner, std::make_shared<TkitEventThread>()) {}

TkitCustomThreadComponent::TkitCustomThreadComponent(vcl::TComponent* owner,
                                                     std::shared_ptr<TkitEventThread> first)
    : TkitComponent(owner), current_(std::move(first)) {
  // Priority, ReturnValue and Synchronized are kept in the worker, so an unstarted one has to
  // exist from the beginning; first must not be null.
  bind(*current_);
}

TkitCustomThreadComponent::~TkitCustomThreadComponent() {
  endThreads();
}

TkitThreadComponent::~TkitThreadComponent() {
  // The base destructor calls this again and then normally finds an empty list.
  endThreads();
}

void TkitCustomThreadComponent::bind(TkitEventThread& thread) {
  // Set before the thread starts and left alone by discard, so a worker that was let go of still
  // knows which component it came from.
  thread.componentKey_ = this;
  std::lock_guard gate(thread.gate_);
  thread.owner_ = this;
}

std::shared_ptr<TkitEventThread> TkitCustomThreadComponent::currentThread() const {
  std::lock_guard lock(workersMu_);
  return current_;
}

std::shared_ptr<TkitEventThread> TkitCustomThreadComponent::CreateThread() {
  return std::make_shared<TkitEventThread>();
}

// The caller holds workersMu_. Ended threads are joined before removal because destroying a
// joinable std::thread ends the program.
void TkitCustomThreadComponent::pruneEndedLocked() {
  for (auto it = workers_.begin(); it != workers_.end();) {
    if (it->thread->Finished()) {
      it->os.join();  // it has only returned from its function left to do
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
}

void TkitCustomThreadComponent::startThread(const std::shared_ptr<TkitEventThread>& thread) {
  // Started once: a timer enabled again and again needs no lock for it.
  if (thread->started_.load()) return;
  std::lock_guard lock(workersMu_);
  // Tested again under the lock, as two callers may both have passed the first test. A worker
  // discarded before its start is not started at all.
  if (thread->started_.load() || thread->Terminated()) return;
  pruneEndedLocked();
  // Makes room before the thread exists: if push_back failed to allocate afterwards, the running
  // std::thread would be destroyed while joinable.
  workers_.reserve(workers_.size() + 1);
  std::thread os;
  try {
    // The captured pointer keeps the worker alive even when the component has gone.
    os = std::thread([thread] { thread->threadMain(); });
  } catch (const std::system_error& e) {
    throw EThread("Thread creation error: " + e.code().message());
  }
  thread->started_.store(true);
  workers_.push_back(Worker{thread, std::move(os)});
}

void TkitCustomThreadComponent::Execute() {
  auto fresh = CreateThread();
  std::shared_ptr<TkitEventThread> previous = currentThread();
  fresh->priority_.store(previous->Priority());
  fresh->synchronized_.store(previous->Synchronized());
  bind(*fresh);
  {
    std::lock_guard lock(workersMu_);
    // Read again, since another Execute may have replaced the worker whose settings were copied;
    // the one actually replaced has to be discarded.
    previous = current_;
    current_ = fresh;
  }
  // Done without workersMu_, because discard may wait at the gate for a handler that itself needs
  // that lock, for example through Priority().
  if (previous) previous->discard();
  startThread(fresh);
}

void TkitCustomThreadComponent::endThreads() {
  std::vector<Worker> workers;
  std::shared_ptr<TkitEventThread> current;
  {
    std::lock_guard lock(workersMu_);
    // Moved out so that the wait below holds no lock and running handlers can still query the
    // component.
    workers.swap(workers_);
    current = current_;
  }
  // A current worker that was never started is not in the list, so it is discarded separately.
  if (current) current->discard();
  for (auto& w : workers) w.thread->discard();
  if (workers.empty()) return;

  const bool onGui = msg::isGuiThread();
  TkitEventThread* self = TkitEventThread::Current();
  // A worker that can only end after we return: this very thread, or one
  // whose Synchronize call the GUI thread is running further down our stack.
  auto waitable = [&](const Worker& w) {
    return w.thread.get() != self && !(onGui && w.thread->inGuiCall());
  };
  // One deadline covers all workers together; they were all told to stop above and wind down side
  // by side.
  const std::int64_t deadline = msg::tickCount64() + threadEndWaitLimit();
  for (;;) {
    bool pending = std::any_of(workers.begin(), workers.end(), [&](const Worker& w) {
      return !w.thread->Finished() && waitable(w);
    });
    if (!pending) break;
    std::int64_t left = deadline - msg::tickCount64();
    if (left <= 0) break;
    // Keeps this thread's sent calls and the GUI's queue moving: the worker
    // may be waiting for either.
    msg::waitStep(std::min<std::int64_t>(left, 50));
  }
  for (auto& w : workers) {
    if (w.thread->Finished()) {
      w.os.join();
      continue;
    }
    // The warning is for workers that overran the limit. One that could not be waited for is
    // detached without it.
    if (waitable(w))
      rtl::log::warning("Thread " + Name() + ": a worker did not end within " +
                        std::to_string(threadEndWaitLimit()) +
                        " ms of its component's destruction and is left running.");
    w.os.detach();
  }
}

void TkitCustomThreadComponent::Loaded() {
  TkitComponent::Loaded();
  // loadSuspended_ is True unless loading has set it otherwise, so a component without a stored
  // value does not start.
  if (!IsDesigning() && !loadSuspended_) SetSuspended(false);
}

void TkitCustomThreadComponent::DoException(const std::exception_ptr& error) {
  if (OnException) {
    // A copy, so the handler may reassign OnException or destroy the component while it runs.
    TkitThreadExceptionEvent handler = OnException;
    handler(this, error);
    return;
  }
  report(threadExceptionText(Name(), error));
}

void TkitCustomThreadComponent::Synchronize(const std::function<void()>& method) {
  if (!method) return;
  if (msg::isGuiThread()) {
    method();
    return;
  }
  // Goes by the calling thread, not by this component: a worker of another component also gives up
  // when it is discarded itself.
  if (TkitEventThread* worker = TkitEventThread::Current()) {
    worker->Synchronize(method);
    return;
  }
  if (!msg::guiWindow()) {
    method();
    return;
  }
  msg::runOnGuiThread(method);
}

void TkitCustomThreadComponent::SynchronizeEx(const std::function<void()>& method) {
  // Test and set in one step: of two threads arriving together one continues, and the other
  // returns without running method.
  if (syncExBusy_.exchange(true)) return;
  try {
    Synchronize(method);
  } catch (...) {
    // Without this, one exception would turn every later SynchronizeEx into a call that does
    // nothing.
    syncExBusy_.store(false);
    throw;
  }
  syncExBusy_.store(false);
}

bool TkitCustomThreadComponent::Terminated() const {
  // Compares the key and not owner_, which is null on exactly those discarded workers that must
  // get True here.
  if (TkitEventThread* worker = TkitEventThread::Current(); worker && worker->componentKey_ == this)
    return worker->Terminated();
  return currentThread()->Terminated();
}

TThreadPriority TkitCustomThreadComponent::Priority() const {
  return currentThread()->Priority();
}

void TkitCustomThreadComponent::SetPriority(TThreadPriority priority) {
  currentThread()->SetPriority(priority);
}

int32_t TkitCustomThreadComponent::ReturnValue() const {
  if (TkitEventThread* worker = TkitEventThread::Current(); worker && worker->componentKey_ == this)
    return worker->ReturnValue();
  return currentThread()->ReturnValue();
}

void TkitCustomThreadComponent::SetReturnValue(int32_t value) {
  // A run that has been replaced thus sets its own code, not that of its successor.
  if (TkitEventThread* worker = TkitEventThread::Current(); worker && worker->componentKey_ == this)
    worker->SetReturnValue(value);
  else
    currentThread()->SetReturnValue(value);
}

bool TkitCustomThreadComponent::Suspended() const {
  if (deferring()) return loadSuspended_;
  // Stays False after the worker has ended, since started_ is not reset.
  return !currentThread()->Started();
}

void TkitCustomThreadComponent::SetSuspended(bool value) {
  if (deferring()) {
    loadSuspended_ = value;
    return;
  }
  auto thread = currentThread();
  if (!value) {
    // Does nothing for a worker that has already run; another run needs Execute.
    startThread(thread);
    return;
  }
  // A worker not yet started already counts as suspended and an ended one has nothing left to
  // stop, so neither raises.
  if (thread->Started() && !thread->Finished())
    throw EThread("Thread Error: " + std::string(std::strerror(EOPNOTSUPP)) + " (" +
                  std::to_string(EOPNOTSUPP) + ")");
}

bool TkitCustomThreadComponent::Synchronized() const {
  return currentThread()->Synchronized();
}

void TkitCustomThreadComponent::SetSynchronized(bool value) {
  currentThread()->SetSynchronized(value);
}

}  // namespace kits
