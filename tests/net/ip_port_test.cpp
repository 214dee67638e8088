// The TCP client against loopback servers of the test.

#include "net/ip_port.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "net/tcp_connection.h"
#include "platform/messages/send.h"
#include "platform/messages/wait.h"
#include "platform/messages/window.h"
#include "tests/net/loopback.h"

namespace {

using net_test::LoopbackServer;
using net_test::pumpFor;
using net_test::pumpUntil;
using net_test::sendAll;

struct Piece {
  std::string text;
  bool eol;
  friend bool operator==(const Piece&, const Piece&) = default;
};

// A component with every event recorded.
struct PortRecorder {
  net::TinetIPPort port{nullptr};
  std::vector<std::string> events;
  std::vector<Piece> pieces;
  bool disconnected = false;

  PortRecorder() {
    port.OnConnected = [this](vcl::TObject*, int code, const std::string& text) {
      events.push_back("Connected " + std::to_string(code) + " " + text);
    };
    port.OnDisconnected = [this](vcl::TObject*, int code, const std::string& text) {
      events.push_back("Disconnected " + std::to_string(code) + " " + text);
      disconnected = true;
    };
    port.OnError = [this](vcl::TObject*, int code, const std::string& text) {
      events.push_back("Error " + std::to_string(code) + " " + text);
    };
    port.OnDataIn = [this](vcl::TObject*, std::string_view text, bool eol) {
      pieces.push_back({std::string(text), eol});
    };
  }

  // Connects (without Timeout) and returns the server's side.
  int connect(LoopbackServer& server) {
    port.Connect("127.0.0.1", server.port());
    const int fd = server.accept();
    EXPECT_TRUE(pumpUntil([&] { return port.Connected(); }));
    return fd;
  }
};

TEST(IPPortTest, NumbersFollowTheAlphabeticalOrderOfTheNames) {
  EXPECT_EQ(net::ipport::pEOL, 5);
  EXPECT_EQ(net::ipport::pFirewallHost, 7);
  EXPECT_EQ(net::ipport::pRemotePort, 20);
  EXPECT_EQ(net::ipport::pTimeout, 22);
  EXPECT_EQ(net::ipport::pWinsockStatus, 28);
  EXPECT_EQ(net::ipport::mSend, 4);
  EXPECT_EQ(net::ipport::eReadyToSend, 5);
}

TEST(IPPortTest, DefaultsAndPublishedProperties) {
  net::TinetIPPort port(nullptr);
  EXPECT_TRUE(port.WinsockLoaded());
  EXPECT_EQ(port.FirewallPort(), 80);
  EXPECT_EQ(port.MaxLineLength(), 2048);
  EXPECT_TRUE(port.Linger());
  EXPECT_EQ(port.SocketHandle(), -1);
  EXPECT_EQ(port.RemoteHost(), "");
  port.SetFirewallType(net::TinetipportFirewallTypes::fwSOCKS5);
  EXPECT_EQ(port.FirewallPort(), 1080);
  port.SetFirewallPort(3128);
  EXPECT_EQ(port.FirewallPort(), 3128);
  port.SetFirewallUser(std::string(300, 'u'));
  EXPECT_EQ(port.FirewallUser().size(), 255u);

  const vcl::TPropInfo* p = port.ClassType().FindProp("FirewallType");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Enum->NameOf(p->GetOrd(&port)), "fwSOCKS5");
  ASSERT_NE(port.ClassType().FindProp("RemotePort"), nullptr);
  // Read-only texts take writes from form loading without effect.
  port.ClassType().FindProp("WinsockStatus")->SetStr(&port, "x");
  EXPECT_NE(port.WinsockStatus(), "x");
}

TEST(IPPortTest, ConnectWithoutAddressOrPortFailsWithTheTexts) {
  net::TinetIPPort port(nullptr);
  try {
    port.Connect("", 21);
    FAIL();
  } catch (const net::EinetIPPort& e) {
    EXPECT_EQ(e.Message(), "102: The RemoteHost address is invalid (0.0.0.0).");
  }
  try {
    port.Connect("127.0.0.1", 0);
    FAIL();
  } catch (const net::EinetIPPort& e) {
    EXPECT_EQ(e.Message(), "116: RemotePort can't be zero. Please specify a valid service port number.");
  }
}

