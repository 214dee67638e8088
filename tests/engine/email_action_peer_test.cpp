// "Email" notification rows carried out by RaiseAlert against aiosmtpd:
// one message per recipient, what each holds (UTF-8, lines no server
// refuses), the secondary server taking over from a primary that refuses,
// is silent, or both are down, but never sending again what the primary
// accepted; a slow server that answers each step in time gets the mail.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ctime>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/alert_raising.h"
#include "engine/notification_dispatch.h"
#include "platform/runtime/paths.h"
#include "tests/engine/monitoring_test_host.h"
#include "tests/peers/silent_listener.h"
#include "tests/peers/smtp_server.h"
#include "tests/support/log_capture.h"
#include "tests/support/mail_stamp.h"
#include "tests/support/temp_dir.h"
#include "tests/support/time_zone.h"

namespace {

using ::testing::ElementsAre;
using monitoring_testing::TestHost;
using nlohmann::json;

class EmailAction : public ::testing::Test {
 protected:
  EmailAction() : server(dir.path() / "box") {
    std::filesystem::create_directories(dir.path() / "database");
    host = std::make_unique<TestHost>(dir.str());
    engine::registerBuiltInActions(host->actions);
    host->actionContext.primary = "127.0.0.1";
    host->actionContext.mailPort = server.port();
    host->actionContext.mailTimeout = 1;
  }
  void row(const std::string& type, std::vector<std::string> defs) {
    std::vector<std::string> values{"DOM\\\\WEB1", "\\\\WEB1", "DOM", type};
    defs.resize(10);
    values.insert(values.end(), defs.begin(), defs.end());
    TestHost::addRow(*host->module->Notifications, values);
  }
  // A Plain row to one address whose body names the server.
  void plainRow(const std::string& to, const std::string& from = "monitor@example.test") {
    row("Email", {to + ";", "Alert", from, "Plain", "", "", "", "", "", "On <%AlertServer%>"});
  }
  void raise(const std::string& description = "No reply") {
    engine::RaiseAlert(*host, "\\\\WEB1", "DOM", "PING", description, "7");
  }

  testing_support::TempDir dir;
  peers::SmtpServer server;
  std::unique_ptr<TestHost> host;
};

TEST_F(EmailAction, OneMessagePerRecipientPlainExpandedHtmlAsStored) {
  testing_support::LogCapture log;
  row("Email", {"ann@example.test;bob@example.test;", "Alert <%AlertType%> on <%AlertServer%>",
                "monitor@example.test", "Plain", "", "", "", "", "",
                "<%AlertServer%> in <%AlertDomain%>: <%AlertType%>\r\n<%AlertResult%>"});
  row("Email", {"carol@example.test;", "HTML alert", "monitor@example.test", "HTML", "", "", "",
                "", "", "<html><body><p>Server <%AlertServer%></p></body></html>"});
  row("Email", {"dave@example.test;", "never", "monitor@example.test", "Text", "", "", "", "", "",
                "nothing"});
  raise("Request timed out");

  ASSERT_EQ(server.count(), 3);
  EXPECT_EQ(server.envelope(1)["to"], json({"ann@example.test"}));
  EXPECT_EQ(server.envelope(2)["to"], json({"bob@example.test"}));
  EXPECT_EQ(server.envelope(3)["to"], json({"carol@example.test"}));
  // Each message ends its session.
  EXPECT_THAT(server.quits(), ElementsAre(1, 2, 3));
  for (int n = 1; n <= 3; ++n) {
    const json m = server.parsed(n);
    ASSERT_FALSE(m.contains("error")) << m.dump();
    EXPECT_EQ(m["defects"], json::array()) << n;
  }
  for (int n = 1; n <= 2; ++n) {
    const json m = server.parsed(n);
    EXPECT_EQ(m["headers"]["Subject"], "Alert <%AlertType%> on <%AlertServer%>");
    EXPECT_EQ(m["text"], "\\\\WEB1 in DOM: PING\r\nRequest timed out\r\n");
  }
  EXPECT_NE(server.message(3).find("Server <%AlertServer%>"), std::string::npos);
  EXPECT_EQ(log.count("Notification Email for DOM\\\\WEB1"), 3) << log.joined();
  EXPECT_TRUE(log.contains("carried out to ann@example.test, bob@example.test")) << log.joined();
  EXPECT_TRUE(log.contains("\"Text\" is neither \"Plain\" nor \"HTML\"")) << log.joined();
}

// Many mail services refuse, or file as spam, a message without a date or
// an id: each message of each format carries its own, in the local zone
// (one with half an hour in its offset, so no part of it is left out).
TEST_F(EmailAction, EveryMessageCarriesItsDateInTheLocalZoneAndAnIdOfItsOwn) {
  testing_support::ScopedTimeZone zone("<+0130>-1:30");
  row("Email", {"ann@example.test;bob@example.test;", "Plain alert", "monitor@example.test",
                "Plain", "", "", "", "", "", "On <%AlertServer%>"});
  row("Email", {"carol@example.test;dave@example.test;", "HTML alert", "monitor@example.test",
                "HTML", "", "", "", "", "", "<html><body><p>On <%AlertServer%></p></body></html>"});
  const std::time_t from = std::time(nullptr);
  raise();
  const std::time_t to = std::time(nullptr);

  ASSERT_EQ(server.count(), 4);
  std::set<std::string> ids;
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    const json m = server.parsed(n);
    ASSERT_FALSE(m.contains("error")) << m.dump();
    EXPECT_EQ(m["defects"], json::array());
    EXPECT_TRUE(testing_support::stampedWhileSent(m, from, to));
    ids.insert(m["headers"].value("Message-ID", ""));
  }
  EXPECT_EQ(ids.size(), 4u);
}

