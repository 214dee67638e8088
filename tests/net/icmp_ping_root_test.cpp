// The raw ICMP port and ping as root, inside network namespaces the test
// creates: a client namespace whose default route leads to a router
// namespace with unreachable, prohibit and blackhole routes. Nothing
// leaves the machine.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/icmp_message.h"
#include "net/icmp_port.h"
#include "net/ping.h"
#include "tests/net/net_test_support.h"
#include "tests/peers/net_namespace.h"

namespace {

using namespace std::chrono_literals;
using net_test::pumpUntil;
using net_test::raised;

constexpr const char* kRouter = "10.213.0.1";
constexpr const char* kUnreachable = "10.99.1.1";
constexpr const char* kProhibited = "10.99.2.1";
constexpr const char* kBlackhole = "10.99.3.1";

class IcmpRootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    net_ = std::make_unique<peers::RoutedClient>();
    const peers::NetNamespace& router = net_->router();
    router.run({"ip", "route", "add", "unreachable", "10.99.1.0/24"});
    router.run({"ip", "route", "add", "prohibit", "10.99.2.0/24"});
    router.run({"ip", "route", "add", "blackhole", "10.99.3.0/24"});
    router.run({"sysctl", "-q", "-w", "net.ipv4.icmp_ratelimit=0"});
    inside_ = std::make_unique<peers::EnterNamespace>(net_->client());
  }
  void TearDown() override {
    inside_.reset();
    net_.reset();
  }

  std::unique_ptr<peers::RoutedClient> net_;
  std::unique_ptr<peers::EnterNamespace> inside_;
};

TEST_F(IcmpRootTest, LoopbackAnswers) {
  net::TinetPing ping(nullptr);
  EXPECT_EQ(ping.PacketSize(), 64);
  EXPECT_EQ(ping.Timeout(), 10);
  EXPECT_EQ(ping.TypeOfService(), 8);
  ping.PingHost("127.0.0.1");
  EXPECT_EQ(ping.ResponseSource(), "127.0.0.1");
  EXPECT_EQ(ping.RemoteHost(), "127.0.0.1");
  EXPECT_GE(ping.ResponseTime(), 0);
  EXPECT_EQ(ping.SocketHandle(), -1);  // the socket lives for one ping only

  // An empty host is no ping and no error.
  ping.PingHost("");
  EXPECT_EQ(ping.ResponseSource(), "");
}

TEST_F(IcmpRootTest, AWorkerThreadPingsThroughTheOwnerThread) {
  // The items wizard pings from its worker with a component of the GUI
  // thread: the call runs where the component lives.
  net::TinetPing ping(nullptr);
  std::atomic<bool> done{false};
  std::string source;
  std::thread worker([&] {
    ping.PingHost("127.0.0.1");
    source = ping.ResponseSource();
    done = true;
  });
  EXPECT_TRUE(pumpUntil([&] { return done.load(); }));
  worker.join();
  EXPECT_EQ(source, "127.0.0.1");
}

