// The notification manager's e-mail "Test" against aiosmtpd: one message
// per address in list order, Plain and HTML as typed; a dead or refusing
// primary mail server reported once and bypassed for the rest of the
// dialog's life, nothing sent twice; both servers down; the close box while
// a silent server keeps the test waiting; and a test after the server
// dropped its connections. Primary and secondary listen on two loopback
// addresses with one port, which the dialog's components are given.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTimer>
#include <ctime>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "mail/html_mailer.h"
#include "mail/smtp_component.h"
#include "tests/console/notification_manager_fixture.h"
#include "tests/peers/silent_listener.h"
#include "tests/peers/smtp_server.h"
#include "tests/support/mail_stamp.h"
#include "tests/support/temp_dir.h"
#include "tests/support/time_zone.h"

namespace {

using ::testing::ElementsAre;
using console::Form10;
using console::TForm10;
using nlohmann::json;

const char* const kFinished = "Finnished sending Test Email.";
const char* const kFallingBack =
    "Primary Email server not available. Attempting to send using secondary server.";
const char* const kBothDown =
    "Primary & Secondary Email servers not available. Umnable to send Email.";

peers::SmtpServer::Options on(const char* host, uint16_t port) {
  peers::SmtpServer::Options o;
  o.host = host;
  o.port = port;
  return o;
}

json to(const peers::SmtpServer& server) {
  json out = json::array();
  for (int n = 1; n <= server.count(); ++n) out.push_back(server.envelope(n)["to"][0]);
  return out;
}

class EmailTest : public console_testing::NotificationManagerTest {
 protected:
  // The Default set's manager with the mail servers of the preferences, its
  // components mailing on port, and the addresses listed.
  TForm10& open(const std::string& primary, const std::string& secondary, uint16_t port,
                const std::vector<std::string>& addresses, bool html = false) {
    console::Form9->Edit5->SetText(primary);
    console::Form9->Edit6->SetText(secondary);
    TForm10& f = openDefault();
    f.inetSMTP1->SetMailPort(port);
    f.inetHTMLMailer1->SetMailPort(port);
    for (const std::string& a : addresses) f.ListBox1->Items()->Add(a);
    f.Edit1->SetText("Test <%AlertType%>");
    f.Edit2->SetText("monitor@example.test");
    if (html) {
      f.RadioButton2->SetChecked(true);
      f.Memo1->SetText("<html><body><p>On <%AlertServer%></p></body></html>");
    } else {
      f.Memo1->SetText("On <%AlertServer%>\r\nsecond line");
    }
    return f;
  }
  int shown(const std::string& text) const {
    int n = 0;
    for (const auto& box : ShownBoxes()) n += box.Text == text;
    return n;
  }

  testing_support::TempDir dir_;
};

TEST_F(EmailTest, TwoAddressesGiveTwoMessagesInListOrderPlainAndHtmlAsTyped) {
  peers::SmtpServer server(dir_.path() / "box");
  for (bool html : {false, true}) {
    SCOPED_TRACE(html ? "HTML" : "Plain");
    TForm10& f = open("127.0.0.1", "", server.port(), {"ann@example.test", "bob@example.test"}, html);
    ExpectMessageBox(kFinished, vcl::mrOk);
    f.Button2->Click();
    EXPECT_FALSE(f.MailFallback);
    closeManager();
  }
  ASSERT_EQ(server.count(), 4);
  EXPECT_EQ(to(server), json({"ann@example.test", "bob@example.test", "ann@example.test",
                              "bob@example.test"}));
  // Each message ends its session: no test leaves a connection behind.
  EXPECT_THAT(server.quits(), ElementsAre(1, 2, 3, 4));
  for (int n = 1; n <= 4; ++n) {
    const json m = server.parsed(n);
    ASSERT_FALSE(m.contains("error")) << m.dump();
    EXPECT_EQ(m["defects"], json::array()) << n;
    EXPECT_EQ(m["headers"]["Subject"], "Test <%AlertType%>");
  }
  EXPECT_EQ(server.parsed(1)["text"], "On <%AlertServer%>\r\nsecond line\r\n");
  EXPECT_EQ(server.parsed(3)["type"], "multipart/related");
  EXPECT_NE(server.message(4).find("<p>On <%AlertServer%></p>"), std::string::npos);
}

// Each test message carries its own date, in the local zone, and id, as an
// alert's does: a test that passes here must not be a mail the user's
// service would refuse.
TEST_F(EmailTest, EveryMessageCarriesItsDateInTheLocalZoneAndAnIdOfItsOwn) {
  testing_support::ScopedTimeZone zone("<-0330>3:30");
  peers::SmtpServer server(dir_.path() / "box");
  const std::time_t from = std::time(nullptr);
  for (bool html : {false, true}) {
    SCOPED_TRACE(html ? "HTML" : "Plain");
    TForm10& f = open("127.0.0.1", "", server.port(), {"ann@example.test", "bob@example.test"}, html);
    ExpectMessageBox(kFinished, vcl::mrOk);
    f.Button2->Click();
    closeManager();
  }
  const std::time_t to = std::time(nullptr);
  ASSERT_EQ(server.count(), 4);
  std::set<std::string> ids;
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    const json m = server.parsed(n);
    ASSERT_FALSE(m.contains("error")) << m.dump();
    EXPECT_TRUE(testing_support::stampedWhileSent(m, from, to));
    ids.insert(m["headers"].value("Message-ID", ""));
  }
  EXPECT_EQ(ids.size(), 4u);
}

