// TinetHTTP against Python's http.server, directly and through tinyproxy
// (as a forward proxy and as a CONNECT tunnel).

#include <gtest/gtest.h>

#include <string>

#include "net/http_client.h"
#include "tests/peers/daemon.h"
#include "tests/peers/proxies.h"
#include "tests/support/temp_dir.h"

namespace {

struct WebServer {
  testing_support::TempDir dir;
  std::unique_ptr<peers::Daemon> daemon;
  WebServer() {
    dir.write("page.html", "<html>" + std::string(3000, 'p') + "</html>");
    const uint16_t port = peers::freeLoopbackPort();
    daemon = std::make_unique<peers::Daemon>(
        std::vector<std::string>{"/usr/bin/python3", "-m", "http.server", "--bind", "127.0.0.1", "--directory",
                                 dir.str(), std::to_string(port)},
        port);
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(daemon->port()) + path;
  }
};

TEST(HttpClientPeerTest, PythonHttpServerDirectAndThroughTinyproxy) {
  WebServer web;
  net::TinetHTTP http(nullptr);
  http.SetTimeout(10);
  testing_support::TempDir out;
  http.SetLocalFile(out.str() + "/copy.html");
  http.Get(web.url("/page.html"));
  EXPECT_EQ(http.StatusLine().substr(9, 3), "200");
  EXPECT_EQ(http.TransferredData().size(), 3013u);
  EXPECT_EQ(testing_support::readFile(out.path() / "copy.html").size(), 3013u);
  EXPECT_THROW(http.Get(web.url("/missing")), net::EinetHTTP);
  EXPECT_EQ(http.StatusLine().substr(9, 3), "404");

  peers::Tinyproxy proxy;
  http.SetLocalFile("");
  http.SetProxyServer("127.0.0.1");
  http.SetProxyPort(proxy.port());
  http.Get(web.url("/page.html"));
  EXPECT_EQ(http.TransferredData().size(), 3013u);

  http.SetProxyServer("");
  http.SetFirewallType(net::TinethttpFirewallTypes::fwTunnel);
  http.SetFirewallHost("127.0.0.1");
  http.SetFirewallPort(proxy.port());
  http.Get(web.url("/page.html"));
  EXPECT_EQ(http.TransferredData().size(), 3013u);
}

}  // namespace
