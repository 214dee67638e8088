// Scripted proxies on loopback: refusals, their events in order, and
// server bytes that arrive in the proxy's answer.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "net/ip_port.h"
#include "net/reply_lines.h"
#include "tests/net/loopback.h"

namespace {

using net::TinetipportFirewallTypes;
using net_test::LoopbackServer;
using net_test::sendAll;

// Blocks until n bytes are in or recv reports a close or an error, so a shorter result means the
// connection ended.
std::string readBytes(int fd, size_t n) {
  std::string got(n, '\0');
  size_t done = 0;
  while (done < n) {
    const ssize_t r = ::recv(fd, got.data() + done, n - done, 0);
    if (r <= 0) break;
    done += static_cast<size_t>(r);
  }
  got.resize(done);
  return got;
}

// The four handlers write to one vector, which lets a test compare the order between different
// events.
struct ProxiedClient {
  net::TinetIPPort port{nullptr};
  std::vector<std::string> events;
  explicit ProxiedClient(TinetipportFirewallTypes type, uint16_t proxyPort) {
    port.OnConnected = [this](vcl::TObject*, int code, const std::string& text) {
      events.push_back("Connected " + std::to_string(code) + " " + text);
    };
    port.OnDisconnected = [this](vcl::TObject*, int code, const std::string& text) {
      events.push_back("Disconnected " + std::to_string(code) + " " + text);
    };
    port.OnError = [this](vcl::TObject*, int code, const std::string& text) {
      events.push_back("Error " + std::to_string(code) + " " + text);
    };
    port.OnDataIn = [this](vcl::TObject*, std::string_view text, bool eol) {
      events.push_back("DataIn " + std::string(text) + (eol ? " eol" : " -"));
    };
    port.SetFirewallType(type);
    port.SetFirewallHost("127.0.0.1");
    port.SetFirewallPort(proxyPort);
  }
};

TEST(ProxyTest, Socks4RefusalRaisesErrorConnectedAndDisconnectedInOrder) {
  LoopbackServer proxy;
  std::thread peer([&] {
    const int fd = proxy.accept();
    // A SOCKS4 request with an empty user is 9 bytes: version, command, two for the port, four for
    // the address and a closing zero.
    readBytes(fd, 9);
    // The length is given because the reply contains zeros, at which a plain literal would end.
    // 0x5b is the SOCKS4 code for a refused request.
    sendAll(fd, std::string("\x00\x5b\0\0\0\0\0\0", 8));
    // Holds the socket open until the client closes, so the peer does not hang up first.
    readBytes(fd, 1);
    ::close(fd);
  });
  ProxiedClient c(TinetipportFirewallTypes::fwSOCKS4, proxy.port());
  c.port.Connect("127.0.0.1", 25);
  EXPECT_TRUE(net_test::pumpUntil([&] { return c.events.size() >= 3; }));
  peer.join();
  // The failure is reported as an error first, then as a Connected event with the same code 118,
  // and last as a disconnect with code 0.
  EXPECT_EQ(c.events, (std::vector<std::string>{"Error 118 firewall request rejected or failed",
                                                "Connected 118 [118] (no description available)",
                                                "Disconnected 0 OK"}));
}

TEST(ProxyTest, ServerBytesInTheProxysAnswerAreDelivered) {
  struct Case {
    TinetipportFirewallTypes type;
    size_t request;
    std::string answer;
  } cases[] = {
      {TinetipportFirewallTypes::fwTunnel, 33, "HTTP/1.0 200 Connection established\r\n\r\n220 hi\r\n"},
      {TinetipportFirewallTypes::fwSOCKS4, 9, std::string("\x00\x5a\0\0\0\0\0\0", 8) + "220 hi\r\n"},
  };
  for (const auto& k : cases) {
    LoopbackServer proxy;
    std::thread peer([&] {
      const int fd = proxy.accept();
      readBytes(fd, k.request);
      // A single send carries the proxy's answer and the server's first line, so the client has to
      // split them and pass the rest on as data.
      sendAll(fd, k.answer);
      readBytes(fd, 1);
      ::close(fd);
    });
    ProxiedClient c(k.type, proxy.port());
    c.port.SetEOL("\r\n");
    c.port.Connect("127.0.0.1", 25);
    EXPECT_TRUE(net_test::pumpUntil([&] { return c.events.size() >= 2; }));
    // Has to come before join: the peer sits in readBytes until the client closes.
    c.port.Disconnect();
    peer.join();
    ASSERT_GE(c.events.size(), 2u) << c.events[0] << static_cast<int>(k.type);
    EXPECT_EQ(c.events[0], "Connected 0 OK");
    EXPECT_EQ(c.events[1], "DataIn 220 hi eol");
  }
}

struct LineCore : net::IPPMsg {
  LineCore() : IPPMsg(net::IPPortWinsock(), nullptr, nullptr) {}
};

TEST(ProxyTest, BlockingConnectClosesARefusedTunnelAndSocks5DomainRepliesWork) {
  LoopbackServer proxy;
  std::string second;
  std::thread peer([&] {
    int fd = proxy.accept();
    readBytes(fd, 33);
    sendAll(fd, "HTTP/1.0 403 Filtered\r\nContent-Type: text/html\r\n\r\n<html>no</html>");
    EXPECT_EQ(readBytes(fd, 100), "");  // closed by the client
    ::close(fd);
    // The next connect is a fresh one: SOCKS5 with a domain-type reply.
    fd = proxy.accept();
    readBytes(fd, 3);
    sendAll(fd, std::string("\x05\x00", 2));
    second = readBytes(fd, 4 + 1 + 8 + 2);
    // Address type 3 is a name: 4 header bytes, the length byte 9, nine characters and a two-byte
    // port make 16. The client needs the length byte to find where "220 ready" begins.
    sendAll(fd, std::string("\x05\x00\x00\x03\x09mail.test\x00\x19", 16) + "220 ready\r\n");
    readBytes(fd, 1);
    ::close(fd);
  });
  LineCore c;
  c.SetEol("\r\n", 2);
  c.Negotiator().SetType(net::FirewallNegotiator::fwTunnel);
  c.Set(net::ipport::pFirewallHost, 0, net::CoreArg::Text("127.0.0.1"));
  c.Negotiator().SetPort(proxy.port());
  c.SetRemoteHost("mail.test");
  c.SetRemotePort(25);
  c.SetTimeout(5);
  c.ArmDeadline();
  EXPECT_EQ(c.ConnectAndWait(), 118);
  // With no socket left, the next ConnectAndWait opens a new connection and does not return 0 as
  // already connected.
  EXPECT_EQ(c.SocketHandle(), msg::INVALID_SOCKET);

  c.Negotiator().SetType(net::FirewallNegotiator::fwSOCKS5);
  c.Negotiator().SetPort(proxy.port());
  // The star is a marker for the client: the proxy gets the bare name, as address type 3.
  c.SetRemoteHost("*mail.test");
  ASSERT_EQ(c.ConnectAndWait(), 0);
  ASSERT_EQ(c.ReadReply(), 0);
  EXPECT_STREQ(c.LastReply(), "220 ready");
  c.Close(0);
  // The peer thread writes second, so it may be read only after join.
  peer.join();
  EXPECT_EQ(second, std::string("\x05\x01\x00\x03\x09mail.test\x00\x19", 15));
}

}  // namespace