TEST_F(EmailTest, ADeadPrimaryIsReportedOnceAndTheSecondaryTakesEveryAddressOnce) {
  peers::SmtpServer secondary(dir_.path() / "second");
  for (bool html : {false, true}) {
    SCOPED_TRACE(html ? "HTML" : "Plain");
    const int before = secondary.count();
    TForm10& f = open("127.0.0.2", "127.0.0.1", secondary.port(),
                      {"ann@example.test", "bob@example.test"}, html);
    ExpectMessageBox(kFallingBack, vcl::mrOk);
    ExpectMessageBox(kFinished, vcl::mrOk);
    f.Button2->Click();
    EXPECT_TRUE(f.MailFallback);
    EXPECT_EQ(f.inetSMTP1->MailServer(), "127.0.0.1");
    EXPECT_EQ(f.inetHTMLMailer1->MailServer(), "127.0.0.1");
    EXPECT_EQ(secondary.count() - before, 2);

    // The primary is back, yet the dialog's later tests go straight to the
    // secondary.
    peers::SmtpServer primary(dir_.path() / (html ? "primary-html" : "primary"),
                              on("127.0.0.2", secondary.port()));
    ExpectMessageBox(kFinished, vcl::mrOk);
    f.Button2->Click();
    EXPECT_EQ(primary.count(), 0);
    EXPECT_EQ(secondary.count() - before, 4);
    EXPECT_EQ(shown(kFallingBack), html ? 2 : 1);
    closeManager();
  }
  EXPECT_EQ(to(secondary), json({"ann@example.test", "bob@example.test", "ann@example.test",
                                 "bob@example.test", "ann@example.test", "bob@example.test",
                                 "ann@example.test", "bob@example.test"}));
}

TEST_F(EmailTest, AnAddressThePrimaryRefusesGoesToTheSecondaryWithTheRestNotTheOnesSent) {
  peers::SmtpServer::Options refusing;
  refusing.refuse = {"bob@example.test"};
  peers::SmtpServer primary(dir_.path() / "primary", refusing);
  peers::SmtpServer secondary(dir_.path() / "second", on("127.0.0.2", primary.port()));
  TForm10& f = open("127.0.0.1", "127.0.0.2", primary.port(),
                    {"ann@example.test", "bob@example.test", "carol@example.test"});
  ExpectMessageBox(kFallingBack, vcl::mrOk);
  ExpectMessageBox(kFinished, vcl::mrOk);
  f.Button2->Click();
  EXPECT_EQ(to(primary), json({"ann@example.test"}));
  EXPECT_EQ(to(secondary), json({"bob@example.test", "carol@example.test"}));
}

