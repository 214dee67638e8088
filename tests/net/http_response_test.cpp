// The HTTP client's texts: URLs, request bytes, Set-Cookie, status rules,
// the response parser over pieces.

#include "net/http_response.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using net::HttpUrl;

TEST(HttpTextTest, UrlCases) {
  struct Case {
    const char* text;
    const char* scheme;
    const char* server;
    uint16_t port;
    const char* path;
  } cases[] = {
      {"http://example.com", "http", "example.com", 80, "/"},
      {"http://example.com:8080/a?b", "http", "example.com", 8080, "/a?b"},
      {"http://example.com?q=1", "http", "example.com", 80, "?q=1"},
      // host:port without "//": the host is taken for a scheme.
      {"example.com:8080", "example.com", "", 80, "/8080"},
      {"https://secure.test/x", "https", "secure.test", 443, "/x"},
      {"HTTP://u:p@h.test:81/", "HTTP", "h.test", 81, "/"},
      {"plain", "http", "", 80, "/plain"},
  };
  for (const auto& c : cases) {
    HttpUrl u;
    net::ParseHttpUrl(c.text, false, u);
    EXPECT_EQ(u.scheme, c.scheme) << c.text;
    EXPECT_EQ(u.server, c.server) << c.text;
    EXPECT_EQ(u.port, c.port) << c.text;
    EXPECT_EQ(u.path, c.path) << c.text;
  }
  HttpUrl u;
  net::ParseHttpUrl("http://joe:secret@h.test/", false, u);
  EXPECT_EQ(u.user, "joe");
  EXPECT_EQ(u.password, "secret");
  EXPECT_EQ(net::BasicAuthorization(u.user, u.password), "Basic am9lOnNlY3JldA==");
  // A relative redirect keeps server, scheme, port and credentials.
  net::ParseHttpUrl("/next", true, u);
  EXPECT_EQ(u.server, "h.test");
  EXPECT_EQ(u.path, "/next");
  EXPECT_EQ(u.user, "joe");
  // Another server drops them.
  net::ParseHttpUrl("http://other.test/", true, u);
  EXPECT_TRUE(u.user.empty() && u.password.empty() && u.credentialsChanged);
}

TEST(HttpTextTest, RequestBytes) {
  net::HttpRequestFields f;
  f.method = "GET";
  net::ParseHttpUrl("http://S/a", false, f.url);
  f.userAgent = "Vantorel";
  EXPECT_EQ(net::BuildHttpRequest(f), "GET /a HTTP/1.0\r\nHost: S\r\nUser-Agent: Vantorel\r\n");

  // Host names the port unless it is the scheme's own.
  const std::pair<const char*, const char*> hosts[] = {{"http://S:8080/a", "S:8080"},
                                                       {"http://S:80/a", "S"},
                                                       {"https://S/a", "S"},
                                                       {"https://S:80/a", "S:80"},
                                                       {"https://S:8443/a", "S:8443"}};
  for (const auto& [url, host] : hosts) {
    net::ParseHttpUrl(url, false, f.url);
    EXPECT_EQ(net::BuildHttpRequest(f),
              std::string("GET /a HTTP/1.0\r\nHost: ") + host + "\r\nUser-Agent: Vantorel\r\n")
        << url;
  }

  // Through a proxy, https names its port; OtherHeaders with Host replaces ours.
  net::ParseHttpUrl("https://secure.test/x", false, f.url);
  f.viaProxy = true;
  f.otherHeaders = "host: v.test\r\nX-A: 1\r\n\r\n";
  f.cookies = {{"id", "7"}, {"lang", "en"}};
  f.authorization = "Basic eDp5";
  f.accept = "*/*";
  f.ifModifiedSince = "Sat, 01 Jan 2000 00:00:00 GMT";
  EXPECT_EQ(net::BuildHttpRequest(f),
            "GET https://secure.test:443/x HTTP/1.0\r\nAuthorization: Basic eDp5\r\nAccept: */*\r\n"
            "User-Agent: Vantorel\r\nIfModifiedSince: Sat, 01 Jan 2000 00:00:00 GMT\r\n"
            "Cookie: id=7; lang=en\r\nhost: v.test\r\nX-A: 1\r\n");
}

