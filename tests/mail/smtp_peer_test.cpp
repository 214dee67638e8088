// TinetSMTP and TinetHTMLMailer against a real mail server (aiosmtpd on
// loopback): what arrives, how it parses under Python's strict policy, and
// how refusals are reported.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "mail/html_mailer.h"
#include "mail/smtp_component.h"
#include "platform/messages/clock.h"
#include "platform/messages/wait.h"
#include "tests/peers/proxies.h"
#include "tests/peers/smtp_server.h"
#include "tests/support/temp_dir.h"

namespace {

using mail::EinetHTMLMailer;
using mail::EinetSMTP;
using mail::TinetHTMLMailer;
using mail::TinetSMTP;
using nlohmann::json;

// Records the events of either component, since attach is a template over its type. The handlers
// hold this, so the Trail must stay in place while the component sends.
struct Trail {
  std::vector<std::string> lines;  // "0 EHLO x", "1 250 ..." and "2 Connected."
  // The code and text of each OnError, which can also fire for a send that succeeds, as with a
  // refused BCc.
  std::vector<std::string> errors;
  template <class C>
  void attach(C& c) {
    c.OnPITrail = [this](vcl::TObject*, int d, const std::string& m) {
      lines.push_back(std::to_string(d) + " " + m);
    };
    c.OnError = [this](vcl::TObject*, int code, const std::string& m) {
      errors.push_back(std::to_string(code) + " " + m);
    };
  }
  // Keeps the lines the client sent and cuts the two-character mark, so "0 RSET" becomes "RSET".
  std::vector<std::string> commands() const {
    std::vector<std::string> out;
    for (const auto& l : lines)
      if (l.rfind("0 ", 0) == 0) out.push_back(l.substr(2));
    return out;
  }
};

// Each test gets a fixture object of its own, and with it an empty directory for the server's
// mailbox and the files to attach.
class SmtpPeer : public ::testing::Test {
 protected:
  testing_support::TempDir dir;
};

TEST_F(SmtpPeer, PlainMailToSeveralRecipientsWithCcAndBcc) {
  peers::SmtpServer server(dir.path() / "box");
  TinetSMTP smtp(nullptr);
  Trail trail;
  trail.attach(smtp);
  smtp.SetMailServer("127.0.0.1");
  smtp.SetMailPort(server.port());
  smtp.SetTimeout(10);
  smtp.SetFrom("Kelbrook Monitor <monitor@example.test>");
  // The comma inside the quoted name must not split the list, and the trailing "(ops)" is a
  // comment, not part of the address. Only the bare addresses may reach the envelope.
  smtp.SetSendTo("Ann <ann@example.test>, \"Doe, Bob\" <bob@example.test> (ops)");
  smtp.SetCc("carol@example.test");
  smtp.SetBCc("dave@example.test");
  smtp.SetSubject("Disk C: below 5%");
  smtp.SetMessageDate("Sat, 12 Dec 2026 10:00:00 +0000");
  // Mixes LF, CRLF and a lone CR, with dots at the start of two lines. All three have to arrive as
  // CRLF, and the dots as written once the server has undone the stuffing.
  smtp.SetMessageText("Line one\n.hidden dot line\r\n..two dots\rlast line");
  smtp.Send();
  ASSERT_EQ(server.count(), 1);
  EXPECT_EQ(server.envelope(1)["from"], "monitor@example.test");
  // Blind recipients belong in the envelope, after those of SendTo and Cc, but must appear nowhere
  // in the message itself, as the checks below make sure.
  EXPECT_EQ(server.envelope(1)["to"],
            json({"ann@example.test", "bob@example.test", "carol@example.test", "dave@example.test"}));
  const json msg = server.parsed(1);
  ASSERT_FALSE(msg.contains("error")) << msg.dump();
  EXPECT_EQ(msg["headers"]["Subject"], "Disk C: below 5%");
  EXPECT_EQ(msg["headers"]["Cc"], "carol@example.test");
  EXPECT_FALSE(msg["headers"].contains("Bcc"));
  EXPECT_EQ(server.message(1).find("dave@"), std::string::npos);
  EXPECT_EQ(msg["text"], "Line one\r\n.hidden dot line\r\n..two dots\r\nlast line\r\n");

  // The connection stays open: the second send starts with RSET, without
  // greeting or EHLO. The attached file follows the text, dot-stuffed.
  trail.lines.clear();
  smtp.SetSubject("second");
  smtp.SetAttachedFile(dir.write("report.txt", ".first\r\nsecond\r\n.third\r\n").string());
  // (".first" continues the text's last line: its full stop is no line start.)
  smtp.Send();
  ASSERT_EQ(server.count(), 2);
  const auto commands = trail.commands();
  ASSERT_FALSE(commands.empty());
  EXPECT_EQ(commands.front(), "RSET");
  for (const auto& c : commands) EXPECT_NE(c.rfind("EHLO", 0), 0u) << c;
  const json second = server.parsed(2);
  ASSERT_FALSE(second.contains("error")) << second.dump();
  // The text has no final line end, so the file's first line joins "last line". The file's own
  // last CRLF and the one before the closing dot give the two at the end.
  EXPECT_EQ(second["text"],
            "Line one\r\n.hidden dot line\r\n..two dots\r\nlast line.first\r\nsecond\r\n.third\r\n\r\n");
  smtp.Disconnect();
  EXPECT_FALSE(smtp.Connected());
  EXPECT_TRUE(trail.errors.empty());
}

TEST_F(SmtpPeer, RefusedRecipients) {
  peers::SmtpServer server(dir.path() / "box", {.refuse = {"gone@example.test"}});
  TinetSMTP smtp(nullptr);
  Trail trail;
  trail.attach(smtp);
  smtp.SetMailServer("127.0.0.1");
  smtp.SetMailPort(server.port());
  smtp.SetTimeout(10);
  smtp.SetFrom("monitor@example.test");
  smtp.SetMessageText("body");

  // A refused BCc is reported and the message still goes to the others,
  // even when it is the last address of the walk.
  smtp.SetSendTo("ann@example.test");
  // The refused address comes last, so its 550 is the final reply before DATA and must not be
  // taken as the result of the whole walk.
  smtp.SetBCc("bob@example.test, gone@example.test");
  smtp.Send();
  ASSERT_EQ(server.count(), 1);
  EXPECT_EQ(server.envelope(1)["to"], json({"ann@example.test", "bob@example.test"}));
  // The refusal reaches the caller only through OnError; Send itself returns normally.
  ASSERT_EQ(trail.errors.size(), 1u);
  EXPECT_EQ(trail.errors[0].rfind("161 550", 0), 0u) << trail.errors[0];

  // A refused SendTo ends the send with 161 right after its RCPT TO.
  trail.lines.clear();
  smtp.SetBCc("");
  smtp.SetSendTo("gone@example.test, ann@example.test");
  try {
    smtp.Send();
    FAIL() << "no exception";
  } catch (const EinetSMTP& e) {
    EXPECT_EQ(e.Code, 161);
    EXPECT_EQ(std::string(e.what()).rfind("161: 550", 0), 0u) << e.what();
  }
  EXPECT_EQ(trail.commands().back(), "RCPT TO:<gone@example.test>");
  EXPECT_EQ(server.count(), 1);
  // Only the send fails; the connection stays open for another one.
  EXPECT_TRUE(smtp.Connected());
}

TEST_F(SmtpPeer, AuthLogin) {
  peers::SmtpServer server(dir.path() / "box", {.user = "alerts", .password = "s3cret!"});
  for (const char* password : {"wrong", "s3cret!"}) {
    // A new component for each password, so the second login starts on a fresh connection with
    // nothing left from the refused one.
    TinetSMTP smtp(nullptr);
    smtp.SetMailServer("127.0.0.1");
    smtp.SetMailPort(server.port());
    smtp.SetTimeout(10);
    smtp.SetUser("alerts");
    smtp.SetPassword(password);
    smtp.SetFrom("monitor@example.test");
    smtp.SetSendTo("ann@example.test");
    smtp.SetMessageText("authenticated");
    if (std::string_view(password) == "wrong") {
      try {
        smtp.Send();
        FAIL() << "no exception";
      } catch (const EinetSMTP& e) {
        EXPECT_EQ(e.Code, 161);
        // 535 is the SMTP reply for failed authentication; the server's line has to be part of the
        // exception's text.
        EXPECT_NE(std::string(e.what()).find("535"), std::string::npos) << e.what();
      }
      EXPECT_EQ(server.count(), 0);
    } else {
      smtp.Send();
      smtp.Disconnect();
      EXPECT_EQ(server.count(), 1);
    }
  }
}

TEST_F(SmtpPeer, SendFromWorkerThreadRunsOnOwnerThread) {
  peers::SmtpServer server(dir.path() / "box");
  TinetSMTP smtp(nullptr);
  // This thread constructs the component and so owns it; the handler compares the thread it runs
  // on with this one.
  const uint64_t owner = msg::currentThreadId();
  std::atomic<int> foreignEvents{0}, events{0};
  smtp.OnPITrail = [&](vcl::TObject*, int, const std::string&) {
    ++events;
    if (msg::currentThreadId() != owner) ++foreignEvents;
  };
  smtp.SetMailServer("127.0.0.1");
  smtp.SetMailPort(server.port());
  smtp.SetTimeout(10);
  smtp.SetFrom("monitor@example.test");
  smtp.SetSendTo("ann@example.test");
  smtp.SetMessageText("from a worker");
  std::atomic<bool> done{false};
  std::string failure;
  // An exception leaving a thread function would end the process, so it is kept in failure and
  // checked after the join.
  std::thread worker([&] {
    try {
      smtp.Send();
      smtp.Disconnect();
    } catch (const std::exception& e) {
      failure = e.what();
    }
    // Set after success and failure alike, since the owner's loop waits for it.
    done = true;
  });
  // The owner must keep calling waitStep while the worker sends, because the component's work and
  // events run on this thread. The limit of 20 seconds ends the loop if the worker doesn't finish.
  const int64_t deadline = msg::tickCount64() + 20000;
  while (!done && msg::tickCount64() < deadline) msg::waitStep(10);
  worker.join();
  EXPECT_EQ(failure, "");
  EXPECT_EQ(server.count(), 1);
  // Makes sure that events did fire; without them a count of zero foreign events would prove
  // nothing.
  EXPECT_GT(events.load(), 5);
  EXPECT_EQ(foreignEvents.load(), 0);
}

}  // namespace