TEST(IPPortTest, LinesSplitAtTheEolAndTheRestArrivesAtTheClose) {
  LoopbackServer server;
  PortRecorder r;
  r.port.SetEOL("\r\n");
  const int fd = r.connect(server);
  EXPECT_EQ(r.events, std::vector<std::string>{"Connected 0 OK"});
  sendAll(fd, "ab\r\ncd");
  ASSERT_TRUE(pumpUntil([&] { return r.pieces.size() == 1; }));
  pumpFor(30);
  EXPECT_EQ(r.pieces, (std::vector<Piece>{{"ab", true}}));
  ::close(fd);
  ASSERT_TRUE(pumpUntil([&] { return r.disconnected; }));
  EXPECT_EQ(r.pieces, (std::vector<Piece>{{"ab", true}, {"cd", false}}));
  EXPECT_EQ(r.events.back(), "Disconnected 0 OK");
  EXPECT_FALSE(r.port.Connected());
  EXPECT_EQ(r.port.SocketHandle(), -1);
}

TEST(IPPortTest, ALineLongerThanTheBufferArrivesInBufferSizedPieces) {
  for (bool eolFirst : {true, false}) {
    SCOPED_TRACE(eolFirst);
    LoopbackServer server;
    PortRecorder r;
    r.port.SetEOL("\r\n");
    const int fd = r.connect(server);
    const std::string line(5000, 'x');
    sendAll(fd, eolFirst ? line + "\r\n" : line);
    ::close(fd);
    ASSERT_TRUE(pumpUntil([&] { return r.disconnected; }));
    ASSERT_EQ(r.pieces.size(), 3u);
    EXPECT_EQ(r.pieces[0].text.size(), 2048u);
    EXPECT_FALSE(r.pieces[0].eol);
    EXPECT_EQ(r.pieces[1].text.size(), 2048u);
    EXPECT_FALSE(r.pieces[1].eol);
    EXPECT_EQ(r.pieces[2].text.size(), 904u);
    EXPECT_EQ(r.pieces[2].eol, eolFirst);
  }
}

TEST(IPPortTest, WithoutEolEveryChunkIsALine) {
  LoopbackServer server;
  PortRecorder r;
  const int fd = r.connect(server);
  sendAll(fd, "one\r\ntwo");
  ASSERT_TRUE(pumpUntil([&] { return !r.pieces.empty(); }));
  EXPECT_EQ(r.pieces, (std::vector<Piece>{{"one\r\ntwo", true}}));
  ::close(fd);
}

TEST(IPPortTest, DisconnectInsideOnDataInDeliversTheBufferedLinesFirst) {
  LoopbackServer server;
  PortRecorder r;
  r.port.SetEOL("\n");
  r.port.OnDataIn = [&](vcl::TObject*, std::string_view text, bool eol) {
    r.pieces.push_back({std::string(text), eol});
    if (r.pieces.size() == 1) {
      r.port.Disconnect();
      r.events.push_back("Disconnect returned");
    }
  };
  const int fd = r.connect(server);
  sendAll(fd, "a\nb\nc\n");
  ASSERT_TRUE(pumpUntil([&] { return r.disconnected; }));
  EXPECT_EQ(r.pieces, (std::vector<Piece>{{"a", true}, {"b", true}, {"c", true}}));
  EXPECT_EQ(r.events,
            (std::vector<std::string>{"Connected 0 OK", "Disconnect returned", "Disconnected 0 OK"}));
  char byte;
  EXPECT_EQ(::recv(fd, &byte, 1, 0), 0);  // the peer sees the close
  ::close(fd);
}

TEST(IPPortTest, ARefusalGivesOnlyOnConnectedWithItsCode) {
  PortRecorder r;
  r.port.Connect("127.0.0.1", net_test::closedPort());  // returns at once
  ASSERT_TRUE(pumpUntil([&] { return !r.events.empty(); }));
  pumpFor(50);
  EXPECT_EQ(r.events, std::vector<std::string>{"Connected 10061 [10061] Connection refused"});
  EXPECT_EQ(r.port.SocketHandle(), -1);

  // Blocking: the refusal is the method's result.
  r.port.SetTimeout(5);
  try {
    r.port.Connect("127.0.0.1", net_test::closedPort());
    FAIL();
  } catch (const net::EinetIPPort& e) {
    EXPECT_EQ(e.Code, 10061);
  }
}

