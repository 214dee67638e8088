// TinetSMTP against scripted servers (for what a real server does not do:
// split replies, odd closes, silence) and its numbering and defaults.

#include "mail/smtp_component.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "mail/html_mailer.h"
#include "platform/messages/clock.h"
#include "platform/messages/wait.h"
#include "tests/net/loopback.h"

namespace {

using mail::EinetSMTP;
using mail::TinetSMTP;
using net_test::LoopbackServer;
using net_test::sendAll;

// One connection served by a script on a thread of its own.
class Script {
 public:
  using Body = std::function<void(Script&)>;
  // The thread starts in the constructor's body, when fd_ and in_, declared after thread_, are
  // already initialized. body is captured by copy because the parameter is gone once the
  // constructor returns. If no client is accepted, the script doesn't run.
  explicit Script(Body body) {
    thread_ = std::thread([this, body] {
      fd_ = server_.accept(10000);
      if (fd_ < 0) return;
      body(*this);
      // A script that called close() has set fd_ to -1, which prevents a second close of the same
      // descriptor.
      if (fd_ >= 0) ::close(fd_);
    });
  }
  // Destroying a std::thread that is still joinable ends the process, and the thread uses members
  // of this object until it returns.
  ~Script() { join(); }
  // Ends the script and waits for it: what it received is then settled.
  void join() {
    // The reading loops look at stop_ between polls of 100 ms, so a script waiting for input ends
    // soon after. joinable() makes a second call harmless, as when a test joins before the
    // destructor does.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  uint16_t port() const { return server_.port(); }
  void send(const std::string& s) { sendAll(fd_, s); }
  // Sends the bytes one at a time, each in its own segment.
  void trickle(const std::string& s) {
    for (char c : s) {
      sendAll(fd_, std::string(1, c));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // The next line the client sent (without CR LF); "" at close.
  std::string line() {
    // Serves complete lines from in_ before it reads more: with "RSET\r\nMAIL" buffered it returns
    // "RSET" and keeps "MAIL". A blank line from the client also gives "" but is added to
    // received, while a close or a stop adds nothing.
    for (;;) {
      const size_t end = in_.find("\r\n");
      if (end != std::string::npos) {
        std::string l = in_.substr(0, end);
        in_.erase(0, end + 2);
        received.push_back(l);
        return l;
      }
      pollfd p{fd_, POLLIN, 0};
      // The 100 ms limit lets the loop see stop_ while the client is silent; a poll that runs out
      // leaves revents at 0 and goes round again.
      if (stop_ || ::poll(&p, 1, 100) < 0) return "";
      if (!(p.revents & POLLIN)) continue;
      char buf[4096];
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) return "";
      in_.append(buf, static_cast<size_t>(n));
    }
  }
  // What one receive brings, once something has come (nothing buffered
  // from earlier reads may be waiting).
  std::string chunk() {
    // Reads from the socket directly, past in_, and records nothing in received. The single recv
    // is the point: a test can see which bytes arrived together.
    pollfd p{fd_, POLLIN, 0};
    while (!stop_ && ::poll(&p, 1, 100) == 0) {
    }
    char buf[65536];
    const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
  }
  // Reads lines up to the one that ends the data.
  void data() {
    // A blank line within the message doesn't end the data, as an empty result counts only once
    // stop_ is set. A dot-stuffed line such as "..y" isn't taken for the end either.
    while (true) {
      const std::string l = line();
      if (l == "." || (l.empty() && stop_)) return;
    }
  }
  void close() {
    ::close(fd_);
    // Tells the thread function and waitForClose that no connection is left.
    fd_ = -1;
  }
  // Waits until the client closes (or the test ends).
  void waitForClose() {
    // Whatever the client still sends is read and dropped; a recv result of 0 or less means that
    // the connection is over.
    while (!stop_ && fd_ >= 0) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 100) == 1) {
        char b[256];
        if (::recv(fd_, b, sizeof b, 0) <= 0) return;
      }
    }
  }
  // Filled by the script's thread without a lock, so a test has to call join() before it reads
  // this.
  std::vector<std::string> received;
  // Atomic because the test's thread sets it while the script's thread polls it.
  std::atomic<bool> stop_{false};