TEST_F(EmailAction, SecondaryServerTakesOverOnce) {
  peers::SmtpServer secondary(dir.path() / "second");
  struct Case {
    const char* what;
    const char* primary;
    const char* format;
    const char* from;
    int arrivals;  // at the secondary
  } cases[] = {
      {"nothing listens", "127.0.0.2", "Plain", "monitor@example.test", 1},
      {"nothing listens", "127.0.0.2", "HTML", "monitor@example.test", 1},
      {"silent listener", "127.0.0.3", "Plain", "monitor@example.test", 1},
      {"silent listener", "127.0.0.3", "HTML", "monitor@example.test", 1},
      // A message the primary refuses for a missing sender is not retried.
      {"no sender", "127.0.0.1", "Plain", "", 0},
  };
  // Both servers on one port: the secondary listens where the tests put
  // the primary's port.
  host->actionContext.mailPort = secondary.port();
  peers::SilentListener silent("127.0.0.3", secondary.port());
  host->actionContext.secondary = "127.0.0.1";
  int arrived = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " " + c.format);
    testing_support::LogCapture log;
    host->module->Notifications->First();
    while (!host->module->Notifications->Eof()) host->module->Notifications->Delete();
    host->actionContext.primary = c.primary;
    row("Email", {"ann@example.test;", "Alert", c.from, c.format, "", "", "", "", "", "Body"});
    raise();
    arrived += c.arrivals;
    EXPECT_EQ(secondary.count(), arrived);
    if (c.arrivals) {
      EXPECT_TRUE(log.contains("through the primary server " + std::string(c.primary) + " failed"))
          << log.joined();
      EXPECT_TRUE(log.contains("carried out to ann@example.test")) << log.joined();
    } else {
      EXPECT_TRUE(log.contains("failed to ann@example.test")) << log.joined();
    }
  }
  EXPECT_EQ(server.count(), 0);
}

TEST_F(EmailAction, BothServersDownFailsTheRowOnlyAndTheNextAlertMails) {
  rtl::DriveMap saved = rtl::driveMap();
  rtl::setDriveMap({{'C', dir.str()}});
  std::filesystem::create_directories(dir.path() / "Logs");
  host->actionContext.primary = "127.0.0.2";
  host->actionContext.secondary = "127.0.0.4";
  plainRow("ann@example.test");
  row("LogFile", {"C:\\Logs", "", "", "", "", "", "", "", "", "Alert <%AlertType%>"});
  {
    testing_support::LogCapture log;
    raise();
    EXPECT_TRUE(log.contains("Notification Email for DOM\\\\WEB1")) << log.joined();
    EXPECT_TRUE(log.contains("failed to ann@example.test: no mail went out to ann@example.test"))
        << log.joined();
    EXPECT_TRUE(log.contains("Notification LogFile for DOM\\\\WEB1 (alert of DOM\\\\WEB1, item 7) "
                             "carried out"))
        << log.joined();
  }
  EXPECT_EQ(server.count(), 0);
  std::ifstream in(dir.path() / "Logs" / "Vantorel.Log", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "Alert PING\r\n");

  host->actionContext.primary = "127.0.0.1";
  host->actionContext.mailPort = server.port();
  raise();
  EXPECT_EQ(server.count(), 1);
  EXPECT_THAT(server.quits(), ElementsAre(1));
  rtl::setDriveMap(saved);
}