namespace {

std::string sha256Of(const std::string& file) {
  const auto run = testing_support::runProgram({"/usr/bin/sha256sum", file}, testing_support::environmentWithout({}),
                                               std::chrono::seconds(10));
  // sha256sum prints 64 hex digits followed by the file name; only the digits are kept.
  return run.output.substr(0, 64);
}

TEST_F(SmtpPeer, HtmlMailWithEmbeddedImages) {
  peers::SmtpServer server(dir.path() / "box");
  std::string gif = "GIF89a";
  // 7 is odd, so every run of 256 values of i yields each byte value once, including NUL, CR and
  // LF.
  for (int i = 0; i < 3000; ++i) gif += static_cast<char>(i * 7);
  const auto imageA = dir.write("img/a.gif", gif);
  const auto imageB = dir.write("img/photo.jpg", std::string(5000, '\xff') + "tail");
  const auto imageC = dir.write("img/note.txt", "plain words\r\n.dot line\n");
  TinetHTMLMailer mailer(nullptr);
  Trail trail;
  trail.attach(mailer);
  mailer.SetMailServer("127.0.0.1");
  mailer.SetMailPort(server.port());
  mailer.SetTimeout(10);
  mailer.SetFrom("monitor@example.test");
  mailer.SetSendTo("ann@example.test, bob@example.test");
  mailer.SetBCc("hidden@example.test");
  mailer.SetSubject("Alert: web server down");
  // Image A is referenced twice but counted once, which leaves three images for four tags. The
  // count is already known here, before any send.
  mailer.SetMessageHTML("<html><body><p>Server <b>WEB1</b> is down.</p>\n<img src=\"" + imageA.string() +
                        "\"><img src=\"" + imageB.string() + "\"><img src=\"" + imageA.string() +
                        "\"><img src=\"" + imageC.string() + "\">\n.line with a dot</body></html>");
  ASSERT_EQ(mailer.ImageCount(), 3);
  // The mailer puts its own multipart header into OtherHeaders, so what a caller stores there is
  // replaced and doesn't go out.
  mailer.SetOtherHeaders("X-Caller: never sent");
  mailer.Send();
  // Unlike TinetSMTP, which keeps its connection for the next send, the mailer disconnects by
  // itself.
  EXPECT_EQ(mailer.SocketHandle(), -1);  // QUIT after the send
  ASSERT_EQ(server.count(), 1);
  EXPECT_EQ(server.envelope(1)["to"], json({"ann@example.test", "bob@example.test", "hidden@example.test"}));
  const std::string raw = server.message(1);
  EXPECT_EQ(raw.find("X-Caller"), std::string::npos);
  EXPECT_EQ(raw.find("hidden@"), std::string::npos);
  EXPECT_NE(mailer.OtherHeaders().find("Content-Type: multipart/related; boundary="), std::string::npos);
  const json msg = server.parsed(1);
  ASSERT_FALSE(msg.contains("error")) << msg.dump();
  ASSERT_EQ(msg["type"], "multipart/related");
  // One alternative part plus one part for each of the three images.
  ASSERT_EQ(msg["parts"].size(), 4u);
  const json& alt = msg["parts"][0];
  ASSERT_EQ(alt["type"], "multipart/alternative");
  // Plain text comes before HTML, because in multipart/alternative the later part is the preferred
  // one.
  ASSERT_EQ(alt["parts"].size(), 2u);
  EXPECT_EQ(alt["parts"][0]["type"], "text/plain");
  EXPECT_EQ(alt["parts"][1]["type"], "text/html");
  const std::string html = alt["parts"][1]["text"];
  // No plain text was set, so this part is made from the HTML and has to keep its words.
  EXPECT_NE(alt["parts"][0]["text"].get<std::string>().find("WEB1"), std::string::npos);
  EXPECT_NE(html.find(".line with a dot"), std::string::npos);
  const std::string files[3] = {imageA.string(), imageB.string(), imageC.string()};
  for (int i = 0; i < 3; ++i) {
    const json& part = msg["parts"][i + 1];
    // The type doesn't follow the file: the .jpg and the .txt are labelled image/gif too.
    EXPECT_EQ(part["type"], "image/gif");
    EXPECT_EQ(part["cte"], "base64");
    const std::string id = part["id"];
    // Guards the substr below, where size() - 2 would wrap around on a shorter id.
    ASSERT_GE(id.size(), 2u);
    // The id stands in angle brackets in its header but not in a cid: reference, so "<x>" has to
    // appear in the HTML as "cid:x".
    EXPECT_NE(html.find("cid:" + id.substr(1, id.size() - 2)), std::string::npos) << id;
    // Compares the digest of the part with that of the file on disk, which shows that each image
    // came through unchanged and in order of first mention.
    EXPECT_EQ(part["sha256"], sha256Of(files[i])) << files[i];
  }
  EXPECT_TRUE(trail.errors.empty());

  // Without local images: the alternative part and one empty part.
  mailer.SetMessageHTML("<p>No pictures</p>");
  // New HTML replaces the image list of the previous message instead of adding to it.
  EXPECT_EQ(mailer.ImageCount(), 0);
  mailer.Send();
  ASSERT_EQ(server.count(), 2);
  const json plain = server.parsed(2);
  ASSERT_FALSE(plain.contains("error")) << plain.dump();
  EXPECT_EQ(plain["type"], "multipart/related");
  EXPECT_EQ(plain["parts"].size(), 2u);

  // An image that cannot be opened fails the send before anything is sent.
  mailer.SetImageCount(1);
  try {
    mailer.Send();
    FAIL() << "no exception";
  } catch (const EinetHTMLMailer& e) {
    EXPECT_EQ(e.Code, 283);
  }
  EXPECT_EQ(server.count(), 2);
}

}  // namespace