 private:
  LoopbackServer server_;
  std::thread thread_;
  // The connection, or -1 when there is none; used only on the script's thread.
  int fd_ = -1;
  // Bytes received but not yet returned by line(), possibly an incomplete line.
  std::string in_;
};

// A whole successful dialogue after the greeting and EHLO.
void serveTransaction(Script& s) {
  // The replies depend only on the order of the lines, not on their content. A test that cares
  // about the commands has to check received.
  s.line();  // RSET
  s.send("250 ok\r\n");
  s.line();  // MAIL
  s.send("250 ok\r\n");
  s.line();  // RCPT
  s.send("250 ok\r\n");
  s.line();  // DATA
  s.send("354 go\r\n");
  s.data();
  s.send("250 queued\r\n");
}

// A component set up for a complete send, whose events are logged as "number text". In the trail 0
// marks a line sent, 1 a reply line and 2 a status. The handlers hold this, so a Client must stay
// where it was built.
struct Client {
  TinetSMTP smtp{nullptr};
  std::vector<std::string> trail, errors;
  explicit Client(uint16_t port, int timeout = 5) {
    smtp.OnPITrail = [this](vcl::TObject*, int d, const std::string& m) {
      trail.push_back(std::to_string(d) + " " + m);
    };
    smtp.OnError = [this](vcl::TObject*, int c, const std::string& m) {
      errors.push_back(std::to_string(c) + " " + m);
    };
    smtp.SetMailServer("127.0.0.1");
    smtp.SetMailPort(port);
    smtp.SetTimeout(timeout);
    smtp.SetHello("client.test");
    smtp.SetFrom("a@x.test");
    smtp.SetSendTo("b@x.test");
    smtp.SetMessageText("hi");
  }
  // The exception's code and message of f; 0 when none.
  template <class F>
  std::pair<int, std::string> failure(F f) {
    // Catches only EinetSMTP; an exception of another type passes through to the test.
    try {
      f();
    } catch (const EinetSMTP& e) {
      return {e.Code, e.what()};
    }
    return {0, ""};
  }
};

TEST(SmtpEngine, NumbersAndDefaults) {
  // Checked at compile time, so a shifted enumeration breaks the build and not just a test run.
  static_assert(mail::smtp::pWinsockStatus == 37 && mail::smtp::mVerify == 11);
  TinetSMTP smtp(nullptr);
  EXPECT_EQ(smtp.MailPort(), 25);
  EXPECT_EQ(smtp.MaxHeaderLength(), 72);
  EXPECT_TRUE(smtp.AllowExtensions());
  EXPECT_EQ(smtp.FirewallPort(), 80);
  EXPECT_EQ(smtp.Timeout(), 0);
  EXPECT_TRUE(smtp.WinsockLoaded());
  EXPECT_EQ(smtp.Action(), mail::TinetsmtpActions::smtpIdle);
  for (const std::string& text : {smtp.From(), smtp.SendTo(), smtp.Cc(), smtp.BCc(), smtp.Subject(),
                                  smtp.Date(), smtp.MessageText(), smtp.MailServer(), smtp.LastReply()})
    EXPECT_EQ(text, "");
  // Date and MessageDate are two names for one value: each is set here and read back through the
  // other.
  smtp.SetMessageDate("Mon, 1 Jan 2027");
  EXPECT_EQ(smtp.Date(), "Mon, 1 Jan 2027");
  smtp.SetDate("Tue, 2 Jan 2027");
  EXPECT_EQ(smtp.MessageDate(), "Tue, 2 Jan 2027");
  // Setting the type also sets the port to that type's default: 1080 for SOCKS5, and back to 80
  // for the tunnel.
  smtp.SetFirewallType(mail::TinetsmtpFirewallTypes::fwSOCKS5);
  EXPECT_EQ(smtp.FirewallPort(), 1080);
  smtp.SetFirewallType(mail::TinetsmtpFirewallTypes::fwTunnel);
  EXPECT_EQ(smtp.FirewallPort(), 80);
  // The setter stores the text as it goes over the wire, with a lone LF turned into CRLF and a dot
  // at the start of a line doubled. Reading the property gives this form back.
  smtp.SetMessageText("a\n.b");
  EXPECT_EQ(smtp.MessageText(), "a\r\n..b");

  mail::TinetHTMLMailer mailer(nullptr);
  EXPECT_EQ(mailer.MailPort(), 25);
  EXPECT_TRUE(mailer.ParseHTML());
  EXPECT_EQ(mailer.ImageCount(), 0);
  try {
    // A refused count has to leave the old one in place, as the check for 0 after the handler
    // shows.
    mailer.SetImageCount(129);
    FAIL();
  } catch (const mail::EinetHTMLMailer& e) {
    EXPECT_EQ(std::string(e.what()), "200: Out of memory.");
  }
  EXPECT_EQ(mailer.ImageCount(), 0);
  try {
    // With no images at all the text differs from that for an index beyond the count, tested
    // further down, though both carry code 169.
    mailer.SetImages(1, "x.gif");
    FAIL();
  } catch (const mail::EinetHTMLMailer& e) {
    EXPECT_EQ(std::string(e.what()), "169: No images available.");
  }
  // Indexes start at 1: with a count of 2, index 2 is valid and 3 is refused.
  mailer.SetImageCount(2);
  mailer.SetImages(2, "b.gif");
  EXPECT_EQ(mailer.Images(2), "b.gif");
  EXPECT_EQ(mailer.Images(1), "");
  try {
    mailer.SetImageIds(3, "x");
    FAIL();
  } catch (const mail::EinetHTMLMailer& e) {
    EXPECT_EQ(std::string(e.what()), "169: Invalid image index.");
  }
}

