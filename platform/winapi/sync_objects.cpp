/*
 * Implements events as eventfd descriptors, so that one poll call can wait on several of them. A
 * non-zero counter means signalled: set adds one, and take reads the counter back to zero. Handles
 * map to shared Event objects in the handle table, and each function works on its own reference,
 * so closing a handle doesn't pull the descriptor away from a wait in progress.
 * WaitForSingleObject is a wait on a list of one.
 */
#include "platform/winapi/sync_objects.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <vector>

#include "platform/runtime/unique_fd.h"
#include "platform/winapi/handles.h"
#include "platform/winapi/last_error.h"

namespace winapi {
namespace sync {

class Event {
 public:
  // Non-blocking matters to both sides: set must not hang on a full counter, nor take when another
  // waiter has emptied it.
  Event(bool manual, bool initial) : manual_(manual), fd_(::eventfd(initial ? 1 : 0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
  bool valid() const { return static_cast<bool>(fd_); }
  int fd() const { return fd_.get(); }
  bool manual() const { return manual_; }
  void set() {
    std::uint64_t one = 1;
    // A full counter is still signalled: nothing to do on EAGAIN.
    [[maybe_unused]] ssize_t n = ::write(fd_.get(), &one, sizeof one);
  }
  // Takes the signal; false when another waiter took it first.
  bool take() {
    std::uint64_t value = 0;
    // One read clears the whole counter, so three sets before a wait release one waiter, not
    // three.
    return ::read(fd_.get(), &value, sizeof value) == sizeof value;
  }

 private:
  bool manual_;
  rtl::UniqueFd fd_;
};

// Yields null for a handle that is not an open event; callers turn that into ERROR_INVALID_HANDLE.
std::shared_ptr<Event> eventOf(HANDLE handle) {
  return handles::get<Event>(reinterpret_cast<std::uintptr_t>(handle), HandleKind::Event);
}

void signal(Event& event) { event.set(); }

bool closeEvent(HANDLE handle) {
  return handles::remove(reinterpret_cast<std::uintptr_t>(handle), HandleKind::Event);
}

}  // namespace sync

HANDLE CreateEventA(const void* /*attributes*/, BOOL manualReset, BOOL initialState,
                    const char* name) {
  // An empty name counts as no name.
  if (name && *name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto e = std::make_shared<sync::Event>(manualReset != FALSE, initialState != FALSE);
  if (!e->valid()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  return reinterpret_cast<HANDLE>(handles::add(HandleKind::Event, e));
}

BOOL SetEvent(HANDLE event) {
  auto e = sync::eventOf(event);
  if (!e) return failWith(ERROR_INVALID_HANDLE);
  e->set();
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL ResetEvent(HANDLE event) {
  auto e = sync::eventOf(event);
  if (!e) return failWith(ERROR_INVALID_HANDLE);
  // The result is ignored because resetting an event that isn't signalled also succeeds.
  e->take();
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* list, BOOL waitAll, DWORD milliseconds) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !list || waitAll) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  // Holds the references for the whole wait. Without them, a handle closed by another thread could
  // free a descriptor number that poll is still using.
  std::vector<std::shared_ptr<sync::Event>> events;
  std::vector<pollfd> fds;
  for (DWORD i = 0; i < count; ++i) {
    auto e = sync::eventOf(list[i]);
    // One bad handle fails the call before any event has been polled or taken.
    if (!e) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    fds.push_back(pollfd{e->fd(), POLLIN, 0});
    events.push_back(std::move(e));
  }
  using Clock = std::chrono::steady_clock;
  auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    int timeout = -1;
    if (milliseconds != INFINITE) {
      // Recomputed on each pass, so interruptions and signals lost to other waiters don't lengthen
      // the wait. Less than a millisecond left rounds down to 0, which makes the next poll the
      // last look.
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      timeout = left.count() > 0 ? static_cast<int>(left.count()) : 0;
    }
    for (pollfd& p : fds) p.revents = 0;
    int n = ::poll(fds.data(), fds.size(), timeout);
    if (n < 0 && errno != EINTR) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    // The lowest signalled index wins, and later events keep their signal. If another waiter took
    // each signal first, the loop polls again.
    for (DWORD i = 0; n > 0 && i < count; ++i) {
      if (!(fds[i].revents & POLLIN)) continue;
      // A manual-reset event stays signalled; an auto-reset one is taken by
      // one waiter only.
      if (events[i]->manual() || events[i]->take()) {
        SetLastError(ERROR_SUCCESS);
        return WAIT_OBJECT_0 + i;
      }
    }
    // Time is up only after a poll that didn't wait. A wait of 0 ms therefore still checks the
    // events once, and a longer one checks again at its deadline.
    if (n == 0 && timeout == 0) {
      SetLastError(ERROR_SUCCESS);
      return WAIT_TIMEOUT;
    }
  }
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

}  // namespace winapi
