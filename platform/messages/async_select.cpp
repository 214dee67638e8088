#include "platform/messages/async_select.h"

#include <fcntl.h>
#include <signal.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/messages/thread_queue.h"
#include "platform/messages/wsa_errors.h"

namespace msg {
namespace {

using detail::ThreadQueue;

enum class Phase { Idle, Connecting, Connected, Listening, Datagram, Failed };

struct Selection {
  SOCKET fd = -1;
  ino_t inode = 0;  // tells a reused descriptor number from the selected socket
  std::uint64_t tag = 0;
  HWND hwnd;
  UINT message = 0;
  long events = 0;
  std::shared_ptr<ThreadQueue> owner;
  Phase phase = Phase::Idle;
  bool readArmed = true;
  bool writeArmed = false;
  bool acceptArmed = true;
  bool closeArmed = true;
  bool eofSeen = false;   // a recv returned 0
  // A recv or a peek met a reset: FD_CLOSE still reports it, and so does
  // every later recv that would find a plain end.
  int resetError = 0;
  bool finished = false;  // FD_CLOSE delivered: nothing more comes in
  bool parked = false;    // an error state we cannot report yet: out of epoll until re-armed
  bool tcp = false;       // a TCP socket: writable while connecting means connected
  std::uint32_t registered = 0;
};

struct Selections {
  std::mutex mu;
  std::unordered_map<SOCKET, std::shared_ptr<Selection>> byFd;
  std::unordered_map<std::uint64_t, std::shared_ptr<Selection>> byTag;
  std::uint64_t nextTag = detail::kFirstSocketTag;
};

Selections& selections() {
  static auto* s = new Selections;  // outlives every thread's exit
  return *s;
}

thread_local int tl_lastError = 0;

int setError(int code) {
  tl_lastError = code;
  return SOCKET_ERROR;
}

void ignoreSigpipe() {
  static std::once_flag once;
  std::call_once(once, [] { signal(SIGPIPE, SIG_IGN); });
}

ino_t inodeOf(SOCKET fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 ? st.st_ino : 0;
}

bool has(const Selection& s, long event) {
  return (s.events & event) != 0;
}

bool wantRead(const Selection& s) {
  return has(s, FD_READ) && s.readArmed && !s.finished;
}

bool wantClose(const Selection& s) {
  // FD_CLOSE waits until the data announced by FD_READ has been read.
  return has(s, FD_CLOSE) && s.closeArmed && !s.finished &&
         (s.readArmed || !has(s, FD_READ) || s.eofSeen);
}

bool wantWrite(const Selection& s) {
  return has(s, FD_WRITE) && s.writeArmed;
}

std::uint32_t wanted(const Selection& s) {
  switch (s.phase) {
    case Phase::Connecting:
      return EPOLLOUT;
    case Phase::Connected:
      return (wantRead(s) ? EPOLLIN : 0u) | (wantClose(s) ? EPOLLRDHUP : 0u) |
             (wantWrite(s) ? EPOLLOUT : 0u);
    case Phase::Listening:
      return has(s, FD_ACCEPT) && s.acceptArmed ? EPOLLIN : 0u;
    case Phase::Datagram:
      return (wantRead(s) ? EPOLLIN : 0u) | (wantWrite(s) ? EPOLLOUT : 0u);
    default:
      return 0;
  }
}

void update(Selection& s) {
  std::uint32_t want = s.parked ? 0 : wanted(s);
  if (want == s.registered) return;
  int epfd = s.owner->epollFd();
  epoll_event ev{};
  ev.events = want;
  ev.data.u64 = s.tag;
  if (want == 0) {
    epoll_ctl(epfd, EPOLL_CTL_DEL, s.fd, nullptr);
  } else if (s.registered == 0) {
    if (epoll_ctl(epfd, EPOLL_CTL_ADD, s.fd, &ev) != 0 && errno == EEXIST)
      epoll_ctl(epfd, EPOLL_CTL_MOD, s.fd, &ev);
  } else {
    if (epoll_ctl(epfd, EPOLL_CTL_MOD, s.fd, &ev) != 0 && errno == ENOENT)
      epoll_ctl(epfd, EPOLL_CTL_ADD, s.fd, &ev);
  }
  s.registered = want;
}

void unregister(Selection& s) {
  if (s.registered) epoll_ctl(s.owner->epollFd(), EPOLL_CTL_DEL, s.fd, nullptr);
  s.registered = 0;
}

void notify(const Selection& s, long event, int error) {
  detail::postToWindow(s.hwnd,
                       MSG{s.hwnd,
                           s.message,
                           static_cast<WPARAM>(s.fd),
                           WSAMAKESELECTREPLY(static_cast<int>(event), error),
                           {}},
                       s.tag);
}

void rearm(Selection& s) {
  s.parked = false;
  update(s);
}

// err is an errno value, 0 for success.
void completeConnect(Selection& s, int err) {
  if (err == 0) {
    s.phase = Phase::Connected;
    s.readArmed = s.closeArmed = s.writeArmed = true;
    s.eofSeen = s.finished = false;
  } else {
    s.phase = Phase::Failed;
  }
  if (has(s, FD_CONNECT)) notify(s, FD_CONNECT, wsaFromErrno(err));
  rearm(s);
}

int socketError(SOCKET fd) {
  int err = 0;
  socklen_t len = sizeof err;
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return errno;
  return err;
}

bool isConnected(SOCKET fd) {
  sockaddr_storage peer{};
  socklen_t len = sizeof peer;
  return getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) == 0;
}

// The phase of a socket selected for the first time. A TCP socket tells
// its state in one call, and every connection is selected afresh; anything
// else is asked step by step. False when s is no socket.
bool probePhase(SOCKET s, Phase& phase, bool& tcp) {
  tcp_info info{};
  socklen_t len = sizeof info;
  if (getsockopt(s, IPPROTO_TCP, TCP_INFO, &info, &len) == 0 && len >= 1) {
    tcp = true;
    // The states in which the kernel has no peer to name (getpeername).
    if (info.tcpi_state == TCP_LISTEN)
      phase = Phase::Listening;
    else if (info.tcpi_state != TCP_CLOSE && info.tcpi_state != TCP_SYN_SENT)
      phase = Phase::Connected;
    return true;
  }
  int type = 0;
  len = sizeof type;
  if (getsockopt(s, SOL_SOCKET, SO_TYPE, &type, &len) != 0) return false;
  int listening = 0;
  len = sizeof listening;
  if (type != SOCK_STREAM)
    phase = Phase::Datagram;
  else if (getsockopt(s, SOL_SOCKET, SO_ACCEPTCONN, &listening, &len) == 0 && listening)
    phase = Phase::Listening;
  else if (isConnected(s))
    phase = Phase::Connected;
  return true;
}

// Returns whether anything was posted.
bool onConnectedReady(Selection& s, std::uint32_t ev) {
  bool posted = false;
  if ((ev & EPOLLOUT) && wantWrite(s)) {
    notify(s, FD_WRITE, 0);
    s.writeArmed = false;
    posted = true;
  }
  bool read = wantRead(s), close = wantClose(s);
  if (!(ev & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) || !(read || close)) return posted;
  if (!(ev & (EPOLLRDHUP | EPOLLHUP | EPOLLERR))) {
    // Readable with no end or error in sight: data waits.
    if (!read) return posted;
    notify(s, FD_READ, 0);
    s.readArmed = false;
    return true;
  }
  // A peek tells waiting data from an orderly end from a reset.
  char byte;
  ssize_t n = ::recv(s.fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  int err = n < 0 ? errno : 0;
  if (n < 0 && (err == EAGAIN || err == EINTR)) return posted;
  // The kernel reports a reset once, and this peek has taken it.
  if (n < 0) s.resetError = wsaFromErrno(err);
  auto deliverClose = [&](int code) {
    notify(s, FD_CLOSE, code);
    s.closeArmed = s.readArmed = false;
    s.finished = true;
  };
  if (n > 0) {
    if (read) {
      notify(s, FD_READ, 0);
      s.readArmed = false;
    } else if (ev & (EPOLLRDHUP | EPOLLHUP)) {
      deliverClose(0);  // the application does not read; the peer has gone
    } else {
      return posted;
    }
  } else if (close) {
    deliverClose(n == 0 ? s.resetError : wsaFromErrno(err));
  } else if (read && !has(s, FD_CLOSE)) {
    // Without FD_CLOSE the end or the error shows through the next recv.
    notify(s, FD_READ, 0);
    s.readArmed = false;
  } else {
    return posted;
  }
  return true;
}

bool onReady(Selection& s, std::uint32_t ev) {
  switch (s.phase) {
    case Phase::Connecting: {
      if (!(ev & (EPOLLOUT | EPOLLERR | EPOLLHUP))) return false;
      int err = socketError(s.fd);
      // TCP reports a connecting socket writable only once it has left
      // SYN_SENT: with no error and no hang-up it is connected.
      const bool plainlyConnected = s.tcp && err == 0 && !(ev & (EPOLLERR | EPOLLHUP));
      if (err == 0 && !plainlyConnected && !isConnected(s.fd)) {
        if (!(ev & (EPOLLERR | EPOLLHUP))) return false;
        err = ECONNREFUSED;
      }
      completeConnect(s, err);
      return true;
    }
    case Phase::Connected:
      return onConnectedReady(s, ev);
    case Phase::Listening:
      if ((ev & EPOLLIN) && has(s, FD_ACCEPT) && s.acceptArmed) {
        notify(s, FD_ACCEPT, 0);
        s.acceptArmed = false;
        return true;
      }
      return false;
    case Phase::Datagram: {
      bool posted = false;
      if ((ev & (EPOLLIN | EPOLLERR)) && wantRead(s)) {
        notify(s, FD_READ, 0);  // an ICMP error shows through the next recvfrom
        s.readArmed = false;
        posted = true;
      }
      if ((ev & EPOLLOUT) && wantWrite(s)) {
        notify(s, FD_WRITE, 0);
        s.writeArmed = false;
        posted = true;
      }
      return posted;
    }
    default:
      return false;
  }
}

std::shared_ptr<Selection> findLocked(SOCKET fd) {
  auto& all = selections();
  auto it = all.byFd.find(fd);
  return it == all.byFd.end() ? nullptr : it->second;
}

void removeLocked(const std::shared_ptr<Selection>& s) {
  auto& all = selections();
  unregister(*s);
  all.byFd.erase(s->fd);
  all.byTag.erase(s->tag);
}

// inode: the socket's (inodeOf), when the caller has it already.
std::shared_ptr<Selection> addLocked(SOCKET fd, HWND hwnd, UINT message, long events,
                                     std::shared_ptr<ThreadQueue> owner, Phase phase,
                                     bool tcp, ino_t inode = 0) {
  auto& all = selections();
  auto s = std::make_shared<Selection>();
  s->fd = fd;
  s->inode = inode ? inode : inodeOf(fd);
  s->tag = all.nextTag++;
  s->hwnd = hwnd;
  s->message = message;
  s->events = events;
  s->owner = std::move(owner);
  s->phase = phase;
  s->tcp = tcp;
  s->writeArmed = phase == Phase::Connected || phase == Phase::Datagram;
  all.byFd[fd] = s;
  all.byTag[s->tag] = s;
  update(*s);
  return s;
}

// After a call that re-enables a notification: applies change to the
// socket's selection, if it has one.
template <class F>
void withSelection(SOCKET fd, F&& change) {
  auto& all = selections();
  std::lock_guard lock(all.mu);
  if (auto s = findLocked(fd)) {
    change(*s);
    rearm(*s);
  }
}

}  // namespace

namespace detail {

void onSocketReady(std::uint64_t tag, std::uint32_t events) {
  auto& all = selections();
  std::lock_guard lock(all.mu);
  auto it = all.byTag.find(tag);
  if (it == all.byTag.end()) return;  // closed meanwhile
  Selection& s = *it->second;
  bool posted = onReady(s, events);
  // Error and hang-up cannot be masked in epoll; when they bring nothing we
  // may report now, keep the socket out of the set until it is re-armed.
  if (!posted && (events & (EPOLLERR | EPOLLHUP))) s.parked = true;
  update(s);
}

void forgetSelectionsOf(const ThreadQueue* queue) {
  auto& all = selections();
  std::lock_guard lock(all.mu);
  std::vector<std::shared_ptr<Selection>> gone;
  for (auto& [fd, s] : all.byFd)
    if (s->owner.get() == queue) gone.push_back(s);
  for (auto& s : gone) removeLocked(s);
}

}  // namespace detail

int asyncSelect(SOCKET s, HWND hwnd, UINT message, long events) {
  // One call tells a socket from anything else and names it: a check costs
  // one call per select, and every connection is selected and deselected.
  struct stat st {};
  if (s < 0 || fstat(s, &st) != 0 || !S_ISSOCK(st.st_mode)) return setError(WSAENOTSOCK);
  auto owner = detail::ownerOf(hwnd);
  if (events != 0 && !owner) return setError(WSAEINVAL);
  ignoreSigpipe();

  auto& all = selections();
  std::lock_guard lock(all.mu);
  Phase phase = Phase::Idle;
  bool tcp = false;
  auto previous = findLocked(s);
  if (previous && previous->inode != st.st_ino) {
    // The old socket was closed behind our back; its notifications are stale.
    previous->owner->purgeTag(previous->tag);
    removeLocked(previous);
    previous.reset();
  }
  // A socket selected before is non-blocking already (deselecting leaves it
  // so, as on Windows).
  int nonBlocking = 1;
  if (!previous && ioctl(s, FIONBIO, &nonBlocking) != 0) return setError(wsaFromErrno(errno));
  if (previous) {
    phase = previous->phase;
    tcp = previous->tcp;
    removeLocked(previous);
  }
  if (events == 0) return 0;
  if ((!previous || phase == Phase::Idle) && !probePhase(s, phase, tcp))
    return setError(WSAENOTSOCK);
  addLocked(s, hwnd, message, events, std::move(owner), phase, tcp, st.st_ino);
  return 0;
}

namespace sock {

int WSAGetLastError() {
  return tl_lastError;
}
void WSASetLastError(int code) {
  tl_lastError = code;
}

SOCKET socket(int family, int type, int protocol) {
  ignoreSigpipe();
  SOCKET s = ::socket(family, type | SOCK_CLOEXEC, protocol);
  if (s < 0) setError(wsaFromErrno(errno));
  return s < 0 ? INVALID_SOCKET : s;
}

int connect(SOCKET s, const sockaddr* address, socklen_t length) {
  auto& all = selections();
  std::unique_lock lock(all.mu);
  auto sel = findLocked(s);
  if (!sel || sel->phase == Phase::Datagram || sel->phase == Phase::Listening) {
    lock.unlock();
    if (::connect(s, address, length) == 0) return 0;
    int err = errno;
    return setError(err == EINPROGRESS ? WSAEWOULDBLOCK : wsaFromErrno(err));
  }
  if (::connect(s, address, length) == 0) {
    completeConnect(*sel, 0);
    return 0;
  }
  int err = errno;
  switch (err) {
    case EINPROGRESS:
    case EAGAIN:
      sel->phase = Phase::Connecting;
      rearm(*sel);
      return setError(WSAEWOULDBLOCK);
    case ECONNREFUSED:
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ETIMEDOUT:
    case ECONNRESET:
      // Winsock reports the outcome of a non-blocking connect only through
      // FD_CONNECT, even when Linux knows it at once.
      completeConnect(*sel, err);
      return setError(WSAEWOULDBLOCK);
    default:
      return setError(wsaFromErrno(err));
  }
}

int listen(SOCKET s, int backlog) {
  if (::listen(s, backlog) != 0) return setError(wsaFromErrno(errno));
  withSelection(s, [](Selection& sel) {
    sel.phase = Phase::Listening;
    sel.acceptArmed = true;
  });
  return 0;
}

SOCKET accept(SOCKET s, sockaddr* address, socklen_t* length) {
  auto& all = selections();
  bool selected;
  {
    std::lock_guard lock(all.mu);
    selected = findLocked(s) != nullptr;
  }
  SOCKET n = ::accept4(s, address, length, SOCK_CLOEXEC | (selected ? SOCK_NONBLOCK : 0));
  int err = errno;
  std::lock_guard lock(all.mu);
  if (auto sel = findLocked(s)) {
    sel->acceptArmed = true;
    rearm(*sel);
    if (n >= 0) {
      if (auto stale = findLocked(n)) {  // closed behind our back
        stale->owner->purgeTag(stale->tag);
        removeLocked(stale);
      }
      addLocked(n, sel->hwnd, sel->message, sel->events, sel->owner, Phase::Connected, sel->tcp);
    }
  }
  if (n < 0) {
    setError(wsaFromErrno(err));
    return INVALID_SOCKET;
  }
  return n;
}

std::int64_t send(SOCKET s, const void* data, std::size_t length, int flags) {
  ssize_t n = ::send(s, data, length, flags | MSG_NOSIGNAL);
  if (n >= 0) return n;
  int err = errno;
  if (err == EAGAIN) noteWouldBlock(s);
  return setError(wsaFromErrno(err));
}

std::int64_t sendto(SOCKET s, const void* data, std::size_t length, int flags, const sockaddr* to,
                    socklen_t toLength) {
  ssize_t n = ::sendto(s, data, length, flags | MSG_NOSIGNAL, to, toLength);
  if (n >= 0) return n;
  int err = errno;
  if (err == EAGAIN) noteWouldBlock(s);
  return setError(wsaFromErrno(err));
}

namespace {

// Returns the error a recv that found the end reports instead (the reset
// that ended the connection, already taken from the kernel), or 0.
int afterReceive(SOCKET s, std::size_t length, ssize_t n, int err) {
  int reported = 0;
  withSelection(s, [&](Selection& sel) {
    if (n == 0 && length > 0 && sel.phase == Phase::Connected && sel.resetError != 0) {
      reported = sel.resetError;
      sel.readArmed = true;
      return;
    }
    if (n == 0 && length > 0 && sel.phase == Phase::Connected) {
      sel.eofSeen = true;  // the end is reported once, by FD_CLOSE
      return;
    }
    sel.readArmed = true;
    if (n < 0 && err != EAGAIN && err != EINTR && sel.phase == Phase::Connected)
      sel.resetError = wsaFromErrno(err);
  });
  return reported;
}

}  // namespace

std::int64_t recv(SOCKET s, void* data, std::size_t length, int flags) {
  ssize_t n = ::recv(s, data, length, flags);
  int err = errno;
  if (int reported = afterReceive(s, length, n, err)) return setError(reported);
  return n >= 0 ? n : setError(wsaFromErrno(err));
}

std::int64_t recvfrom(SOCKET s, void* data, std::size_t length, int flags, sockaddr* from,
                      socklen_t* fromLength) {
  ssize_t n = ::recvfrom(s, data, length, flags, from, fromLength);
  int err = errno;
  if (int reported = afterReceive(s, length, n, err)) return setError(reported);
  return n >= 0 ? n : setError(wsaFromErrno(err));
}

std::int64_t recvmsg(SOCKET s, msghdr* message, int flags) {
  ssize_t n = ::recvmsg(s, message, flags);
  int err = errno;
  std::size_t length = 0;
  for (std::size_t i = 0; i < message->msg_iovlen; ++i) length += message->msg_iov[i].iov_len;
  afterReceive(s, length, n, err);
  return n >= 0 ? n : setError(wsaFromErrno(err));
}

int closesocket(SOCKET s) {
  {
    auto& all = selections();
    std::lock_guard lock(all.mu);
    if (auto sel = findLocked(s)) {
      removeLocked(sel);
      sel->owner->purgeTag(sel->tag);
    }
  }
  if (::close(s) != 0) return setError(errno == EBADF ? WSAENOTSOCK : wsaFromErrno(errno));
  return 0;
}

void noteWouldBlock(SOCKET s) {
  withSelection(s, [](Selection& sel) { sel.writeArmed = true; });
}

}  // namespace sock
}  // namespace msg