TEST_F(IcmpRootTest, OwnRequestAndOtherIdentifiersAreIgnored) {
  // With echo answers off, all the raw socket sees of a loopback ping is
  // the request itself and a forged reply to someone else's identifier.
  net_->client().run({"sysctl", "-q", "-w", "net.ipv4.icmp_echo_ignore_all=1"});
  const int raw = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
  ASSERT_GE(raw, 0);
  std::thread forger([raw] {
    std::this_thread::sleep_for(200ms);
    const std::string reply =
        net::BuildIcmpMessage(0, 0, std::string("\x01\x02\x03\x04", 4) + "other");
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::sendto(raw, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  });
  net::TinetPing ping(nullptr);
  ping.SetTimeout(1);
  const auto r = raised([&] { ping.PingHost("127.0.0.1"); });
  forger.join();
  ::close(raw);
  EXPECT_EQ(r.code, 301);
  EXPECT_EQ(r.message, "301: Timeout.");
  EXPECT_EQ(ping.ResponseTime(), 0);
  EXPECT_EQ(ping.ResponseSource(), "");
}

TEST_F(IcmpRootTest, UnreachableAnswersFromTheRouter) {
  net::TinetPing ping(nullptr);
  ping.SetTimeout(5);
  const auto host = raised([&] { ping.PingHost(kUnreachable); });
  EXPECT_EQ(host.code, 127);
  EXPECT_EQ(host.message, "127: Host unreachable.");
  EXPECT_EQ(ping.ResponseSource(), kRouter);

  const auto prohibited = raised([&] { ping.PingHost(kProhibited); });
  EXPECT_EQ(prohibited.code, 127);
  EXPECT_EQ(prohibited.message, "127: Destination unreachable: 13.");
  EXPECT_EQ(ping.ResponseSource(), kRouter);

  // The router itself answers.
  ping.PingHost(kRouter);
  EXPECT_EQ(ping.ResponseSource(), kRouter);
}

TEST_F(IcmpRootTest, SilenceTimesOut) {
  net::TinetPing ping(nullptr);
  ping.SetTimeout(1);
  const auto r = raised([&] { ping.PingHost(kBlackhole); });
  EXPECT_EQ(r.message, "301: Timeout.");
  EXPECT_EQ(ping.ResponseTime(), 0);
  EXPECT_EQ(ping.ResponseSource(), "");
  // Started by writing RemoteHost, the same time-out reads as an interruption.
  EXPECT_EQ(raised([&] { ping.SetRemoteHost(kBlackhole); }).message, "301: Interrupted.");
}

TEST_F(IcmpRootTest, PortDefersCloseInsideDataIn) {
  net::TinetICMPPort port(nullptr);
  port.SetRemoteHost("127.0.0.1");
  port.SetMessageType(8);
  struct Seen {
    uint8_t type;
    std::string data;
    bool checksum;
    std::string source;
  };
  std::vector<Seen> seen;
  bool activeInside = false;
  port.OnDataIn = [&](vcl::TObject*, uint8_t type, uint8_t, const std::string& data, bool checksum,
                      const std::string& source) {
    seen.push_back({type, data, checksum, source});
    if (seen.size() == 1) {
      port.SetActive(false);
      activeInside = port.Active();
    }
  };
  port.SetActive(true);
  EXPECT_EQ(raised([&] { port.SetActive(true); }).message, "104: ICMPPort is already Active.");
  EXPECT_EQ(raised([&] { port.SetMaxMessageSize(100); }).code, 112);
  port.Send("123456789a");
  ASSERT_TRUE(pumpUntil([&] { return !port.Active(); }));
  EXPECT_TRUE(activeInside);
  // The request seen on loopback and the kernel's reply, both reported
  // before the socket closed.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].type, 8);
  EXPECT_EQ(seen[1].type, 0);
  for (const auto& s : seen) {
    EXPECT_EQ(s.data, "123456789a");
    EXPECT_TRUE(s.checksum);
    EXPECT_EQ(s.source, "127.0.0.1");
  }

  EXPECT_EQ(raised([&] { port.Send("x"); }).message,
            "109: ICMPPort must be Active for this operation.");
  port.SetMaxMessageSize(4);
  port.SetActive(true);
  EXPECT_EQ(raised([&] { port.Send("12345"); }).message,
            "118: Message can't be longer than MaxMessageSize.");
  port.SetActive(false);
}

TEST_F(IcmpRootTest, MessagesLongerThanTheBufferAreReportedNotCut) {
  net::TinetICMPPort port(nullptr);
  port.SetRemoteHost("127.0.0.1");
  port.SetMessageType(8);
  port.SetMaxMessageSize(64);
  std::vector<int> errors;
  int dataIn = 0;
  port.OnError = [&](vcl::TObject*, int code, const std::string& text) {
    errors.push_back(code);
    EXPECT_EQ(text, "Winsock error in recv()");
  };
  port.OnDataIn = [&](vcl::TObject*, uint8_t, uint8_t, const std::string&, bool,
                      const std::string&) { ++dataIn; };
  port.SetActive(true);
  // With its IP header the request no longer fits, nor does the reply.
  port.Send(std::string(60, 'x'));
  ASSERT_TRUE(pumpUntil([&] { return errors.size() == 2; }));
  EXPECT_EQ(errors[0], 10040);
  EXPECT_EQ(dataIn, 0);
  EXPECT_TRUE(port.Active());
  port.Send("fits");
  EXPECT_TRUE(pumpUntil([&] { return dataIn == 2; }));
}

TEST_F(IcmpRootTest, AddressZeroIsRefusedAndBroadcastIsSent) {
  net::TinetICMPPort port(nullptr);
  port.SetMessageType(8);
  port.SetActive(true);
  EXPECT_EQ(raised([&] { port.Send("data"); }).code, 10049);
  port.SetActive(false);
  // Inside the client namespace a broadcast reaches only the router link.
  port.SetRemoteHost("255.255.255.255");
  EXPECT_EQ(port.RemoteHost(), "255.255.255.255");
  port.SetActive(true);
  port.Send("1234broadcast");
  port.SetActive(false);
}

}  // namespace
