// The PING check in the real pass, inside a network namespace of the
// test's own (raw sockets need root): a reply raises nothing, a silent host
// exactly one "Timed Out", an empty or unspecified address the resolve text
// at once, names that do not resolve alert (PING and TCP/IP), and an echo
// request that cannot be sent (no route, no right to raw sockets) raises
// the item's alert with the error's text rather than passing it over.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "tests/engine/network_check_fixture.h"
#include "tests/peers/in_child.h"
#include "tests/peers/net_namespace.h"
#include "tests/peers/private_etc.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class PingCheck : public ::testing::Test, protected monitoring_testing::NetworkCheckFixture {
 protected:
  PingCheck() : net_("pc"), inside_(std::make_unique<peers::EnterNamespace>(net_)) {}
  ~PingCheck() override { inside_.reset(); }

  peers::NetNamespace net_;
  std::unique_ptr<peers::EnterNamespace> inside_;
};

TEST_F(PingCheck, ARepliedPingRaisesNothingByAddressOrName) {
  add("BYADDRESS", "PING", {"127.0.0.1", "2"});
  add("BYNAME", "PING", {"localhost", "2"});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THAT(pass(), IsEmpty());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_THAT(host->statusTexts, ::testing::Contains("Now Checking: DOM\\\\BYNAME - PING - localhost"));
}

TEST_F(PingCheck, ASilentHostTimesOutOnce) {
  // The raw socket still sees our own request to 127.0.0.1: it is no reply.
  net_.run({"sysctl", "-q", "-w", "net.ipv4.icmp_echo_ignore_all=1"});
  add("SILENT", "PING", {"127.0.0.1", "1"});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THAT(pass(), ElementsAre("PING: Timed Out"));
  // The limit is in seconds.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
}

TEST_F(PingCheck, AnEmptyOrUnspecifiedAddressRaisesTheResolveTextAtOnce) {
  add("EMPTY", "PING", {"", "5"});
  add("ZERO", "PING", {"0.0.0.0", "5"});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THAT(pass(), ElementsAre("PING: Error resolving IP address for server DOM\\\\EMPTY",
                                  "PING: Error resolving IP address for server DOM\\\\ZERO"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST_F(PingCheck, NamesThatDoNotResolveAlert) {
  testing_support::TempDir etc;
  // The pass runs in a child whose /etc knows only localhost.
  const std::string out = peers::inPrivateEtc(etc, [] {
    monitoring_testing::NetworkCheckFixture child;
    child.add("NOPING", "PING", {"no-such-host.vantorel.test", "1"});
    child.add("NOPORT", "TCP/IP", {"no-such-host.vantorel.test", "x", "80"});
    std::string lines;
    for (const std::string& alert : child.pass()) lines += alert + "\n";
    return lines;
  });
  EXPECT_EQ(out,
            "PING: Error resolving IP address for server DOM\\\\NOPING\n"
            "TCP/IP: Failed to Connect to Port: 80\n");
}

// The namespace has only its loopback: no route to any other network.
TEST_F(PingCheck, NoRouteRaisesThePingAlertWithTheErrorsText) {
  add("NOROUTE", "PING", {"10.213.77.5", "1"});
  add("LOCAL", "PING", {"127.0.0.1", "1"});
  const auto start = std::chrono::steady_clock::now();
  const std::vector<std::string> alerts = pass();
  ASSERT_EQ(alerts.size(), 1u) << ::testing::PrintToString(alerts);
  EXPECT_THAT(alerts[0], ::testing::StartsWith("PING: 10051"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

// Without CAP_NET_RAW (in a child that gave it up) the raw socket cannot
// be opened: every PING item alerts with the error's text.
TEST_F(PingCheck, NoRightToRawSocketsRaisesThePingAlert) {
  const std::string out = peers::inChild([] {
    if (!peers::dropCapability(CAP_NET_RAW)) return std::string("cannot drop CAP_NET_RAW");
    monitoring_testing::NetworkCheckFixture child;
    child.add("NORIGHT", "PING", {"127.0.0.1", "1"});
    std::string lines;
    for (const std::string& alert : child.pass()) lines += alert + "\n";
    return lines;
  });
  EXPECT_THAT(out, ::testing::StartsWith("PING: 10013")) << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
}

}  // namespace
