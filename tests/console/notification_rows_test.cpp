// The action table both ways, without the dialog: every page's settings
// written as rows and loaded back, and what the load makes of stored values
// the dialog never writes.

#include <gtest/gtest.h>

#include "console/notification_rows.h"
#include "tests/console/notification_settings_print.h"

namespace {

using console::NotificationSettings;
using console::NotificationSetKey;
using engine::NotificationRow;

NotificationSettings everyPage() {
  NotificationSettings s;
  s.addresses = {"ann@example.test", "bob@example.test"};
  s.subject = "Alert on <%AlertServer%>";
  s.sender = "monitor";
  s.format = console::MailFormat::Html;
  s.body = "line 1\r\nline 2";
  s.sendMessage = true;
  s.names = {"PC1", "ADMIN"};
  s.messageText = "down";
  s.playSound = true;
  s.soundFile = "C:\\a.wav";
  s.playMode = console::PlayMode::Play;
  s.repeatCount = "4";
  s.visual = console::VisualAlert::Warning;
  s.webPage = "p.htm";
  s.dynamicPage = true;
  s.ftp = true;
  s.ftpServer = "ftp.example.test";
  s.ftpDirectory = "/pub";
  s.ftpFileName = "q.htm";
  s.ftpUser = "u";
  s.ftpPassword = "p";
  s.ftpPassword2 = "p2";
  s.eventLog = true;
  s.eventType = 3;
  s.eventId = "17";
  s.eventText = "text";
  s.logFolder = "C:\\logs";
  s.logText = "log";
  s.reboot = true;
  s.force = true;
  s.service = console::ServiceAction::Restart;
  s.run = true;
  s.program = "run.sh";
  s.parameters = "-x";
  return s;
}

NotificationSettings loaded(const std::vector<NotificationRow>& rows) {
  NotificationSettings s;
  for (const NotificationRow& row : rows) console::applyActionRow(s, row);
  return s;
}

TEST(NotificationRows, EveryPageIsWrittenAndLoadedBack) {
  const NotificationSettings s = everyPage();
  const auto rows = console::actionRows(s, NotificationSetKey::System("\\\\PC1", "DOM"));
  ASSERT_EQ(rows.size(), 10u);
  for (const auto& row : rows) {
    EXPECT_EQ(row.domainServer, "DOM\\\\PC1");
    EXPECT_EQ(row.server, "\\\\PC1");
    EXPECT_EQ(row.domain, "DOM");
  }
  EXPECT_EQ(rows[5].def[1], "EVT_INFORMATION");
  EXPECT_EQ(loaded(rows), s);

  NotificationSettings mapi = s;
  mapi.mapi = true;
  mapi.sender = "";
  EXPECT_EQ(console::actionRows(mapi, NotificationSetKey::Default())[0].type, "MAPI");
  EXPECT_EQ(loaded(console::actionRows(mapi, NotificationSetKey::Default())), mapi);
}

// Values the dialog never writes leave the controls as they are, except the
// e-mail format, which is ticked exactly for "Plain" or "HTML".
TEST(NotificationRows, StoredValuesTheDialogNeverWrites) {
  // A row of the type with one parameter set.
  auto row = [](const char* type, size_t def, const char* value) {
    NotificationRow r;
    r.type = type;
    r.def[def] = value;
    return r;
  };
  const NotificationSettings s =
      loaded({row("Email", 3, "Rich"), row("WAV", 1, "Twice"), row("Visual", 0, "Flash"),
              row("EventLog", 1, "EVT_OTHER"), row("Service", 0, "Pause"),
              row("Reboot", 0, "Shutdown"), row("Fax", 0, "x")});
  EXPECT_EQ(s.format, console::MailFormat::None);
  EXPECT_EQ(s.playMode, console::PlayMode::Once);
  EXPECT_EQ(s.visual, console::VisualAlert::None);
  EXPECT_EQ(s.eventType, -1);
  EXPECT_TRUE(s.eventLog);
  EXPECT_EQ(s.service, console::ServiceAction::None);
  EXPECT_FALSE(s.reboot);
  // So a save writes the e-mail row without a format, and no Visual,
  // Service or Reboot row.
  std::vector<std::string> types;
  NotificationSettings withAddress = s;
  withAddress.addresses = {"a@example.test"};
  for (const auto& r : console::actionRows(withAddress, NotificationSetKey::Default()))
    types.push_back(r.type + ":" + r.def[3]);
  EXPECT_EQ(types, (std::vector<std::string>{"Email:", "EventLog:"}));
}

}  // namespace