TEST(SmtpEngine, SplitRepliesContinuationLinesAndMissingFields) {
  Script script([](Script& s) {
    // Sent byte by byte, so the client has to put lines together over many receives. "220-"
    // announces a further line and "220 " is the last one.
    s.trickle("220-first\r\n220 mail.test ready\r\n");
    s.line();  // EHLO
    s.trickle("250-mail.test\r\n250-8BITMIME\r\n250 HELP\r\n");
    s.line();  // RSET of the send without From: never comes
  });
  Client c(script.port());
  c.smtp.SetFrom("");
  // The sender is checked only after greeting and EHLO, so the failure leaves an open, greeted
  // connection and a full trail of the login.
  const auto [code, text] = c.failure([&] { c.smtp.Send(); });
  EXPECT_EQ(code, 164);
  EXPECT_EQ(text, "164: Please specify a sender (From).");
  EXPECT_TRUE(c.smtp.Connected());
  EXPECT_EQ(c.smtp.LastReply(), "250 HELP");
  const std::vector<std::string> expected{"2 Connecting to mail server.", "2 Connected.",
                                          "1 220-first",                  "1 220 mail.test ready",
                                          "0 EHLO client.test",           "1 250-mail.test",
                                          "1 250-8BITMIME",               "1 250 HELP"};
  EXPECT_EQ(c.trail, expected);
  // With From set, the second send gets as far as the check for recipients, which has its own
  // code.
  c.smtp.SetFrom("a@x.test");
  c.smtp.SetSendTo("");
  EXPECT_EQ(c.failure([&] { c.smtp.Send(); }).first, 165);
}

