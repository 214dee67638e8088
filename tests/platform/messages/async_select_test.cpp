// Asynchronous select over real loopback sockets.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/messages/async_select.h"
#include "platform/messages/wsa_errors.h"
#include "tests/platform/messages/test_threads.h"

using namespace msg;
using messages_test::pumpFor;
using messages_test::pumpUntil;

namespace {

constexpr UINT kSocketMessage = WM_USER + 101;
constexpr long kAll = FD_CONNECT | FD_READ | FD_WRITE | FD_CLOSE;

class Socket {
 public:
  explicit Socket(SOCKET s = INVALID_SOCKET) : s_(s) {}
  Socket(Socket&& other) noexcept : s_(std::exchange(other.s_, INVALID_SOCKET)) {}
  Socket& operator=(Socket&& other) noexcept {
    std::swap(s_, other.s_);
    return *this;
  }
  ~Socket() {
    if (s_ >= 0) sock::closesocket(s_);
  }
  operator SOCKET() const { return s_; }

 private:
  SOCKET s_;
};

sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

std::uint16_t portOf(SOCKET s) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  return ntohs(a.sin_port);
}

Socket bound(int type) {
  Socket s(sock::socket(AF_INET, type, 0));
  sockaddr_in a = loopback(0);
  EXPECT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  return s;
}

Socket listener() {
  Socket s = bound(SOCK_STREAM);
  EXPECT_EQ(::listen(s, 16), 0);
  return s;
}

int connectTo(SOCKET s, std::uint16_t port) {
  sockaddr_in a = loopback(port);
  return sock::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
}

// A connected pair: first is ours, second the peer's end (plain, blocking).
std::pair<Socket, Socket> connectedPair() {
  Socket l = listener();
  Socket ours(sock::socket(AF_INET, SOCK_STREAM, 0));
  EXPECT_EQ(connectTo(ours, portOf(l)), 0);
  Socket peer(::accept(l, nullptr, nullptr));
  return {std::move(ours), std::move(peer)};
}

std::string eventName(int event) {
  switch (event) {
    case FD_READ:
      return "READ";
    case FD_WRITE:
      return "WRITE";
    case FD_ACCEPT:
      return "ACCEPT";
    case FD_CONNECT:
      return "CONNECT";
    case FD_CLOSE:
      return "CLOSE";
    default:
      return std::to_string(event);
  }
}

// Records the socket notifications it receives.
struct SocketWindow {
  struct Notice {
    SOCKET s;
    int event;
    int error;
    std::thread::id thread;
  };
  std::vector<Notice> notices;
  std::function<void(const Notice&)> onNotice;
  std::function<void()> onUser;
  Window window{[this](HWND, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == kSocketMessage) {
      Notice n{static_cast<SOCKET>(w), WSAGETSELECTEVENT(l), WSAGETSELECTERROR(l),
               std::this_thread::get_id()};
      notices.push_back(n);
      if (onNotice) onNotice(n);
    } else if (m == WM_USER && onUser) {
      onUser();
    }
    return 0;
  }};

  HWND hwnd() const { return window.handle(); }
  int count(SOCKET s, int event) const {
    int n = 0;
    for (const Notice& x : notices) n += x.s == s && x.event == event;
    return n;
  }
  // "CONNECT(0) WRITE(0) ..." for one socket.
  std::string story(SOCKET s) const {
    std::string out;
    for (const Notice& x : notices)
      if (x.s == s)
        out += (out.empty() ? "" : " ") + eventName(x.event) + "(" + std::to_string(x.error) + ")";
    return out;
  }
};

}  // namespace

TEST(AsyncSelect, ConnectFromAnotherThreadDeliversTheWholeStoryToTheOwner) {
  SocketWindow w;
  Socket l = listener();
  std::thread server([&] {
    int c = ::accept(l, nullptr, nullptr);
    ::send(c, "hello", 5, MSG_NOSIGNAL);
    ::close(c);
  });
  Socket s(sock::socket(AF_INET, SOCK_STREAM, 0));
  ASSERT_EQ(asyncSelect(s, w.hwnd(), kSocketMessage, kAll), 0);
  std::string data;
  w.onNotice = [&](const SocketWindow::Notice& n) {
    if (n.event != FD_READ) return;
    char buf[64];
    std::int64_t got = sock::recv(n.s, buf, sizeof buf);
    if (got > 0) data.append(buf, static_cast<std::size_t>(got));
  };
  std::thread([&] {
    int r = connectTo(s, portOf(l));
    EXPECT_TRUE(r == 0 || sock::WSAGetLastError() == WSAEWOULDBLOCK);
  }).join();

  ASSERT_TRUE(pumpUntil([&] { return w.count(s, FD_CLOSE) > 0; }));
  server.join();
  pumpFor(30);
  EXPECT_EQ(w.story(s), "CONNECT(0) WRITE(0) READ(0) CLOSE(0)");
  EXPECT_EQ(data, "hello");
  for (const auto& n : w.notices) EXPECT_EQ(n.thread, std::this_thread::get_id());
}