TEST(IPPortTest, RemotePortAndLocalPortCannotChangeWhileConnected) {
  LoopbackServer server;
  PortRecorder r;
  const int fd = r.connect(server);
  try {
    r.port.SetRemotePort(1);
    FAIL();
  } catch (const net::EinetIPPort& e) {
    EXPECT_EQ(e.Code, 100);
    EXPECT_EQ(e.Message(), "100: You cannot change the RemotePort at this time. A connection is in progress.");
  }
  EXPECT_EQ(r.port.RemotePort(), server.port());
  EXPECT_THROW(r.port.SetRemoteHost("127.0.0.2"), net::EinetIPPort);
  EXPECT_THROW(r.port.SetLocalPort(1), net::EinetIPPort);
  EXPECT_EQ(r.port.LocalHost(), "127.0.0.1");
  EXPECT_NE(r.port.LocalPort(), 0);
  EXPECT_THROW(r.port.Connect("127.0.0.1", server.port()), net::EinetIPPort);  // 104
  ::close(fd);
}

TEST(IPPortTest, AcceptDataOffKeepsTheDataUntilItIsOnAgain) {
  LoopbackServer server;
  PortRecorder r;
  r.port.SetEOL("\n");
  const int fd = r.connect(server);
  r.port.SetAcceptData(false);
  sendAll(fd, "held\n");
  pumpFor(100);
  EXPECT_TRUE(r.pieces.empty());
  r.port.SetAcceptData(true);
  ASSERT_TRUE(pumpUntil([&] { return !r.pieces.empty(); }));
  EXPECT_EQ(r.pieces, (std::vector<Piece>{{"held", true}}));
  ::close(fd);
}

// A peer that sends as fast as it is read does not keep the thread in one
// notification (its windows and timers unserved): past a share, the rest
// waits for the next FD_READ, and what the thread had queued meanwhile runs
// in between. All of it arrives, in order.
TEST(IPPortTest, AFloodIsReadInTurnsWithTheThreadsOtherMessagesBetween) {
  LoopbackServer server;
  PortRecorder r;
  std::string received;
  std::size_t receivedWhenQueuedRan = 0;
  bool queuedRan = false;
  msg::Window queued([&](msg::HWND, msg::UINT m, msg::WPARAM, msg::LPARAM) -> msg::LRESULT {
    if (m != msg::WM_USER) return 0;
    receivedWhenQueuedRan = received.size();
    queuedRan = true;
    return 0;
  });
  r.port.OnDataIn = [&](vcl::TObject*, std::string_view text, bool) {
    if (received.empty()) msg::PostMessage(queued.handle(), msg::WM_USER, 0, 0);
    received.append(text);
  };
  const int fd = r.connect(server);
  // The kernel's buffers fill first: with all of that waiting, a loop that
  // read until nothing is left would take it in one notification.
  r.port.SetAcceptData(false);
  std::string flood(std::size_t{4} << 20, '\0');
  for (std::size_t i = 0; i < flood.size(); ++i) flood[i] = static_cast<char>('a' + i % 23);
  std::thread writer([&] { sendAll(fd, flood); });
  pumpFor(300);
  r.port.SetAcceptData(true);
  ASSERT_TRUE(pumpUntil([&] { return received.size() == flood.size(); }, 60000))
      << received.size();
  writer.join();
  EXPECT_TRUE(received == flood);
  EXPECT_TRUE(queuedRan);
  EXPECT_LE(receivedWhenQueuedRan, 2 * net::TcpConnection::kReceivedPerNotification);
  ::close(fd);
}

