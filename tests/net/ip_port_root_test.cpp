// The TCP client behind a router that drops the traffic silently.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/ip_port.h"
#include "tests/net/loopback.h"
#include "tests/peers/net_namespace.h"

namespace {

TEST(IPPortRootTest, ABlockingConnectThatTimesOutGives301AndTheNextConnectWorks) {
  peers::RoutedClient net;
  net.router().run({"ip", "route", "add", "blackhole", "10.214.0.0/24"});
  peers::EnterNamespace inside(net.client());

  net::TinetIPPort port(nullptr);
  std::vector<std::string> events;
  port.OnConnected = [&](vcl::TObject*, int code, const std::string&) {
    events.push_back("Connected " + std::to_string(code));
  };
  port.SetTimeout(1);
  try {
    port.Connect("10.214.0.5", 80);
    FAIL() << "connected through a blackhole";
  } catch (const net::EinetIPPort& e) {
    EXPECT_EQ(e.Message(), "301: Timeout.");
  }
  // The abandoned attempt is closed: no socket, no late event.
  EXPECT_EQ(port.SocketHandle(), -1);
  net_test::pumpFor(100);
  EXPECT_TRUE(events.empty());

  net_test::LoopbackServer server;  // inside the client namespace
  port.Connect("127.0.0.1", server.port());
  EXPECT_TRUE(port.Connected());
  EXPECT_EQ(events, std::vector<std::string>{"Connected 0"});
  port.Disconnect();
}

TEST(IPPortRootTest, DisconnectClosesAConnectStillUnderWay) {
  peers::RoutedClient net;
  net.router().run({"ip", "route", "add", "blackhole", "10.214.0.0/24"});
  peers::EnterNamespace inside(net.client());

  net::TinetIPPort port(nullptr);
  port.Connect("10.214.0.5", 80);  // Timeout 0: pending
  EXPECT_NE(port.SocketHandle(), -1);
  port.Disconnect();
  EXPECT_EQ(port.SocketHandle(), -1);
  net_test::LoopbackServer server;
  EXPECT_NO_THROW(port.Connect("127.0.0.1", server.port()));  // no 104
}

}  // namespace
