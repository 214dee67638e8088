// What the items manager's network tabs rely on of the internet components,
// member by member on loopback: the host lookup's completion and address,
// the TCP client's connected event for an open and a closed port (never
// blocking the caller), the SNMP name probe as it goes out, and the HTTP
// fetch's transfer and error events, redirects, time limit and interruption.

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "net/host_lookup.h"
#include "net/http_client.h"
#include "net/ip_port.h"
#include "net/snmp.h"
#include "net/snmp_message.h"
#include "tests/net/loopback.h"

namespace {

using net_test::LoopbackServer;
using net_test::pumpUntil;

TEST(ConsoleContract, HostLookupCompletesWithTheAddress) {
  net::TinetIPInfo info(nullptr);
  // -1 stands for "not finished yet"; 0 would not do, as it is the code of a successful lookup.
  int status = -1;
  info.OnRequestComplete = [&](vcl::TObject*, int, int code, const std::string&) { status = code; };
  info.SetHostName("localhost");  // from /etc/hosts
  ASSERT_TRUE(pumpUntil([&] { return status != -1; }));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(info.HostAddress(), "127.0.0.1");
}

TEST(ConsoleContract, ConnectedEventForAnOpenAndAClosedPort) {
  // Declared outside the loop so that it goes on listening. Nothing has to accept the connection,
  // since the kernel completes the handshake by itself.
  LoopbackServer open;
  const struct {
    uint16_t port;
    bool ok;
  } cases[] = {{open.port(), true}, {net_test::closedPort(), false}};
  for (const auto& c : cases) {
    net::TinetIPPort port(nullptr);
    std::string description;
    bool connected = false;
    // Success and failure both arrive through this event, and the text "OK" is what tells them
    // apart.
    port.OnConnected = [&](vcl::TObject*, int, const std::string& text) {
      description = text;
      connected = true;
    };
    port.Connect("127.0.0.1", c.port);
    EXPECT_FALSE(connected) << "the connect waits for nothing";
    ASSERT_TRUE(pumpUntil([&] { return connected; })) << c.port;
    EXPECT_EQ(description == "OK", c.ok) << description;
    EXPECT_EQ(port.RemotePort(), c.port);
    // The handler refers to description and connected, which are destroyed before port is, so the
    // connection is ended while both still exist.
    port.Disconnect();
  }
}

TEST(ConsoleContract, TheSnmpNameProbeGoesOutAsAGetRequest) {
  const int agent = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  // The port stays 0, which lets the kernel choose a free one; getsockname reads it back for
  // SetRemotePort.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(agent, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(agent, reinterpret_cast<sockaddr*>(&a), &len);

  net::TinetSNMP snmp(nullptr);
  snmp.SetRemotePort(ntohs(a.sin_port));
  snmp.SetObjCount(1);
  snmp.SetObjId(1, "1.3.6.1.2.1.1.5.0");
  snmp.SetRemoteHost("127.0.0.1");
  // Setting the action is what sends the datagram, so port, object and host have to be in place
  // before it.
  snmp.SetAction(net::TinetsnmpActions::snmpSendGetRequest);
  EXPECT_EQ(snmp.ObjCount(), 1);
  EXPECT_EQ(snmp.ObjId(1), "1.3.6.1.2.1.1.5.0");

  pollfd p{agent, POLLIN, 0};
  // The limit of five seconds keeps the test from hanging in recv if nothing was sent.
  ASSERT_EQ(::poll(&p, 1, 5000), 1);
  char buffer[1500];
  const ssize_t n = ::recv(agent, buffer, sizeof buffer, 0);
  ::close(agent);
  net::SnmpMessage message;
  ASSERT_EQ(net::ParseSnmpMessage(std::string_view(buffer, static_cast<size_t>(n)), message), 0);
  EXPECT_EQ(message.pduTag, net::kPduGetRequest);
  ASSERT_EQ(message.objects.size(), 1u);
  EXPECT_EQ(message.objects[0].oid, "1.3.6.1.2.1.1.5.0");
}

// Serves one scripted answer per connection, in order.
class Server {
 public:
  explicit Server(std::vector<std::string> answers) {
    // The answers are captured by copy because the thread outlives the constructor's argument.
    thread_ = std::thread([this, answers] {
      for (const std::string& answer : answers) {
        const int fd = server_.accept(8000);
        // Gives up after eight seconds without a client, so the join in the destructor comes to an
        // end.
        if (fd < 0) return;
        char buf[4096];
        std::string got;
        // The request may arrive in pieces, so this reads up to the blank line that ends its
        // headers before answering.
        while (got.find("\r\n\r\n") == std::string::npos) {
          const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
          if (n <= 0) break;
          got.append(buf, static_cast<size_t>(n));
        }
        // Holds the connection open without a reply until the client closes it, which makes recv
        // return 0.
        if (answer == "<silent>")
          while (::recv(fd, buf, sizeof buf, 0) > 0) {
          }
        else
          net_test::sendAll(fd, answer);
        ::close(fd);
      }
    });
  }
  // Waits until the script is played out, so a test should make as many connections as it gave
  // answers.
  ~Server() { thread_.join(); }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(server_.port()) + path;
  }

 private:
  // Declared before thread_, so the socket exists before the thread starts and goes after it.
  LoopbackServer server_;
  std::thread thread_;
};

// One fetch with its events collected. The handlers hold this, so an object must stay where it was
// built.
struct Fetch {
  net::TinetHTTP http{nullptr};
  std::string text, error, raised;
  Fetch() {
    http.SetFollowRedirects(net::TinethttpFollowRedirects::frAlways);
    http.SetTimeout(1);
    // Appends, because a body may come in several transfer events.
    http.OnTransfer = [this](vcl::TObject*, int, int, std::string_view t) { text += t; };
    http.OnError = [this](vcl::TObject*, int, const std::string& e) { error = e; };
  }
  // Turns the raised exception into its code, with 0 for success, and keeps the message in raised.
  int get(const std::string& url) {
    try {
      http.Get(url);
    } catch (const net::EinetHTTP& e) {
      raised = e.Message();
      return e.Code;
    }
    return 0;
  }
};

TEST(ConsoleContract, HttpFetchEventsRedirectsLimitAndInterruption) {
  {
    // The server is declared before the Fetch in these blocks, so the client is destroyed first
    // and its connection cannot hold up the server's join.
    Server server({"HTTP/1.0 302 Found\r\nLocation: /page\r\n\r\n",
                   "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<p>Welcome</p>"});
    Fetch f;
    EXPECT_EQ(f.get(server.url("/")), 0);
    EXPECT_EQ(f.text, "<p>Welcome</p>");
  }
  {
    Server server({"HTTP/1.0 404 Not Found\r\n\r\nno such page"});
    Fetch f;
    EXPECT_NE(f.get(server.url("/x")), 0);
    // A refused status is raised, not reported through the error event.
    EXPECT_NE(f.raised.find("404"), std::string::npos) << f.raised;
  }
  {
    Server server({"<silent>", "<silent>"});
    Fetch f;
    // 301 is the component's own code for an interrupted operation here, not the HTTP redirect
    // status. The limit of one second set in Fetch brings it about.
    EXPECT_EQ(f.get(server.url("/")), 301);
    // A limit far away: only the interruption ends the wait.
    f.http.SetTimeout(600);
    f.http.OnConnected = [&](vcl::TObject*, int, const std::string&) { f.http.Interrupt(); };
    EXPECT_EQ(f.get(server.url("/")), 301);
  }
}

}  // namespace