TEST(IPPortTest, SendAndBytesSent) {
  LoopbackServer server;
  PortRecorder r;
  const int fd = r.connect(server);
  r.port.Send("hello");
  EXPECT_EQ(r.port.BytesSent(), 5);
  r.port.SetDataToSend("!");
  char buffer[16] = {};
  size_t got = 0;
  while (got < 6) {
    const ssize_t n = ::recv(fd, buffer + got, sizeof buffer - got, 0);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  EXPECT_EQ(std::string(buffer, got), "hello!");
  r.port.Disconnect();
  EXPECT_EQ(r.events.back(), "Disconnected 0 OK");
  try {
    r.port.Send("x");
    FAIL();
  } catch (const net::EinetIPPort& e) {
    EXPECT_EQ(e.Message(), "10057: [10057] Socket is not connected");
  }
  ::close(fd);
}

// What is sent goes out at once (no wait for the peer's ACK of the last
// segment), and the socket has the options its properties say.
TEST(IPPortTest, AConnectionSendsAtOnceWithTheOptionsOfItsProperties) {
  for (bool keepAlive : {false, true}) {
    SCOPED_TRACE(keepAlive);
    LoopbackServer server;
    PortRecorder r;
    r.port.SetKeepAlive(keepAlive);
    const int fd = r.connect(server);
    auto option = [&](int level, int name) {
      int value = -1;
      socklen_t length = sizeof value;
      ::getsockopt(r.port.SocketHandle(), level, name, &value, &length);
      return value;
    };
    EXPECT_EQ(option(IPPROTO_TCP, TCP_NODELAY), 1);
    EXPECT_EQ(option(SOL_SOCKET, SO_KEEPALIVE) != 0, keepAlive);
    EXPECT_NE(option(SOL_SOCKET, SO_OOBINLINE), 0);
    linger l{};
    socklen_t length = sizeof l;
    ::getsockopt(r.port.SocketHandle(), SOL_SOCKET, SO_LINGER, &l, &length);
    EXPECT_EQ(l.l_onoff, 0);  // Linger True: a graceful close
    r.port.Disconnect();
    ::close(fd);
  }
}

TEST(IPPortTest, LingerFalseMakesThePeerSeeAReset) {
  for (bool linger : {true, false}) {
    SCOPED_TRACE(linger);
    LoopbackServer server;
    PortRecorder r;
    r.port.SetLinger(linger);
    const int fd = r.connect(server);
    r.port.Disconnect();
    char byte;
    const ssize_t n = ::recv(fd, &byte, 1, 0);
    if (linger) {
      EXPECT_EQ(n, 0);
    } else {
      EXPECT_EQ(n, -1);
      EXPECT_EQ(errno, ECONNRESET);
    }
    ::close(fd);
  }
}

TEST(IPPortTest, CallsFromAnotherThreadRunOnTheOwnerThread) {
  LoopbackServer server;
  std::atomic<bool> stop{false};
  net::TinetIPPort* port = nullptr;
  std::atomic<uint64_t> handlerThread{0};
  uint64_t ownerThread = 0;
  std::atomic<bool> ready{false};
  std::thread owner([&] {
    ownerThread = msg::currentThreadId();
    port = new net::TinetIPPort(nullptr);
    port->OnConnected = [&](vcl::TObject*, int, const std::string&) { handlerThread = msg::currentThreadId(); };
    ready = true;
    while (!stop) msg::waitStep(10);
    delete port;
  });
  while (!ready) std::this_thread::yield();
  port->SetTimeout(5);
  port->SetEOL("\n");
  EXPECT_EQ(port->EOL(), "\n");
  port->Connect("127.0.0.1", server.port());  // blocking, on the owner thread
  EXPECT_TRUE(port->Connected());
  EXPECT_EQ(handlerThread.load(), ownerThread);
  try {
    port->SetRemotePort(9);
    FAIL();
  } catch (const net::EinetIPPort& e) {  // the exception crosses back as it is
    EXPECT_EQ(e.Code, 100);
  }
  const int fd = server.accept();
  port->Disconnect();
  stop = true;
  owner.join();
  ::close(fd);
}

TEST(IPPortTest, QuitDuringABlockingSendEndsItAndStaysQueued) {
  LoopbackServer server;
  PortRecorder r;
  r.port.SetOutBufferSize(4096);
  const int fd = r.connect(server);  // the server never reads
  r.port.SetTimeout(30);
  msg::PostQuitMessage(4);
  try {
    r.port.Send(std::string(16 << 20, 'q'));
    FAIL();
  } catch (const net::EinetIPPort& e) {
    EXPECT_EQ(e.Code, 301);
  }
  msg::MSG m;
  ASSERT_TRUE(msg::PeekMessage(m));
  EXPECT_EQ(m.message, msg::WM_QUIT);
  EXPECT_EQ(m.wParam, 4u);
  ::close(fd);
}

TEST(IPPortTest, AMissingWinsockLibraryLeavesWinsockNotLoaded) {
  net::TinetIPPort port(nullptr);
  port.SetWinsockLoaded(false);
  port.SetWinsockPath("missing.dll");
  EXPECT_NO_THROW(port.SetWinsockLoaded(true));
  EXPECT_FALSE(port.WinsockLoaded());
  EXPECT_EQ(port.WinsockInfo(), "Could not load Winsock DLL.");
  EXPECT_EQ(port.WinsockPath(), "missing.dll");
  // Every socket call now fails as Winsock not started.
  try {
    port.Connect("127.0.0.1", 1);
    FAIL();
  } catch (const net::EinetIPPort& e) {
    EXPECT_EQ(e.Code, 102);  // nothing resolves without Winsock
  }
  port.SetWinsockPath("");
  port.SetWinsockLoaded(true);
  EXPECT_TRUE(port.WinsockLoaded());
}

}  // namespace