namespace {

TEST_F(SmtpPeer, ThroughSocks5AndHttpTunnel) {
  peers::SmtpServer server(dir.path() / "box");
  peers::Microsocks socks;
  peers::Tinyproxy tunnel;
  struct Way {
    mail::TinetsmtpFirewallTypes type;
    uint16_t port;
  } ways[] = {{mail::TinetsmtpFirewallTypes::fwSOCKS5, socks.port()},
              {mail::TinetsmtpFirewallTypes::fwTunnel, tunnel.port()}};
  int sent = 0;
  // Each proxy gets its own component, while the mail server is shared and its message count runs
  // on.
  for (const Way& way : ways) {
    TinetSMTP smtp(nullptr);
    Trail trail;
    trail.attach(smtp);
    // Has to come before SetFirewallPort, because setting the type puts the port back to that
    // type's default.
    smtp.SetFirewallType(way.type);
    smtp.SetFirewallHost("127.0.0.1");
    smtp.SetFirewallPort(way.port);
    smtp.SetMailServer("127.0.0.1");
    smtp.SetMailPort(server.port());
    smtp.SetTimeout(10);
    smtp.SetFrom("monitor@example.test");
    smtp.SetSendTo("ann@example.test");
    smtp.SetMessageText("through a proxy");
    smtp.Send();
    smtp.Disconnect();
    EXPECT_EQ(server.count(), ++sent);
    // The message after << is evaluated only when the check fails, so front() isn't called on an
    // empty list.
    EXPECT_TRUE(trail.errors.empty()) << trail.errors.front();
  }
}

}  // namespace