TEST_F(EmailAction, LongLinesAndUtf8ArriveAsWritten) {
  const std::string longLine(2000, 'x');
  row("Email", {"ann@example.test;", "Alert", "monitor@example.test", "Plain", "", "", "", "", "",
                "caf\xC3\xA9 on <%AlertServer%>\r\n" + longLine + "\r\nend"});
  row("Email", {"bob@example.test;", "Alert", "monitor@example.test", "HTML", "", "", "", "", "",
                "<html><body><p>caf\xC3\xA9</p></body></html>"});
  testing_support::LogCapture log;
  raise();
  ASSERT_EQ(server.count(), 2) << log.joined();
  const json plain = server.parsed(1);
  ASSERT_FALSE(plain.contains("error")) << plain.dump();
  EXPECT_EQ(plain["defects"], json::array());
  EXPECT_EQ(plain["charset"], "utf-8");
  // The data's last line ends as every message's does.
  EXPECT_EQ(plain["decoded"], "caf\xC3\xA9 on \\\\WEB1\r\n" + longLine + "\r\nend\r\n");
  // No line of what travelled is longer than every server takes.
  std::istringstream raw(server.message(1));
  for (std::string line; std::getline(raw, line);) EXPECT_LE(line.size(), 999u);
  const json html = server.parsed(2);
  ASSERT_FALSE(html.contains("error")) << html.dump();
  bool found = false;
  for (const json& related : html["parts"])
    for (const json& part : related.value("parts", json::array()))
      if (part["type"] == "text/html") {
        found = true;
        EXPECT_EQ(part["charset"], "utf-8");
        EXPECT_NE(part["decoded"].get<std::string>().find("caf\xC3\xA9"), std::string::npos);
      }
  EXPECT_TRUE(found) << html.dump();
}

// The primary accepts each message (250 after its data) and answers the
// QUIT that follows with a reset: every message was sent, once; the
// secondary is never asked. (Whether the reset is reported as an error
// depends on the order the connection's last notifications are read in:
// ten messages make sure some of them are.)
TEST_F(EmailAction, AMessageAcceptedBeforeAResetIsSentOnce) {
  peers::SmtpServer::Options options;
  options.resetAfterData = true;
  peers::SmtpServer resetting(dir.path() / "reset", options);
  host->actionContext.mailPort = resetting.port();
  // Nothing listens there: a retry would fail the row.
  host->actionContext.secondary = "127.0.0.2";
  plainRow("ann@example.test");
  std::string many;
  for (int i = 0; i < 10; ++i) many += "r" + std::to_string(i) + "@example.test;";
  row("Email", {many, "HTML alert", "monitor@example.test", "HTML", "", "", "", "", "",
                "<html><body><p>Server down</p></body></html>"});
  testing_support::LogCapture log;
  raise();
  EXPECT_EQ(resetting.count(), 11);
  EXPECT_EQ(log.count(" carried out to "), 2) << log.joined();
  EXPECT_FALSE(log.contains("through the primary server")) << log.joined();
  EXPECT_FALSE(log.contains(") failed to ")) << log.joined();
}

// A server that takes its time over each reply, each within the limit, gets
// the mail, however long the whole dialogue takes.
TEST_F(EmailAction, ASlowServerThatAnswersEachStepInTimeGetsTheMail) {
  peers::SmtpServer::Options options;
  options.delay = 0.3;
  peers::SmtpServer slow(dir.path() / "slow", options);
  host->actionContext.mailPort = slow.port();
  host->actionContext.mailTimeout = 1;
  plainRow("ann@example.test");
  testing_support::LogCapture log;
  raise();
  EXPECT_EQ(slow.count(), 1) << log.joined();
  EXPECT_TRUE(log.contains("carried out to ann@example.test")) << log.joined();
}

TEST_F(EmailAction, ARowWithoutRecipientsFails) {
  row("Email", {";", "Alert", "monitor@example.test", "Plain", "", "", "", "", "", "Body"});
  testing_support::LogCapture log;
  raise();
  EXPECT_EQ(server.count(), 0);
  EXPECT_TRUE(log.contains("the row names no recipient: nothing sent")) << log.joined();
  EXPECT_FALSE(log.contains("carried out")) << log.joined();
}

}  // namespace

// With no mail server set, the log says so and where to set one; with only
// the secondary set, the mail goes out through it.
TEST_F(EmailAction, NoServerSetSaysWhereToSetOne) {
  host->actionContext.primary = "";
  plainRow("ann@example.test");
  {
    testing_support::LogCapture log;
    raise();
    EXPECT_TRUE(log.contains("Mail to ann@example.test failed because no mail server is set: "
                             "enter one in Preferences, SMTP"))
        << log.joined();
    EXPECT_FALSE(log.contains("(no description available)")) << log.joined();
  }
  EXPECT_EQ(server.count(), 0);
  host->actionContext.secondary = "127.0.0.1";
  raise();
  EXPECT_EQ(server.count(), 1);
}