TEST(SmtpEngine, HeloAfterRefusedEhloAndCloseAfterQuit) {
  // The server either answers QUIT or just closes; Disconnect has to succeed in both cases.
  for (bool replyToQuit : {true, false}) {
    Script script([replyToQuit](Script& s) {
      s.send("220 hi\r\n");
      s.line();
      // Refusing EHLO makes the client fall back to HELO on the same connection.
      s.send("500 what\r\n");
      s.line();
      s.send("250 hello\r\n");
      serveTransaction(s);
      s.line();  // QUIT
      if (replyToQuit) s.send("221 bye\r\n");
      s.close();
    });
    Client c(script.port());
    c.smtp.SetMessageText("x\r\n.y\r\n");
    c.smtp.Send();
    EXPECT_EQ(c.failure([&] { c.smtp.Disconnect(); }).first, 0) << replyToQuit;
    EXPECT_FALSE(c.smtp.Connected());
    // Needed before received is read, as the script's thread may still be adding to it.
    script.join();
    // The text ends in CRLF and the end of data adds "\r\n.\r\n", hence the empty line between
    // "..y" and the final dot.
    std::vector<std::string> want{"EHLO client.test", "HELO client.test", "RSET", "MAIL FROM:<a@x.test>",
                                  "RCPT TO:<b@x.test>", "DATA", "To: b@x.test", "From: a@x.test",
                                  "", "x", "..y", "", "."};
    want.resize(want.size());
    // Leaves out what follows the dot, the QUIT. The min keeps the range valid when fewer lines
    // came, so the comparison fails with a readable difference.
    std::vector<std::string> got(script.received.begin(),
                                 script.received.begin() + std::min(script.received.size(), want.size()));
    EXPECT_EQ(got, want);
  }
}

// A small message goes out in one send with the line that ends it, so it
// never waits for the server's delayed ACK of a piece before it; its events
// are those of a message sent in pieces.
TEST(SmtpEngine, ASmallMessageAndItsEndGoOutInOneSend) {
  // Declared before script, whose thread writes to it by reference, so that it outlives that
  // thread.
  std::string block;
  Script script([&block](Script& s) {
    s.send("220 hi\r\n");
    s.line();
    s.send("250 hello\r\n");
    for (int i = 0; i < 4; ++i) {  // RSET, MAIL, RCPT, DATA
      s.line();
      s.send(i < 3 ? "250 ok\r\n" : "354 go\r\n");
    }
    // Nothing can be buffered in in_ here, because the client sends the message only after the
    // 354. chunk() therefore sees the message from its first byte.
    block = s.chunk();
    s.send("250 queued\r\n");
    s.line();  // QUIT
    s.send("221 bye\r\n");
  });
  Client c(script.port());
  c.smtp.SetMessageText("Disk C: is 97% full\r\n.hidden files included");
  std::vector<std::string> events;
  c.smtp.OnStartTransfer = [&](vcl::TObject*) { events.push_back("start"); };
  c.smtp.OnTransfer = [&](vcl::TObject*, int n) {
    events.push_back("transfer " + std::to_string(n));
  };
  c.smtp.OnEndTransfer = [&](vcl::TObject*) { events.push_back("end"); };
  // Replaces the handler that Client installed and keeps only the final dot, to place it among the
  // transfer events.
  c.smtp.OnPITrail = [&](vcl::TObject*, int d, const std::string& m) {
    if (d == 0 && m == ".") events.push_back("trail .");
  };
  c.smtp.Send();
  c.smtp.Disconnect();
  EXPECT_EQ(block,
            "To: b@x.test\r\nFrom: a@x.test\r\n\r\nDisk C: is 97% full\r\n..hidden files included"
            "\r\n.\r\n");
  const std::string stored = c.smtp.MessageText();
  // The count reported is that of the stored text, doubled dot included and headers left out: 19 +
  // 2 + 23 = 44 bytes, so "transfer 44".
  EXPECT_EQ(events, (std::vector<std::string>{"start", "transfer " + std::to_string(stored.size()),
                                              "end", "trail ."}));
}