// A socket selected for the first time is taken as it stands: listening,
// connected (even with its peer gone), unconnected, or a datagram socket.
TEST(AsyncSelect, ASocketSelectedAfterTheFactStartsFromWhereItIs) {
  struct Case {
    const char* name;
    // Makes our socket; keep holds whatever must live as long.
    std::function<Socket(std::vector<Socket>& keep)> make;
    long events;
    // Done once the socket is selected.
    std::function<void(SOCKET ours)> then;
    const char* story;
  } cases[] = {
      {"listening TCP", [](std::vector<Socket>&) { return listener(); }, FD_ACCEPT,
       [](SOCKET ours) {
         Socket c(::socket(AF_INET, SOCK_STREAM, 0));
         sockaddr_in a = loopback(portOf(ours));
         ASSERT_EQ(::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
       },
       "ACCEPT(0)"},
      {"connected TCP",
       [](std::vector<Socket>& keep) {
         auto [ours, peer] = connectedPair();
         keep.push_back(std::move(peer));
         return std::move(ours);
       },
       kAll, nullptr, "WRITE(0)"},
      {"connected TCP whose peer has closed",
       [](std::vector<Socket>&) {
         auto [ours, peer] = connectedPair();
         return std::move(ours);
       },
       kAll, nullptr, "WRITE(0) CLOSE(0)"},
      {"unconnected TCP", [](std::vector<Socket>&) { return Socket(sock::socket(AF_INET, SOCK_STREAM, 0)); },
       kAll, nullptr, ""},
      {"connected Unix stream",
       [](std::vector<Socket>& keep) {
         int sv[2];
         EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
         keep.emplace_back(sv[1]);
         return Socket(sv[0]);
       },
       kAll, nullptr, "WRITE(0)"},
      {"UDP", [](std::vector<Socket>&) { return bound(SOCK_DGRAM); }, FD_READ | FD_WRITE, nullptr,
       "WRITE(0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SocketWindow w;
    std::vector<Socket> keep;
    Socket ours = c.make(keep);
    ASSERT_EQ(asyncSelect(ours, w.hwnd(), kSocketMessage, c.events), 0);
    if (c.then) c.then(ours);
    const std::size_t expected = std::string(c.story).empty()
                                     ? 0
                                     : static_cast<std::size_t>(
                                           std::count(c.story, c.story + std::strlen(c.story), ' ') + 1);
    pumpUntil([&] { return w.notices.size() >= expected; }, 2000);
    pumpFor(30);
    EXPECT_EQ(w.story(ours), c.story);
  }
}

TEST(AsyncSelect, RefusedConnectArrivesAsFdConnectWhenLinuxKnowsAtOnceOrLater) {
  // TCP on loopback learns of the refusal after connect() returned; a Unix
  // socket bound but not listening refuses inside connect() itself.
  SocketWindow w;
  std::uint16_t port;
  {
    Socket probe = bound(SOCK_STREAM);
    port = portOf(probe);
  }
  Socket tcp(sock::socket(AF_INET, SOCK_STREAM, 0));
  sockaddr_in tcpAddress = loopback(port);

  sockaddr_un unixAddress{};
  unixAddress.sun_family = AF_UNIX;
  std::string name = "vantorel-messages-" + std::to_string(::getpid());
  std::memcpy(unixAddress.sun_path + 1, name.data(), name.size());  // abstract name
  socklen_t unixLength = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  Socket notListening(sock::socket(AF_UNIX, SOCK_STREAM, 0));
  ASSERT_EQ(::bind(notListening, reinterpret_cast<sockaddr*>(&unixAddress), unixLength), 0);
  Socket local(sock::socket(AF_UNIX, SOCK_STREAM, 0));

  struct Case {
    SOCKET s;
    const sockaddr* address;
    socklen_t length;
  } cases[] = {
      {tcp, reinterpret_cast<sockaddr*>(&tcpAddress), sizeof tcpAddress},
      {local, reinterpret_cast<sockaddr*>(&unixAddress), unixLength},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(asyncSelect(c.s, w.hwnd(), kSocketMessage, kAll), 0);
    EXPECT_EQ(sock::connect(c.s, c.address, c.length), SOCKET_ERROR);
    EXPECT_EQ(sock::WSAGetLastError(), WSAEWOULDBLOCK);
    EXPECT_EQ(w.count(c.s, FD_CONNECT), 0);  // never inside connect itself
    ASSERT_TRUE(pumpUntil([&] { return w.count(c.s, FD_CONNECT) > 0; }));
    pumpFor(30);
    EXPECT_EQ(w.story(c.s), "CONNECT(10061)");
  }
}

TEST(AsyncSelect, ClosingDropsQueuedNotificationsBeforeTheNumberIsReused) {
  SocketWindow w;
  Socket l = listener();
  auto pair = connectedPair();
  Socket& ours = pair.first;
  Socket& peer = pair.second;
  SOCKET a = ours;
  ASSERT_EQ(asyncSelect(a, w.hwnd(), kSocketMessage, kAll), 0);
  ASSERT_TRUE(pumpUntil([&] { return w.count(a, FD_WRITE) == 1; }));
  w.notices.clear();

  ASSERT_EQ(::send(peer, "x", 1, 0), 1);
  pollfd p{a, POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 5000), 1);
  // This handler runs first; the step that dispatches it queues FD_READ
  // for a behind it.
  SOCKET reused = INVALID_SOCKET;
  w.onUser = [&] {
    ours = Socket();  // closesocket
    SOCKET c = sock::socket(AF_INET, SOCK_STREAM, 0);
    if (c != a) {
      ASSERT_EQ(::dup2(c, a), a);
      ::close(c);
    }
    reused = a;
    ASSERT_EQ(asyncSelect(reused, w.hwnd(), kSocketMessage, kAll), 0);
    connectTo(reused, portOf(l));
  };
  PostMessage(w.hwnd(), WM_USER, 0, 0);
  ASSERT_TRUE(pumpUntil([&] { return w.count(a, FD_WRITE) == 1; }));
  pumpFor(30);
  EXPECT_EQ(w.story(a), "CONNECT(0) WRITE(0)");
  sock::closesocket(reused);
}

TEST(AsyncSelect, ReadIsRearmedByRecvAndCloseWaitsForTheData) {
  SocketWindow w;
  auto [a, peer] = connectedPair();
  ASSERT_EQ(asyncSelect(a, w.hwnd(), kSocketMessage, FD_READ | FD_CLOSE), 0);
  ASSERT_EQ(::send(peer, "ab", 2, 0), 2);
  ASSERT_TRUE(pumpUntil([&] { return w.count(a, FD_READ) == 1; }));
  pumpFor(30);
  EXPECT_EQ(w.count(a, FD_READ), 1);  // no recv, no new FD_READ

  char c = 0;
  ASSERT_EQ(sock::recv(a, &c, 1), 1);
  EXPECT_EQ(c, 'a');
  ASSERT_TRUE(pumpUntil([&] { return w.count(a, FD_READ) == 2; }));  // "b" still waits
  ASSERT_EQ(sock::recv(a, &c, 1), 1);
  EXPECT_EQ(c, 'b');
  pumpFor(30);
  EXPECT_EQ(w.count(a, FD_READ), 2);

  // The peer sends its last byte and closes: FD_CLOSE only once it is read.
  ASSERT_EQ(::send(peer, "d", 1, 0), 1);
  peer = Socket();
  ASSERT_TRUE(pumpUntil([&] { return w.count(a, FD_READ) == 3; }));
  pumpFor(30);
  EXPECT_EQ(w.count(a, FD_CLOSE), 0);
  ASSERT_EQ(sock::recv(a, &c, 1), 1);
  ASSERT_TRUE(pumpUntil([&] { return w.count(a, FD_CLOSE) == 1; }));
  EXPECT_EQ(sock::recv(a, &c, 1), 0);
  pumpFor(30);
  EXPECT_EQ(w.story(a), "READ(0) READ(0) READ(0) CLOSE(0)");
}

TEST(AsyncSelect, WriteComesAgainOnlyAfterASendThatWouldBlock) {
  SocketWindow w;
  auto [a, peer] = connectedPair();
  ASSERT_EQ(asyncSelect(a, w.hwnd(), kSocketMessage, FD_WRITE), 0);
  ASSERT_TRUE(pumpUntil([&] { return w.count(a, FD_WRITE) == 1; }));
  ASSERT_EQ(sock::send(a, "x", 1), 1);
  pumpFor(30);
  EXPECT_EQ(w.count(a, FD_WRITE), 1);

  std::vector<char> chunk(1 << 16, 'z');
  std::int64_t sent = 0, n;
  while ((n = sock::send(a, chunk.data(), chunk.size())) > 0) sent += n;
  ASSERT_EQ(n, SOCKET_ERROR);
  EXPECT_EQ(sock::WSAGetLastError(), WSAEWOULDBLOCK);
  pumpFor(30);
  EXPECT_EQ(w.count(a, FD_WRITE), 1);

  std::thread drain([&, s = SOCKET(peer), total = sent + 1] {
    std::int64_t got = 0;
    while (got < total) {
      ssize_t r = ::recv(s, chunk.data(), chunk.size(), 0);
      if (r <= 0) break;
      got += r;
    }
  });
  ASSERT_TRUE(pumpUntil([&] { return w.count(a, FD_WRITE) == 2; }));
  drain.join();
}

TEST(AsyncSelect, AcceptIsRearmedByAcceptAndAcceptedSocketsInheritTheSelection) {
  SocketWindow w;
  Socket l = bound(SOCK_STREAM);
  // Selected before listen, as Winsock code usually does it.
  ASSERT_EQ(asyncSelect(l, w.hwnd(), kSocketMessage, FD_ACCEPT | FD_READ | FD_WRITE | FD_CLOSE), 0);
  ASSERT_EQ(sock::listen(l, 8), 0);
  Socket c1(::socket(AF_INET, SOCK_STREAM, 0)), c2(::socket(AF_INET, SOCK_STREAM, 0));
  sockaddr_in addr = loopback(portOf(l));
  ASSERT_EQ(::connect(c1, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::connect(c2, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

  ASSERT_TRUE(pumpUntil([&] { return w.count(l, FD_ACCEPT) == 1; }));
  pumpFor(30);
  EXPECT_EQ(w.count(l, FD_ACCEPT), 1);

  Socket n1(sock::accept(l, nullptr, nullptr));
  ASSERT_NE(SOCKET(n1), INVALID_SOCKET);
  ASSERT_TRUE(pumpUntil([&] { return w.count(l, FD_ACCEPT) == 2 && w.count(n1, FD_WRITE) == 1; }));
  ASSERT_EQ(::send(c1, "q", 1, 0), 1);
  ASSERT_TRUE(pumpUntil([&] { return w.count(n1, FD_READ) == 1; }));

  Socket n2(sock::accept(l, nullptr, nullptr));
  ASSERT_NE(SOCKET(n2), INVALID_SOCKET);
  ASSERT_TRUE(pumpUntil([&] { return w.count(n2, FD_WRITE) == 1; }));
  pumpFor(30);
  EXPECT_EQ(w.count(l, FD_ACCEPT), 2);
  EXPECT_EQ(w.story(n1), "WRITE(0) READ(0)");
}

TEST(AsyncSelect, ResetGivesCloseWithItsErrorAndSendingRaisesNoSignal) {
  SocketWindow w;
  auto [a, peer] = connectedPair();
  ASSERT_EQ(asyncSelect(a, w.hwnd(), kSocketMessage, FD_READ | FD_CLOSE), 0);
  linger abort{1, 0};
  ASSERT_EQ(::setsockopt(peer, SOL_SOCKET, SO_LINGER, &abort, sizeof abort), 0);
  peer = Socket();
  ASSERT_TRUE(pumpUntil([&] { return w.count(a, FD_CLOSE) == 1; }));
  pumpFor(30);
  EXPECT_EQ(w.story(a), "CLOSE(10054)");

  // Without MSG_NOSIGNAL or an ignored SIGPIPE this would end the process.
  EXPECT_EQ(sock::send(a, "x", 1), SOCKET_ERROR);
  int err = sock::WSAGetLastError();
  EXPECT_TRUE(err == WSAECONNRESET || err == WSAESHUTDOWN) << err;
}

TEST(AsyncSelect, AResetThatRecvMeetsFirstStillEndsInCloseWithTheError) {
  SocketWindow w;
  auto [a, peer] = connectedPair();
  ASSERT_EQ(asyncSelect(a, w.hwnd(), kSocketMessage, FD_READ | FD_CLOSE), 0);
  ASSERT_EQ(::send(peer, "x", 1, 0), 1);
  ASSERT_TRUE(pumpUntil([&] { return w.count(a, FD_READ) == 1; }));
  linger abort{1, 0};
  ASSERT_EQ(::setsockopt(peer, SOL_SOCKET, SO_LINGER, &abort, sizeof abort), 0);
  peer = Socket();
  pumpFor(30);
  // The handler reads only now, and meets the reset.
  char buf[8];
  std::int64_t n;
  while ((n = sock::recv(a, buf, sizeof buf)) > 0) {
  }
  ASSERT_EQ(n, SOCKET_ERROR);
  EXPECT_EQ(sock::WSAGetLastError(), WSAECONNRESET);
  ASSERT_TRUE(pumpUntil([&] { return w.count(a, FD_CLOSE) == 1; }));
  EXPECT_EQ(w.story(a), "READ(0) CLOSE(10054)");
}

TEST(AsyncSelect, DatagramsAreAnnouncedOneRecvfromAtATime) {
  SocketWindow w;
  Socket u = bound(SOCK_DGRAM);
  ASSERT_EQ(asyncSelect(u, w.hwnd(), kSocketMessage, FD_READ | FD_WRITE), 0);
  ASSERT_TRUE(pumpUntil([&] { return w.count(u, FD_WRITE) == 1; }));

  Socket sender(::socket(AF_INET, SOCK_DGRAM, 0));
  sockaddr_in to = loopback(portOf(u));
  for (const char* d : {"p1", "p2"})
    ASSERT_EQ(::sendto(sender, d, 2, 0, reinterpret_cast<sockaddr*>(&to), sizeof to), 2);
  ASSERT_TRUE(pumpUntil([&] { return w.count(u, FD_READ) == 1; }));
  pumpFor(30);
  EXPECT_EQ(w.count(u, FD_READ), 1);

  char buf[8];
  sockaddr_in from{};
  socklen_t fromLength = sizeof from;
  ASSERT_EQ(sock::recvfrom(u, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fromLength),
            2);
  EXPECT_EQ(std::string(buf, 2), "p1");
  EXPECT_EQ(ntohs(from.sin_port), portOf(sender));
  ASSERT_TRUE(pumpUntil([&] { return w.count(u, FD_READ) == 2; }));
  ASSERT_EQ(sock::recvfrom(u, buf, sizeof buf, 0, nullptr, nullptr), 2);
  EXPECT_EQ(std::string(buf, 2), "p2");
  pumpFor(30);
  EXPECT_EQ(w.story(u), "WRITE(0) READ(0) READ(0)");
}

TEST(AsyncSelect, BadArgumentsGiveWinsockErrors) {
  SocketWindow w;
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  Socket s(sock::socket(AF_INET, SOCK_STREAM, 0));
  struct Case {
    SOCKET s;
    HWND hwnd;
    int error;
  } cases[] = {
      {pipeFds[0], w.hwnd(), WSAENOTSOCK},
      {-1, w.hwnd(), WSAENOTSOCK},
      {s, HWND{~0ull}, WSAEINVAL},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(asyncSelect(c.s, c.hwnd, kSocketMessage, FD_READ), SOCKET_ERROR);
    EXPECT_EQ(sock::WSAGetLastError(), c.error);
  }
  EXPECT_EQ(connectTo(pipeFds[0], 1), SOCKET_ERROR);
  EXPECT_EQ(sock::WSAGetLastError(), WSAENOTSOCK);
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
  EXPECT_EQ(sock::closesocket(-1), SOCKET_ERROR);
}

TEST(AsyncSelect, ErrnoMapsToWinsockCodes) {
  struct Case {
    int err;
    int wsa;
  } cases[] = {
      {0, 0},
      {ECONNREFUSED, 10061},
      {EWOULDBLOCK, 10035},
      {ECONNRESET, 10054},
      {ETIMEDOUT, 10060},
      {EADDRINUSE, 10048},
      {ENOTCONN, 10057},
      {EHOSTUNREACH, 10065},
      {ENETUNREACH, 10051},
      {ENOTSOCK, 10038},
      {EMSGSIZE, 10040},
      {ENOENT, WSASYSCALLFAILURE},
  };
  for (const Case& c : cases) EXPECT_EQ(wsaFromErrno(c.err), c.wsa) << c.err;
}