TEST(HttpTextTest, SetCookieAndHeaderLines) {
  const net::SetCookie c = net::ParseSetCookie("id=7; path=/; secure");
  EXPECT_EQ(c.name, "id");
  EXPECT_EQ(c.value, "7");
  EXPECT_EQ(c.path, "/");
  EXPECT_TRUE(c.secure);
  const net::SetCookie d = net::ParseSetCookie("s=a b;Expires=Wed, 09 Jun 2021 10:18:14 GMT;DOMAIN=x.test");
  EXPECT_EQ(d.value, "a b");
  EXPECT_EQ(d.expires, "Wed, 09 Jun 2021 10:18:14 GMT");
  EXPECT_EQ(d.domain, "x.test");
  EXPECT_FALSE(d.secure);
  std::string field, value;
  net::SplitHeaderLine("Content-Type: text/html", field, value);
  EXPECT_EQ(field + "|" + value, "Content-Type|text/html");
  net::SplitHeaderLine(" folded", field, value);
  EXPECT_EQ(field + "|" + value, "|folded");
  net::SplitHeaderLine("NoColon", field, value);
  EXPECT_EQ(field + "|" + value, "NoColon|");
}

TEST(HttpTextTest, StatusRules) {
  using net::FollowMode;
  std::string text;
  EXPECT_EQ(net::JudgeHttpStatus("", FollowMode::Always, false, "", "http", text), 0);
  EXPECT_EQ(net::JudgeHttpStatus("HTTP/1.0 200 OK", FollowMode::Never, false, "", "http", text), 0);
  EXPECT_EQ(net::JudgeHttpStatus("HTTP/1.0 404 Not Found", FollowMode::Always, false, "", "http", text), 151);
  EXPECT_EQ(text, "404 Not Found");
  EXPECT_EQ(net::JudgeHttpStatus("HTTP/1.0 302 Found", FollowMode::Always, false, "/x", "http", text), -1);
  EXPECT_EQ(net::JudgeHttpStatus("HTTP/1.0 302 Found", FollowMode::Always, true, "/x", "http", text), 151);
  EXPECT_EQ(net::JudgeHttpStatus("HTTP/1.0 304 Not Modified", FollowMode::Always, false, "/", "http", text), 151);
  EXPECT_EQ(net::JudgeHttpStatus("HTTP/1.0 301 Moved", FollowMode::SameScheme, false, "/x", "http", text), 151);
  EXPECT_EQ(net::JudgeHttpStatus("HTTP/1.0 301 Moved", FollowMode::SameScheme, false, "http://a/", "http", text),
            -1);
}

struct ResponseRecorder : net::HttpResponseSink {
  std::vector<std::string> events;
  std::string body;
  void StatusLine(std::string_view l) override { events.push_back("status " + std::string(l)); }
  void Header(std::string_view, const std::string& f, const std::string& v) override {
    events.push_back("header " + f + "=" + v);
  }
  void Cookie(const net::SetCookie& c) override { events.push_back("cookie " + c.name); }
  void StartBody() override { events.push_back("body"); }
  void Redirect(const std::string& l) override { events.push_back("redirect " + l); }
  void Body(const char* d, size_t n) override { body.append(d, n); }
};

TEST(HttpTextTest, ParserOverPieces) {
  ResponseRecorder r;
  net::HttpResponseParser p(r);
  p.Reset(false);
  p.Feed("HTTP/1.0 200 OK\r", 16, true);
  p.Feed("Set-Cookie: a=1\r", 16, true);
  p.Feed("\r", 1, true);
  p.Feed("body\n", 5, false);
  EXPECT_EQ(r.events, (std::vector<std::string>{"status HTTP/1.0 200 OK", "header Set-Cookie=a=1", "cookie a",
                                                "body"}));
  EXPECT_EQ(r.body, "body\n");
  // Following redirects: the Location ends the headers.
  ResponseRecorder f;
  net::HttpResponseParser q(f);
  q.Reset(true);
  q.Feed("HTTP/1.0 302 Found", 18, true);
  q.Feed("location: /next", 15, true);
  q.Feed("X: y", 4, true);
  EXPECT_EQ(f.events, (std::vector<std::string>{"status HTTP/1.0 302 Found", "redirect /next"}));
  // No status line: everything is body.
  ResponseRecorder b;
  net::HttpResponseParser n(b);
  n.Reset(false);
  n.Feed("<html>", 6, true);
  EXPECT_EQ(b.body, "<html>\n");
}

TEST(HttpTextTest, PackedCookieList) {
  net::PackedStringList l;
  l.Append("id");
  l.Append("7");
  l.Resize(4);
  l.Set(2, "lang");
  l.Set(0, "session");
  EXPECT_EQ(l.Get(0), "session");
  EXPECT_EQ(l.Get(1), "7");
  EXPECT_EQ(l.Get(2), "lang");
  EXPECT_EQ(l.Get(3), "");
  EXPECT_EQ(l.Bytes().substr(0, 4), std::string("\0\0\x07s", 4));
  l.Resize(2);
  EXPECT_EQ(l.Count(), 2u);
  EXPECT_EQ(l.Bytes().size(), 3 + 7 + 1 + 3 + 1 + 1u);
}

}  // namespace