TEST(SmtpEngine, SilentServerTimesOutOrIsInterrupted) {
  {
    Script script([](Script& s) { s.waitForClose(); });
    // The timeout is in seconds: 2 here, with less than 4000 ms allowed below for the whole
    // attempt.
    Client c(script.port(), 2);
    const int64_t start = msg::tickCount64();
    const auto [code, text] = c.failure([&] { c.smtp.Send(); });
    EXPECT_EQ(code, 301);
    EXPECT_EQ(text, "301: Timeout.");
    EXPECT_LT(msg::tickCount64() - start, 4000);
  }
  {
    Script script([](Script& s) { s.waitForClose(); });
    // A timeout of 0 sets no limit, so only Interrupt() can end this send.
    Client c(script.port(), 0);
    std::atomic<bool> sending{false};
    c.smtp.OnPITrail = [&](vcl::TObject*, int, const std::string& m) {
      // This status comes before the greeting is read, so from here on the send is waiting for a
      // server that stays silent.
      if (m == "Connected.") sending = true;
    };
    std::thread other([&] {
      while (!sending) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      // Gives the send time to settle into its wait before the other thread steps in.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      // Another action is refused while the send runs; the interrupt is not.
      try {
        c.smtp.Connect();
      } catch (const EinetSMTP& e) {
        EXPECT_EQ(e.Code, 166);
      }
      c.smtp.Interrupt();
    });
    const auto [code, text] = c.failure([&] { c.smtp.Send(); });
    // Comes before the checks, and has to happen before sending and c, which the thread uses, go
    // out of scope.
    other.join();
    EXPECT_EQ(code, 301);
    EXPECT_EQ(text, "301: Interrupted");
    EXPECT_EQ(c.smtp.Action(), mail::TinetsmtpActions::smtpIdle);
  }
}

TEST(SmtpEngine, RefusedGreetingAndRefusedConnection) {
  {
    Script script([](Script& s) {
      s.send("554 no service\r\n");
      s.waitForClose();
    });
    Client c(script.port());
    // A refusal by the server is reported as 161 followed by its own reply line.
    const auto [code, text] = c.failure([&] { c.smtp.Send(); });
    EXPECT_EQ(code, 161);
    EXPECT_EQ(text, "161: 554 no service");
  }
  Client c(net_test::closedPort());
  int nested = 0;
  c.smtp.OnError = [&](vcl::TObject*, int code, const std::string& m) {
    c.errors.push_back(std::to_string(code) + " " + m);
    try {
      // The failed action still counts as running while OnError is called, so this is refused with
      // 166. The refusal raises no further OnError, which is why exactly one error is recorded.
      c.smtp.Send();  // what the engine's handler does with a second server
    } catch (const EinetSMTP& e) {
      nested = e.Code;
    }
  };
  const auto [code, text] = c.failure([&] { c.smtp.Send(); });
  EXPECT_EQ(nested, 166);
  // The exception carries the Winsock number for a refused connection, while OnError gets the
  // component's own code 162 for the same failure.
  EXPECT_EQ(code, 10061);
  EXPECT_EQ(text, "10061: [10061] Connection refused");
  ASSERT_EQ(c.errors.size(), 1u);
  EXPECT_EQ(c.errors[0], "162 Failed to connect: [10061] Connection refused");
}

TEST(SmtpEngine, HandlersCannotStartActionsAndCannotLeaveTheStateBusy) {
  Script script([](Script& s) {
    s.send("220 hi\r\n");
    s.line();
    s.send("250 hello\r\n");
    s.waitForClose();
  });
  Client c(script.port());
  int nested = 0;
  bool thrown = false;
  c.smtp.OnPITrail = [&](vcl::TObject*, int d, const std::string& m) {
    if (m == "Connected.") {
      try {
        c.smtp.Send();
      } catch (const EinetSMTP& e) {
        nested = e.Code;
      }
    }
    // The flag limits the throw to one, so that a later event doesn't fail again.
    if (d == 1 && m == "250 hello" && !thrown) {
      thrown = true;
      throw std::runtime_error("handler failed");
    }
  };
  // The handler's own exception comes out of Connect unchanged, and the component still has to
  // return to idle.
  EXPECT_THROW(c.smtp.Connect(), std::runtime_error);
  EXPECT_EQ(nested, 166);
  EXPECT_EQ(c.smtp.Action(), mail::TinetsmtpActions::smtpIdle);
  c.smtp.SetFrom("");
  // Reaching the check for the sender shows that the action was accepted; a state left busy would
  // have given 166 first.
  EXPECT_EQ(c.failure([&] { c.smtp.Send(); }).first, 164);  // not 166
}

}  // namespace