TEST_F(EmailTest, BothServersDownShowBothWarningsAndEndTheTest) {
  // Only for a free port: nobody mails it.
  peers::SmtpServer unused(dir_.path() / "unused");
  TForm10& f = open("127.0.0.2", "127.0.0.3", unused.port(), {"ann@example.test", "bob@example.test"});
  ExpectMessageBox(kFallingBack, vcl::mrOk);
  ExpectMessageBox(kBothDown, vcl::mrOk);
  f.Button2->Click();
  // With the mark on, a failure shows only the second warning.
  ExpectMessageBox(kBothDown, vcl::mrOk);
  f.Button2->Click();
  EXPECT_EQ(shown(kFinished), 0);
  EXPECT_EQ(unused.count(), 0);

  // Without a secondary server there is nothing to fall back on.
  closeManager();
  TForm10& alone = open("127.0.0.2", "", unused.port(), {"ann@example.test"});
  ExpectMessageBox(kBothDown, vcl::mrOk);
  alone.Button2->Click();
  EXPECT_FALSE(alone.MailFallback);
}

TEST_F(EmailTest, AMissingSenderIsShownAndNotRetried) {
  peers::SmtpServer primary(dir_.path() / "primary");
  peers::SmtpServer secondary(dir_.path() / "second", on("127.0.0.2", primary.port()));
  TForm10& f = open("127.0.0.1", "127.0.0.2", primary.port(), {"ann@example.test"});
  f.Edit2->SetText("");
  ExpectMessageBox("Please specify a sender (From).", vcl::mrOk);
  f.Button2->Click();
  EXPECT_FALSE(f.MailFallback);
  EXPECT_EQ(primary.count() + secondary.count(), 0);
}

TEST_F(EmailTest, TheCloseBoxDuringASilentServersWaitEndsTheTestAndThenTheDialog) {
  peers::SmtpServer secondary(dir_.path() / "second");
  peers::SilentListener silent("127.0.0.2", secondary.port());
  TForm10& f = open("127.0.0.2", "127.0.0.1", secondary.port(), {"ann@example.test"});
  f.inetSMTP1->SetTimeout(5);
  struct During {
    bool ran = false, running = false, okEnabled = true, pagesEnabled = true, stillOpen = false;
  } during;
  QTimer::singleShot(300, [&] {
    during.ran = true;
    during.running = f.TestRunning();
    during.okEnabled = f.OK->Enabled();
    during.pagesEnabled = f.PageControl1->Enabled();
    f.Button2->Click();  // another test meanwhile is refused
    f.Close();
    during.stillOpen = Form10 == &f;
  });
  f.Button2->Click();
  ASSERT_TRUE(during.ran);
  EXPECT_TRUE(during.running);
  EXPECT_FALSE(during.okEnabled);
  EXPECT_FALSE(during.pagesEnabled);
  EXPECT_TRUE(during.stillOpen);
  ProcessMessages();
  EXPECT_EQ(Form10, nullptr);
  EXPECT_TRUE(console::Form1->Enabled());
  // Cut short: no fallback, no box.
  EXPECT_TRUE(ShownBoxes().empty());
  EXPECT_EQ(secondary.count(), 0);
}

TEST_F(EmailTest, ATestAfterTheServerDroppedItsConnectionsUsesThePrimary) {
  auto primary = std::make_unique<peers::SmtpServer>(dir_.path() / "first");
  const uint16_t port = primary->port();
  peers::SmtpServer secondary(dir_.path() / "second", on("127.0.0.2", port));
  TForm10& f = open("127.0.0.1", "127.0.0.2", port, {"ann@example.test"});
  ExpectMessageBox(kFinished, vcl::mrOk);
  f.Button2->Click();
  EXPECT_THAT(primary->quits(), ElementsAre(1));
  // The server restarts: whatever it had open is gone.
  primary.reset();
  peers::SmtpServer restarted(dir_.path() / "restarted", on("127.0.0.1", port));
  ExpectMessageBox(kFinished, vcl::mrOk);
  f.Button2->Click();
  EXPECT_EQ(restarted.count(), 1);
  EXPECT_EQ(secondary.count(), 0);
  EXPECT_FALSE(f.MailFallback);
}

}  // namespace
