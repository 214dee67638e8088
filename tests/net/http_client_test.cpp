// TinetHTTP against scripted HTTP servers on loopback.

#include "net/http_client.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/net/loopback.h"
#include "tests/support/temp_dir.h"

namespace {

using net_test::LoopbackServer;
using net_test::sendAll;

// Serves connections one after another: reads the request (headers and a
// Content-Length body), answers with reply(request, n) and closes.
class ScriptedServer {
 public:
  using Reply = std::function<std::string(const std::string& request, int n)>;
  explicit ScriptedServer(Reply reply, int connections = 1) {
    thread_ = std::thread([this, reply, connections] {
      for (int n = 0; n < connections; ++n) {
        const int fd = server_.accept(8000);
        if (fd < 0) return;
        const std::string request = readRequest(fd);
        requests.push_back(request);
        const std::string answer = reply(request, n);
        if (answer != "<silent>") sendAll(fd, answer);
        else readRequest(fd);  // until the client gives up
        ::close(fd);
      }
    });
  }
  ~ScriptedServer() { thread_.join(); }
  uint16_t port() const { return server_.port(); }
  std::string url(const std::string& path = "/") const {
    return "http://127.0.0.1:" + std::to_string(port()) + path;
  }
  std::vector<std::string> requests;

 private:
  static std::string readRequest(int fd) {
    std::string got;
    char buf[4096];
    size_t need = std::string::npos;
    for (;;) {
      const size_t end = got.find("\r\n\r\n");
      if (end != std::string::npos && need == std::string::npos) {
        const size_t cl = got.find("Content-Length: ");
        need = end + 4 + (cl == std::string::npos ? 0 : std::stoul(got.substr(cl + 16)));
      }
      if (need != std::string::npos && got.size() >= need) return got;
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return got;
      got.append(buf, static_cast<size_t>(n));
    }
  }
  LoopbackServer server_;
  std::thread thread_;
};

struct Client {
  net::TinetHTTP http{nullptr};
  std::vector<std::string> events;
  uint32_t transferred = 0;
  Client() {
    http.SetTimeout(5);
    http.OnTransfer = [this](vcl::TObject*, int dir, int count, std::string_view) {
      if (dir == 1) transferred = static_cast<uint32_t>(count);
    };
    http.OnHeader = [this](vcl::TObject*, const std::string& f, const std::string& v) {
      events.push_back("Header " + f + "=" + v);
    };
    http.OnSetCookie = [this](vcl::TObject*, const std::string& n, const std::string& v, const std::string&,
                              const std::string&, const std::string& path, bool secure) {
      events.push_back("Cookie " + n + "=" + v + " " + path + (secure ? " secure" : ""));
    };
  }
};

int codeOf(const std::function<void()>& call, std::string* text = nullptr) {
  try {
    call();
  } catch (const net::EinetHTTP& e) {
    if (text) *text = e.Message();
    return e.Code;
  }
  return 0;
}

TEST(HttpClientTest, GetSendsTheRequestAndKeepsTheResponse) {
  ScriptedServer server([](const std::string&, int) {
    return "HTTP/1.0 200 OK\r\nSet-Cookie: id=7; path=/; secure\r\nX-Test: yes\r\n\r\nhello";
  });
  Client c;
  c.http.AddCookie("a", "1");
  c.http.Get(server.url("/a"));
  EXPECT_EQ(server.requests.at(0),
            "GET /a HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                "\r\nUser-Agent: Vantorel\r\nCookie: a=1\r\n\r\n");
  EXPECT_EQ(c.http.StatusLine(), "HTTP/1.0 200 OK");
  EXPECT_EQ(c.http.TransferredData(), "hello");
  EXPECT_EQ(c.http.TransferredHeaders(), "Set-Cookie: id=7; path=/; secure\r\nX-Test: yes\r\n");
  EXPECT_EQ(c.events, (std::vector<std::string>{"Header Set-Cookie=id=7; path=/; secure",
                                                "Cookie id=7 / secure", "Header X-Test=yes"}));
}

TEST(HttpClientTest, PostWithAttachedFileSendsTheExactBytes) {
  testing_support::TempDir dir;
  const std::string file = dir.write("up.txt", std::string(5000, 'f')).string();
  ScriptedServer server([](const std::string&, int) { return std::string("HTTP/1.0 201 Created\r\n\r\n"); });
  Client c;
  std::vector<int> sent;
  c.http.OnTransfer = [&](vcl::TObject*, int dir, int count, std::string_view) {
    if (dir == 0) sent.push_back(count);
  };
  c.http.SetPostData("a=1&");
  c.http.SetContentType("application/x-www-form-urlencoded");
  c.http.SetAttachedFile(file);
  c.http.SetOtherHeaders("Host: v.test\n");
  c.http.Post(server.url("/form"));
  EXPECT_EQ(server.requests.at(0),
            "POST /form HTTP/1.0\r\nUser-Agent: Vantorel\r\nHost: v.test\r\n"
            "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 5004\r\n\r\na=1&" +
                std::string(5000, 'f'));
  EXPECT_EQ(sent, (std::vector<int>{2052, 4100, 5004}));
  c.http.SetAttachedFile(dir.str() + "/missing");
  ScriptedServer unused([](const std::string&, int) { return std::string(); });
  EXPECT_EQ(codeOf([&] { c.http.Post(unused.url()); }), 302);
}

TEST(HttpClientTest, RedirectsAreFollowedAndALoopEndsAfterTwenty) {
  ScriptedServer chain(
      [](const std::string&, int n) {
        if (n < 2) return "HTTP/1.0 302 Found\r\nLocation: /step" + std::to_string(n + 1) + "\r\n\r\n";
        return std::string("HTTP/1.0 200 OK\r\n\r\nend");
      },
      3);
  Client c;
  c.http.SetFollowRedirects(net::TinethttpFollowRedirects::frAlways);
  c.http.Get(chain.url("/start"));
  EXPECT_EQ(c.http.TransferredData(), "end");
  EXPECT_EQ(chain.requests.at(2).substr(0, 15), "GET /step2 HTTP");

  ScriptedServer loop([](const std::string&, int) { return std::string("HTTP/1.0 301 Moved\r\nLocation: /\r\n\r\n"); },
                      21);
  std::string text;
  EXPECT_EQ(codeOf([&] { c.http.Get(loop.url()); }, &text), 151);
  EXPECT_EQ(text, "151: 301 Moved");
  EXPECT_EQ(loop.requests.size(), 21u);
}

TEST(HttpClientTest, StatusAndBodyLimits) {
  ScriptedServer notModified([](const std::string&, int) { return std::string("HTTP/1.0 304 Not Modified\r\n\r\n"); });
  Client c;
  c.http.SetFollowRedirects(net::TinethttpFollowRedirects::frAlways);
  std::string text;
  EXPECT_EQ(codeOf([&] { c.http.Get(notModified.url()); }, &text), 151);
  EXPECT_EQ(text, "151: 304 Not Modified");

  ScriptedServer big([](const std::string&, int) { return "HTTP/1.0 200 OK\r\n\r\n" + std::string(10000, 'b'); });
  c.http.Get(big.url());
  EXPECT_EQ(c.http.TransferredData().size(), 4096u);
  EXPECT_EQ(c.transferred, 10000u);

  ScriptedServer head([](const std::string&, int) { return std::string("HTTP/1.0 200 OK\r\nContent-Length: 9\r\n\r\n"); });
  c.http.Head(head.url("/h"));
  EXPECT_EQ(head.requests.at(0).substr(0, 13), "HEAD /h HTTP/");
  EXPECT_EQ(c.http.TransferredHeaders(), "Content-Length: 9\r\n");
}

TEST(HttpClientTest, SilentServerTimesOutAndUrlErrors) {
  ScriptedServer silent([](const std::string&, int) { return std::string("<silent>"); });
  Client c;
  c.http.SetTimeout(2);
  std::string text;
  EXPECT_EQ(codeOf([&] { c.http.Get(silent.url()); }, &text), 301);
  EXPECT_FALSE(c.http.Connected());
  EXPECT_EQ(codeOf([&] { c.http.Get("https://127.0.0.1/"); }), 153);
  EXPECT_EQ(c.http.URLPort(), 443);
  c.http.ResetHeaders();
  EXPECT_EQ(c.http.URLServer(), "");
  EXPECT_EQ(c.http.UserAgent(), "Vantorel");
  EXPECT_EQ(codeOf([&] { c.http.Get("127.0.0.1:80"); }), 152);
  EXPECT_EQ(codeOf([&] { c.http.SetCookieName(1, "x"); }), 156);
}

}  // namespace