namespace {

// The date and the id are the sender's to set: a component makes none of
// its own (no Date header without one), writes what it is given, keeps an
// id to one line, and a reset of the headers forgets both.
TEST_F(SmtpPeer, DateAndMessageIdGoOutOnlyAsTheSenderSetsThem) {
  peers::SmtpServer server(dir.path() / "box");
  TinetSMTP smtp(nullptr);
  TinetHTMLMailer mailer(nullptr);
  // Generic so that both component types get the same settings; they differ only in how the body
  // is set.
  const auto address = [&](auto& c) {
    c.SetMailServer("127.0.0.1");
    c.SetMailPort(server.port());
    c.SetTimeout(10);
    c.SetFrom("monitor@example.test");
    c.SetSendTo("ann@example.test");
  };
  address(smtp);
  address(mailer);
  smtp.SetMessageText("plain");
  mailer.SetMessageHTML("<p>html</p>");
  // In the last case the line break inside the id is dropped, which leaves "Bcc:" as text within
  // the Message-ID line instead of starting a header.
  const struct Case {
    const char* date;
    const char* id;
    const char* sentId;  // null: no header
  } cases[] = {
      {"", "", nullptr},
      {"Mon, 14 Dec 2026 18:03:48 +0100", "<1797267828000.42.1@vantopc>",
       "<1797267828000.42.1@vantopc>"},
      {"", "<2.42.7@vantopc>\r\nBcc: victim@example.test", "<2.42.7@vantopc>Bcc: victim@example.test"},
  };
  int sent = 0;
  // The same two components serve all cases, so the empty date of the last case also shows that
  // the date set before it doesn't linger.
  for (const Case& c : cases) {
    for (bool html : {false, true}) {
      SCOPED_TRACE(std::string(html ? "HTML " : "Plain ") + c.date + " " + c.id);
      if (html) {
        mailer.SetDate(c.date);
        mailer.SetMessageId(c.id);
        mailer.Send();
      } else {
        smtp.SetDate(c.date);
        smtp.SetMessageId(c.id);
        smtp.Send();
      }
      ASSERT_EQ(server.count(), ++sent);
      const std::string raw = server.message(sent);
      // The + 2 keeps the CRLF of the last header line, so that carries can match that line to its
      // end as well.
      const std::string head = raw.substr(0, raw.find("\r\n\r\n") + 2);
      // The header's whole line as set; no line when nothing is.
      const auto carries = [&](const std::string& name, const char* value) {
        const std::string start = "\r\n" + name + ": ";
        const std::size_t at = head.find(start);
        if (!value) return at == std::string::npos;
        // The compared length covers the start, the value and the closing CRLF, so a value
        // followed by anything more doesn't match.
        return at != std::string::npos && head.compare(at, start.size() + std::strlen(value) + 2,
                                                       start + value + "\r\n") == 0;
      };
      // An empty date means that the header must be absent, which carries expects as a null
      // pointer.
      EXPECT_TRUE(carries("Date", *c.date ? c.date : nullptr)) << head;
      EXPECT_TRUE(carries("Message-ID", c.sentId)) << head;
      const json m = server.parsed(sent);
      ASSERT_FALSE(m.contains("error")) << m.dump();
      EXPECT_FALSE(m["headers"].contains("Bcc"));
      // Confirms on the envelope's side that the address inside the id didn't become a recipient.
      EXPECT_EQ(server.envelope(sent)["to"], json({"ann@example.test"}));
    }
  }

  smtp.SetDate("Mon, 14 Dec 2026 18:03:48 +0100");
  smtp.SetMessageId("<3.42.9@vantopc>");
  smtp.ResetHeaders();
  EXPECT_EQ(smtp.MessageId(), "");
  // Sender, recipient and text are set again so that the send can't fail for want of them after
  // the reset. The mail server and port are not repeated.
  smtp.SetFrom("monitor@example.test");
  smtp.SetSendTo("ann@example.test");
  smtp.SetMessageText("after the reset");
  smtp.Send();
  // The seventh message: three cases with two components each, plus this one.
  ASSERT_EQ(server.count(), ++sent);
  const json after = server.parsed(sent);
  EXPECT_FALSE(after["headers"].contains("Date")) << after.dump();
  EXPECT_FALSE(after["headers"].contains("Message-ID")) << after.dump();
  smtp.Disconnect();
}

}  // namespace
