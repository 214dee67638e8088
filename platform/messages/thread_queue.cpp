#include "platform/messages/thread_queue.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <unordered_map>

#include "platform/messages/clock.h"

namespace msg::detail {
namespace {

std::atomic<std::uint64_t> g_nextQueueId{1};
// Bumped by every flag set; a wait step that sees it changed does not sleep.
std::atomic<std::uint64_t> g_flagEpoch{1};

struct Registry {
  std::mutex mu;
  std::unordered_map<std::uint64_t, std::weak_ptr<ThreadQueue>> queues;
};

Registry& registry() {
  static auto* r = new Registry;  // outlives every thread's exit
  return *r;
}

// Ends the thread's queue when the thread ends.
struct Holder {
  std::shared_ptr<ThreadQueue> queue;
  ~Holder();
};

thread_local Holder tl_holder;
thread_local ThreadQueue* tl_current = nullptr;  // trivially destructible: safe after exit
thread_local bool tl_ended = false;

Holder::~Holder() {
  if (queue) queue->threadEnded();
  tl_current = nullptr;
  tl_ended = true;
}

[[noreturn]] void fail(const char* what) {
  throw EMessageError(std::string(what) + ": " + std::strerror(errno));
}

void addToEpoll(int epfd, int fd, std::uint64_t tag) {
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.u64 = tag;
  if (epoll_ctl(epfd, EPOLL_CTL_ADD, fd, &ev) != 0) fail("epoll_ctl");
}

}  // namespace

ThreadQueue::ThreadQueue() : id_(g_nextQueueId.fetch_add(1)) {
  // Each descriptor is owned as soon as it exists: a failure part-way
  // closes the ones already made.
  epfd_.reset(epoll_create1(EPOLL_CLOEXEC));
  wakefd_.reset(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  timerfd_.reset(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC));
  if (!epfd_ || !wakefd_ || !timerfd_) fail("cannot create the message queue of a thread");
  addToEpoll(epfd_.get(), wakefd_.get(), kWakeTag);
  addToEpoll(epfd_.get(), timerfd_.get(), kTimerTag);
}

ThreadQueue::~ThreadQueue() = default;

const std::shared_ptr<ThreadQueue>& ThreadQueue::current() {
  if (!tl_holder.queue) {
    if (tl_ended) throw EMessageError("The thread is ending; it has no message queue.");
    auto queue = std::make_shared<ThreadQueue>();
    {
      auto& r = registry();
      std::lock_guard lock(r.mu);
      r.queues[queue->id()] = queue;
    }
    tl_holder.queue = std::move(queue);
    tl_current = tl_holder.queue.get();
  }
  return tl_holder.queue;
}

std::shared_ptr<ThreadQueue> ThreadQueue::byId(std::uint64_t id) {
  auto& r = registry();
  std::lock_guard lock(r.mu);
  auto it = r.queues.find(id);
  return it == r.queues.end() ? nullptr : it->second.lock();
}

void ThreadQueue::wakeSleepers() {
  g_flagEpoch.fetch_add(1);
  std::vector<std::shared_ptr<ThreadQueue>> sleepers;
  {
    auto& r = registry();
    std::lock_guard lock(r.mu);
    for (auto& [id, weak] : r.queues)
      if (auto q = weak.lock(); q && q->sleeping_.load()) sleepers.push_back(std::move(q));
  }
  for (auto& q : sleepers) q->wake();
}

bool ThreadQueue::isCurrent() const {
  return tl_current == this;
}

bool ThreadQueue::post(Posted p) {
  {
    std::lock_guard lock(mu_);
    if (ended_) return false;
    posted_.push_back(std::move(p));
  }
  // Only the owner reads its own flag: another thread's post always wakes.
  if (isCurrent() && pumping_) {
    wakeDeferred_ = true;
    return true;
  }
  wake();
  return true;
}

bool ThreadQueue::send(const std::shared_ptr<SentCall>& call) {
  {
    std::lock_guard lock(mu_);
    if (ended_) return false;
    sent_.push_back(call);
  }
  wake();
  return true;
}

void ThreadQueue::wake() {
  // One write per batch of posts. The consumer reads the eventfd before it
  // clears the flag and then looks at the queue, so a post either finds the
  // flag cleared and writes, or is seen by that look.
  if (!signaled_.exchange(true)) {
    std::uint64_t one = 1;
    ssize_t n = write(wakefd_.get(), &one, sizeof one);
    (void)n;  // only fails when the counter is full, which still wakes
  }
}

void ThreadQueue::drainWake() {
  std::uint64_t value;
  ssize_t n = read(wakefd_.get(), &value, sizeof value);
  (void)n;  // EAGAIN: nothing to clear
  signaled_.store(false);
}

void ThreadQueue::purgeTag(std::uint64_t tag) {
  std::lock_guard lock(mu_);
  std::erase_if(posted_, [&](const Posted& p) { return p.tag == tag; });
}

void ThreadQueue::dropWindow(HWND hwnd) {
  std::vector<Posted> removed;  // closures die outside the lock
  {
    std::lock_guard lock(mu_);
    auto keep = std::stable_partition(posted_.begin(), posted_.end(),
                                      [&](const Posted& p) { return !(p.msg.hwnd == hwnd); });
    std::move(keep, posted_.end(), std::back_inserter(removed));
    posted_.erase(keep, posted_.end());
    timers_.killAll(hwnd);
    rearmTimerLocked();
  }
}

bool ThreadQueue::setTimer(HWND hwnd, UINT_PTR id, std::int64_t interval) {
  std::lock_guard lock(mu_);
  if (ended_) return false;
  timers_.set(hwnd, id, interval, tickCount64());
  rearmTimerLocked();
  return true;
}

bool ThreadQueue::killTimer(HWND hwnd, UINT_PTR id) {
  std::lock_guard lock(mu_);
  bool found = timers_.kill(hwnd, id);
  rearmTimerLocked();
  return found;
}

void ThreadQueue::rearmTimerLocked() {
  itimerspec spec{};
  std::int64_t due = timers_.earliestDue();
  if (due >= 0) {
    due = std::max<std::int64_t>(due, 1);  // an all-zero value would disarm it
    spec.it_value.tv_sec = due / 1000;
    spec.it_value.tv_nsec = (due % 1000) * 1000000;
  }
  timerfd_settime(timerfd_.get(), TFD_TIMER_ABSTIME, &spec, nullptr);
}

void ThreadQueue::pump(std::int64_t ms, bool flagAware) {
  int timeout = 0;
  if (ms != 0) {
    sleeping_.store(true);
    // Paired with wakeSleepers: either it sees us sleeping and writes the
    // eventfd, or we see its new epoch here and do not sleep.
    bool skip = (flagAware && g_flagEpoch.load() != seenEpoch) || hasPendingWork();
    if (!skip) timeout = ms < 0 ? -1 : static_cast<int>(std::min<std::int64_t>(ms, INT_MAX));
  }
  epoll_event events[32];
  int n = epoll_wait(epfd_.get(), events, 32, timeout);
  sleeping_.store(false);
  struct Pumping {
    ThreadQueue& q;
    explicit Pumping(ThreadQueue& queue) : q(queue) { q.pumping_ = true; }
    ~Pumping() {
      q.pumping_ = false;
      // Every caller on a thread of our own looks at the queue after this,
      // and never sleeps with work queued; another event loop watches the
      // eventfd.
      if (q.wakeDeferred_) {
        q.wakeDeferred_ = false;
        if (q.foreignLoop) q.wake();
      }
    }
  } pumping(*this);
  for (int i = 0; i < n; ++i) {
    std::uint64_t tag = events[i].data.u64;
    if (tag == kWakeTag) {
      drainWake();
    } else if (tag == kTimerTag) {
      std::uint64_t expirations;
      ssize_t r = read(timerfd_.get(), &expirations, sizeof expirations);
      (void)r;
      // Keeps the timerfd readable while a timer is due but not yet taken.
      std::lock_guard lock(mu_);
      rearmTimerLocked();
    } else {
      onSocketReady(tag, events[i].events);
    }
  }
}

bool ThreadQueue::serviceSent() {
  bool any = false;
  for (;;) {
    std::shared_ptr<SentCall> call;
    {
      std::lock_guard lock(mu_);
      if (sent_.empty()) break;
      call = std::move(sent_.front());
      sent_.pop_front();
    }
    any = true;
    try {
      if (call->closure) {
        if (call->hwnd && !ownerOf(call->hwnd)) throw EMessageError("The window no longer exists.");
        call->closure();
      } else {
        call->result = callWindowProc(call->hwnd, call->message, call->wParam, call->lParam);
      }
    } catch (...) {
      call->error = std::current_exception();
    }
    auto sender = call->sender;
    call->done.store(true);
    if (sender) sender->wake();
  }
  return any;
}

void ThreadQueue::awaitCall(const SentCall& call) {
  while (!call.done.load()) {
    drainWake();
    if (call.done.load()) break;
    if (serviceSent()) continue;
    pollfd p{wakefd_.get(), POLLIN, 0};
    poll(&p, 1, -1);
  }
  // Posts that arrived meanwhile spent their wake-up on this wait; restore
  // it for whoever watches the queue next (Qt's notifier on the GUI thread).
  if (hasPendingWork()) wake();
}

bool ThreadQueue::awaitDescriptor(int fd, std::int64_t timeoutMs) {
  const std::int64_t deadline = timeoutMs < 0 ? -1 : tickCount64() + timeoutMs;
  bool ready = false;
  for (;;) {
    drainWake();
    if (serviceSent()) continue;
    int wait = -1;
    if (deadline >= 0) {
      std::int64_t left = deadline - tickCount64();
      if (left <= 0) break;
      wait = static_cast<int>(std::min<std::int64_t>(left, INT_MAX));
    }
    pollfd p[2] = {{fd, POLLIN, 0}, {wakefd_.get(), POLLIN, 0}};
    int n = poll(p, 2, wait);
    if (n < 0 && errno != EINTR) break;
    if (n > 0 && (p[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) {
      ready = (p[0].revents & POLLNVAL) == 0;
      break;
    }
  }
  // As in awaitCall: posts that arrived meanwhile spent their wake-up here.
  if (hasPendingWork()) wake();
  return ready;
}

bool ThreadQueue::peek(MSG& out, bool takeQuit, bool* servicedSent) {
  pump(0, false);
  takesWithoutPump_ = 0;
  return takeQueued(out, takeQuit, servicedSent);
}

bool ThreadQueue::next(MSG& out, bool takeQuit, bool* servicedSent, std::int64_t sleepMs,
                       bool flagAware) {
  // A queue that never runs dry must not keep the sockets waiting for ever.
  constexpr int kMaxTakesWithoutPump = 16;
  const bool forced = takesWithoutPump_ >= kMaxTakesWithoutPump;
  bool ran = false;
  // A quit is taken only once the sockets have had their look: it comes
  // after everything else that is there.
  if (!forced && takeQueued(out, false, &ran)) {
    ++takesWithoutPump_;
    if (servicedSent) *servicedSent = ran;
    return true;
  }
  takesWithoutPump_ = 0;
  const bool quitting = takeQuit && quitPending();
  pump(forced || ran || quitting ? 0 : sleepMs, flagAware);
  bool ranAfter = false;
  const bool got = takeQueued(out, takeQuit, &ranAfter);
  if (servicedSent) *servicedSent = ran || ranAfter;
  return got;
}

bool ThreadQueue::takeQueued(MSG& out, bool takeQuit, bool* servicedSent) {
  bool ran = serviceSent();
  if (servicedSent) *servicedSent = ran;

  std::lock_guard lock(mu_);
  if (!posted_.empty()) {
    out = std::move(posted_.front().msg);
    posted_.pop_front();
    return true;
  }
  // Timers come after every posted message.
  if (timers_.takeDue(tickCount64(), out)) {
    rearmTimerLocked();
    return true;
  }
  if (takeQuit && quit_) {
    quit_ = false;
    out = MSG{HWND{}, WM_QUIT, static_cast<WPARAM>(quitCode_), 0, {}};
    return true;
  }
  return false;
}

void ThreadQueue::endStep() {
  seenEpoch = g_flagEpoch.load();
}

void ThreadQueue::setQuit(int exitCode) {
  std::lock_guard lock(mu_);
  quit_ = true;
  quitCode_ = exitCode;
}

bool ThreadQueue::quitPending() const {
  std::lock_guard lock(mu_);
  return quit_;
}

bool ThreadQueue::hasPendingWork() const {
  std::lock_guard lock(mu_);
  return !posted_.empty() || !sent_.empty();
}

void ThreadQueue::threadEnded() {
  std::deque<Posted> posted;
  std::deque<std::shared_ptr<SentCall>> sent;
  {
    std::lock_guard lock(mu_);
    ended_ = true;
    posted.swap(posted_);
    sent.swap(sent_);
    timers_.clear();
  }
  for (auto& call : sent) {
    call->error = std::make_exception_ptr(EMessageError("The thread of the window has ended."));
    auto sender = call->sender;
    call->done.store(true);
    if (sender) sender->wake();
  }
  forgetWindowsOf(this);
  forgetSelectionsOf(this);
  forgetGuiThread(this);
  foreignLoop = nullptr;
  auto& r = registry();
  std::lock_guard lock(r.mu);
  r.queues.erase(id_);
}

}  // namespace msg::detail

namespace msg {

void setForeignLoop(ForeignLoop* loop) {
  detail::ThreadQueue::current()->foreignLoop = loop;
}

}  // namespace msg
