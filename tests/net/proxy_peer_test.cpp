// The TCP client through real proxies on loopback, to an echo server.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/ip_port.h"
#include "tests/net/loopback.h"
#include "tests/peers/proxies.h"
#include "tests/peers/socat.h"

namespace {

using net::TinetipportFirewallTypes;

// Records the port's events and received text for comparison. The handlers capture this, so an
// instance must stay where it was built.
struct ProxyClient {
  net::TinetIPPort port{nullptr};
  std::vector<std::string> events;
  std::string data;

  ProxyClient(TinetipportFirewallTypes type, uint16_t proxyPort, const std::string& user = {},
         const std::string& password = {}) {
    port.OnConnected = [this](vcl::TObject*, int code, const std::string& text) {
      events.push_back("Connected " + std::to_string(code) + " " + text);
    };
    port.OnError = [this](vcl::TObject*, int code, const std::string& text) {
      events.push_back("Error " + std::to_string(code) + " " + text);
    };
    // A piece without eol is added unmarked, so "on" and then "e" with eol still gives "one|",
    // however the echo is split.
    port.OnDataIn = [this](vcl::TObject*, std::string_view text, bool eol) {
      data += text;
      if (eol) data += "|";
    };
    port.SetEOL("\n");
    port.SetFirewallType(type);
    port.SetFirewallHost("127.0.0.1");
    port.SetFirewallPort(proxyPort);
    port.SetFirewallUser(user);
    port.SetFirewallPassword(password);
    port.SetTimeout(10);
  }

  // Connects through the proxy, then echoes two lines.
  void echoThrough(const std::string& host, uint16_t echoPort) {
    ASSERT_NO_THROW(port.Connect(host, echoPort));
    ASSERT_TRUE(port.Connected());
    // No messages are pumped between Connect and this check, so the proxy handshake and
    // OnConnected must both be over when Connect returns.
    EXPECT_EQ(events, (std::vector<std::string>{"Connected 0 OK"}));
    port.Send("one\ntwo\n");
    EXPECT_TRUE(net_test::pumpUntil([&] { return data == "one|two|"; })) << data;
    port.Disconnect();
  }
};

TEST(ProxyPeerTest, TinyproxyTunnel) {
  peers::SocatServer echo("PIPE");
  peers::Tinyproxy proxy;
  ProxyClient c(TinetipportFirewallTypes::fwTunnel, proxy.port());
  c.echoThrough("127.0.0.1", echo.port());
}

TEST(ProxyPeerTest, MicrosocksSocks5WithAndWithoutLogin) {
  peers::SocatServer echo("PIPE");
  {
    // The block ends this client and proxy before the proxy that is given a login starts.
    peers::Microsocks proxy;
    ProxyClient c(TinetipportFirewallTypes::fwSOCKS5, proxy.port());
    c.echoThrough("127.0.0.1", echo.port());
  }
  peers::Microsocks proxy("alice", "wonder");
  ProxyClient c(TinetipportFirewallTypes::fwSOCKS5, proxy.port(), "alice", "wonder");
  // The name is resolved by the proxy.
  c.echoThrough("*localhost", echo.port());

  // A wrong password shows twice: Connect throws, and OnError records the failure as well.
  ProxyClient wrong(TinetipportFirewallTypes::fwSOCKS5, proxy.port(), "alice", "nope");
  EXPECT_THROW(wrong.port.Connect("127.0.0.1", echo.port()), net::EinetIPPort);
  // front() on an empty vector is undefined, so the test has to stop here if no event came.
  ASSERT_FALSE(wrong.events.empty());
  // rfind with position 0 is a prefix test; the text after the colon is left open.
  EXPECT_EQ(wrong.events.front().rfind("Error 118 firewall authentication failed: ", 0), 0u)
      << wrong.events.front();
}

TEST(ProxyPeerTest, DanteSocks4AndSocks5) {
  peers::SocatServer echo("PIPE");
  peers::Dante proxy;
  // One proxy instance serves both protocol versions; echoThrough disconnects v4 before v5
  // connects.
  ProxyClient v4(TinetipportFirewallTypes::fwSOCKS4, proxy.port());
  v4.echoThrough("127.0.0.1", echo.port());
  ProxyClient v5(TinetipportFirewallTypes::fwSOCKS5, proxy.port());
  v5.echoThrough("127.0.0.1", echo.port());
}

}  // namespace
