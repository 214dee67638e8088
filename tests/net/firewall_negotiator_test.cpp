// The proxy requests and reply handling, byte for byte, over a recording
// connection.

#include "net/firewall_negotiator.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <string>
#include <vector>

namespace {

using net::FirewallNegotiator;

// Stands in for the connection: bytes sent are gathered in sent, and the raised events are kept as
// text in their order, so one comparison checks content and sequence.
struct Link : net::NegotiationLink {
  std::string sent;
  std::vector<std::string> events;
  std::string host = "server.example";
  uint16_t port = 21;
  std::string eol = "\r\n";
  // With 0 the host resolves; another value is returned as the error of the lookup.
  int resolveError = 0;
  int SendRaw(const char* data, size_t length) override {
    sent.append(data, length);
    return 0;
  }
  void RaiseConnected(int status) override { events.push_back("Connected " + std::to_string(status)); }
  void RaiseDataIn(char* piece, size_t length, bool eol) override {
    // The ending " eol" or " -" shows whether the end-of-line flag came through.
    events.push_back("DataIn " + std::string(piece, length) + (eol ? " eol" : " -"));
  }
  void RaiseError(int code, const char* text) override {
    events.push_back("Error " + std::to_string(code) + " " + text);
  }
  void RaiseDisconnected(int status) override { events.push_back("Disconnected " + std::to_string(status)); }
  // Reports the close back to the negotiator at once, inside the call, so the Disconnected event
  // follows without an event loop.
  void CloseConnection(int status) override { negotiator->Disconnected(status); }
  const char* RemoteHostText() override { return host.c_str(); }
  uint16_t RemotePortNumber() override { return port; }
  int ResolveRemoteHost(uint32_t& address) override {
    // inet_addr gives network byte order, so the address lies in memory as 0A 01 02 03, the order
    // in which the requests carry it.
    address = inet_addr("10.1.2.3");
    return resolveError;
  }
  std::string_view EolBytes() override { return eol; }
  // Has to be set before CloseConnection can run; the Fixture constructor does so, since link and
  // negotiator refer to each other.
  FirewallNegotiator* negotiator = nullptr;
};

struct Fixture {
  // Declared before n, which is built with a reference to it.
  Link link;
  FirewallNegotiator n{link};
  Fixture(int type, const std::string& user = "", const std::string& password = "") {
    link.negotiator = &n;
    n.SetType(type);
    FirewallNegotiator::SetCredential(n.User(), user.data(), user.size());
    FirewallNegotiator::SetCredential(n.Password(), password.data(), password.size());
  }
  // Taken by value because the handler wants a writable char pointer, which a literal or a const
  // string could not give.
  void feed(std::string piece, bool eol = false) { n.HandleFirewallReply(piece.data(), piece.size(), eol); }
};

TEST(FirewallNegotiatorTest, TunnelRequests) {
  Fixture plain(FirewallNegotiator::fwTunnel);
  // The argument is the status of the connect to the proxy, where 0 means that it succeeded.
  plain.n.SendFirewallRequest(0);
  EXPECT_EQ(plain.link.sent, "CONNECT server.example:21 HTTP/1.0\r\n\r\n");
  // Only a password: the authorized form with ":" + password.
  Fixture password(FirewallNegotiator::fwTunnel, "", "secret");
  password.n.SendFirewallRequest(0);
  EXPECT_EQ(password.link.sent,
            "CONNECT server.example:21 HTTP/1.0\r\nProxy-authorization: Basic OnNlY3JldA==\r\n\r\n");
  EXPECT_TRUE(password.n.Negotiating());
}

TEST(FirewallNegotiatorTest, TunnelReplySplitOverPiecesAndTheServersBytesAfterIt) {
  Fixture f(FirewallNegotiator::fwTunnel);
  f.n.SendFirewallRequest(0);
  // Pieces as a CR LF line splitter cuts them: the line ends come back.
  f.feed("HTTP/1.0 200 Connection established", true);
  // The status line alone does not settle it: Connected waits for the blank line that ends the
  // proxy's headers.
  EXPECT_TRUE(f.link.events.empty());
  f.feed("Proxy-agent: x", true);
  f.feed("", true);
  EXPECT_FALSE(f.n.Negotiating());
  // Without a splitter the blank line and a greeting come in one piece.
  Fixture raw(FirewallNegotiator::fwTunnel);
  // No line splitter is at work with an empty end of line. The reply below uses bare LF, so the
  // end of the headers is found in that form too, and what follows it is passed on as data.
  raw.link.eol = "";
  raw.n.SendFirewallRequest(0);
  raw.feed("HTTP/1.1 200 OK\n\n220 ready\r\n");
  EXPECT_EQ(f.link.events, (std::vector<std::string>{"Connected 0"}));
  EXPECT_EQ(raw.link.events, (std::vector<std::string>{"Connected 0", "DataIn 220 ready\r\n -"}));
}

TEST(FirewallNegotiatorTest, TunnelRefusalKeepsTheConnectionOpen) {
  Fixture f(FirewallNegotiator::fwTunnel);
  f.n.SendFirewallRequest(0);
  f.feed("HTTP/1.0 403 Forbidden", true);
  // The error comes first and then Connected with 118. No Disconnected follows, unlike the SOCKS
  // refusals.
  EXPECT_EQ(f.link.events,
            (std::vector<std::string>{"Error 118 HTTP/1.0 403 Forbidden\r\n", "Connected 118"}));
  // The negotiation is over after a refusal, so the proxy's error page passes through as ordinary
  // data.
  f.feed("<html>", true);
  EXPECT_EQ(f.link.events.back(), "DataIn <html> eol");
}

TEST(FirewallNegotiatorTest, Socks4RequestRepliesAndRefusals) {
  Fixture f(FirewallNegotiator::fwSOCKS4, "joe");
  // The test sets no port, so 1080 is what choosing the SOCKS4 type brings with it.
  EXPECT_EQ(f.n.Port(), 1080);
  f.n.SendFirewallRequest(0);
  EXPECT_EQ(f.link.sent, std::string("\x04\x01\x00\x15\x0a\x01\x02\x03joe\x00", 12));
  // Half of the eight-byte reply. The grant 0x5A (90) is already in it, but nothing may be raised
  // until the rest has come.
  f.feed(std::string("\x00\x5a\x00\x00", 4));
  EXPECT_TRUE(f.link.events.empty());
  f.feed(std::string("\x00\x00\x00\x00", 4) + "220 hi");
  EXPECT_EQ(f.link.events, (std::vector<std::string>{"Connected 0", "DataIn 220 hi -"}));

  // Codes other than 90 are refusals, and one without a text of its own is shown by its number.
  const std::pair<int, const char*> refusals[] = {
      {91, "firewall request rejected or failed"},
      {92, "firewall request rejected because identd is not available"},
      {93, "firewall request rejected because identd reports different user"},
      {7, "unknown firewall error: 7"}};
  for (const auto& [code, text] : refusals) {
    Fixture r(FirewallNegotiator::fwSOCKS4);
    r.n.SendFirewallRequest(0);
    r.feed(std::string{'\0', static_cast<char>(code), 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(r.link.events, (std::vector<std::string>{std::string("Error 118 ") + text, "Connected 118",
                                                        "Disconnected 0"}));
  }
  Fixture unresolved(FirewallNegotiator::fwSOCKS4);
  unresolved.link.resolveError = 11001;
  unresolved.n.SendFirewallRequest(0);
  // A SOCKS4 request carries the resolved address, so a failed lookup ends the attempt before a
  // byte goes out.
  EXPECT_TRUE(unresolved.link.sent.empty());
  EXPECT_EQ(unresolved.link.events.front(), "Error 118 [11001] Host not found");
}

TEST(FirewallNegotiatorTest, Socks5WithLoginAndANameTheProxyResolves) {
  Fixture f(FirewallNegotiator::fwSOCKS5, "user", "pw");
  // The leading star leaves the lookup to the proxy: it is dropped, and the name is sent in place
  // of an address.
  f.link.host = "*mailhub";
  f.link.port = 25;
  f.n.SendFirewallRequest(0);
  // Version 5 with two methods on offer: 0, no login, and 2, user name and password.
  EXPECT_EQ(f.link.sent, std::string("\x05\x02\x00\x02", 4));
  f.link.sent.clear();
  f.feed(std::string("\x05\x02", 2));
  // The login has a version byte of its own, 1, and then each text behind its length: 1 + 1 + 4 +
  // 1 + 2 = 9 bytes.
  EXPECT_EQ(f.link.sent, std::string("\x01\x04user\x02pw", 9));
  f.link.sent.clear();
  f.feed(std::string("\x01\x00", 2));
  // Address type 3 is a name behind its length, here 7, followed by port 25 as 00 19.
  EXPECT_EQ(f.link.sent, std::string("\x05\x01\x00\x03\x07mailhub\x00\x19", 14));
  // A domain-type reply: 7 + the name's length, then the server's bytes.
  f.feed(std::string("\x05\x00\x00\x03\x04host\x00\x19", 11) + "220");
  EXPECT_EQ(f.link.events, (std::vector<std::string>{"Connected 0", "DataIn 220 -"}));
}

TEST(FirewallNegotiatorTest, Socks5ReplyLengthsAndFailures) {
  Fixture plain(FirewallNegotiator::fwSOCKS5);
  plain.n.SendFirewallRequest(0);
  // Without a user and password, the login method is not offered.
  EXPECT_EQ(plain.link.sent, std::string("\x05\x01\x00", 3));
  plain.link.sent.clear();
  plain.feed(std::string("\x05\x00", 2));
  // After method 0 the request follows at once. Address type 1 takes four address bytes, so the
  // whole is 4 + 4 + 2 = 10 bytes.
  EXPECT_EQ(plain.link.sent, std::string("\x05\x01\x00\x01\x0a\x01\x02\x03\x00\x15", 10));
  // IPv6 reply: 22 bytes, nothing before.
  plain.feed(std::string("\x05\x00\x00\x04", 4) + std::string(17, '\0'));
  EXPECT_TRUE(plain.link.events.empty());
  // The 21 bytes so far are one short of the reply; this zero completes it, and the "x" behind it
  // already belongs to the server.
  plain.feed(std::string(1, '\0') + "x");
  EXPECT_EQ(plain.link.events, (std::vector<std::string>{"Connected 0", "DataIn x -"}));

  // The longer strings hold two replies in a row: the two-byte choice of method 0 and a ten-byte
  // answer to the request, whose second byte is the failure code.
  struct Case {
    std::string replies;
    const char* text;
  } cases[] = {
      {std::string("\x05\xff", 2), "no acceptable firewall authentication methods"},
      {std::string("\x05\x01", 2), "unknown firewall authentication method"},
      {std::string("\x05\x02\x01\x01", 4), "firewall authentication failed: 1"},
      {std::string("\x05\x00\x05\x05\x00\x01\0\0\0\0\0\0", 12), "connection refused"},
      {std::string("\x05\x00\x05\x01\x00\x01\0\0\0\0\0\0", 12), "general SOCKS server failure"},
      {std::string("\x05\x00\x05\x09\x00\x01\0\0\0\0\0\0", 12), "unknown firewall error: 9"},
  };
  for (const auto& c : cases) {
    Fixture f(FirewallNegotiator::fwSOCKS5, "u", "p");
    f.n.SendFirewallRequest(0);
    // Feeding single bytes makes the negotiator gather each reply by itself. The exact list of
    // events also shows that a failure is reported once.
    for (char b : c.replies) f.feed(std::string(1, b));
    EXPECT_EQ(f.link.events, (std::vector<std::string>{std::string("Error 118 ") + c.text, "Connected 118",
                                                        "Disconnected 0"}))
        << c.text;
  }
}

TEST(FirewallNegotiatorTest, NoneAndFailedConnectsPassStraightThrough) {
  Fixture f(FirewallNegotiator::fwNone);
  f.n.SendFirewallRequest(0);
  f.feed("abc", true);
  Fixture refused(FirewallNegotiator::fwSOCKS5);
  // A failed connect is passed on with its code, and no SOCKS greeting is sent, although a proxy
  // type is set.
  refused.n.SendFirewallRequest(10061);
  EXPECT_EQ(f.link.events, (std::vector<std::string>{"Connected 0", "DataIn abc eol"}));
  EXPECT_EQ(refused.link.events, (std::vector<std::string>{"Connected 10061"}));
  EXPECT_TRUE(refused.link.sent.empty());
}

}  // namespace
