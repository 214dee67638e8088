// "LogFile", "NetMessage" and "MAPI" rows carried out by RaiseAlert: what
// reaches the log file, and what the messenger and MAPI facilities are
// asked to send.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/actions/message_facilities.h"
#include "engine/alert_raising.h"
#include "engine/notification_dispatch.h"
#include "platform/runtime/paths.h"
#include "tests/engine/monitoring_test_host.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

using ::testing::ElementsAre;
using ::testing::Pair;
using monitoring_testing::TestHost;

// The messenger and MAPI ends record what they are asked; the text log is
// the program's own.
struct Recorded : engine::MessageFacilities {
  // Name and text of each message accepted, in the order of sending. A refused name leaves no
  // entry, since the throw comes first.
  std::vector<std::pair<std::string, std::string>> messages;
  struct Mail {
    std::vector<std::string> to;
    std::string subject, text;
  };
  std::vector<Mail> mails;
  // The one name the messenger refuses, set by a test before it raises the alert.
  std::string unreachable;
  void SendNetMessage(const std::string& name, const std::string& text) override {
    // Stands for a failed send. The action is expected to catch it, log its text and go on with
    // the remaining names.
    if (name == unreachable) throw std::runtime_error("2273 name not found");
    messages.emplace_back(name, text);
  }
  void SendMapiMail(const std::vector<std::string>& to, const std::string& subject,
                    const std::string& text) override {
    mails.push_back({to, subject, text});
  }
};

// Runs the built-in actions on a host in a temporary folder, with the messenger and MAPI replaced
// by the recorder and drive C led into that folder. A test adds its rows first, then raises an
// alert and looks at the recorder, the log file or the captured log.
class MessageActions : public ::testing::Test {
 protected:
  // The drive map is saved in the initializer list, before the body replaces it, so the destructor
  // can put back the one in force before the test.
  MessageActions() : saved_(rtl::driveMap()) {
    std::filesystem::create_directories(dir.path() / "database");
    host = std::make_unique<TestHost>(dir.str());
    engine::registerBuiltInActions(host->actions);
    host->actionContext.facilities = &facilities;
    rtl::setDriveMap({{'C', (dir.path() / "drive").string()}});
    std::filesystem::create_directories(dir.path() / "drive" / "Alert Logs");
  }
  ~MessageActions() override { rtl::setDriveMap(saved_); }
  // Pads the parameters to ten with empty strings, so a test lists only as many as its type needs:
  // two for NetMessage, all ten for LogFile and MAPI, whose text comes last.
  void row(const std::string& type, std::vector<std::string> defs) {
    std::vector<std::string> values{"Default", "Default", "Default", type};
    defs.resize(10);
    values.insert(values.end(), defs.begin(), defs.end());
    TestHost::addRow(*host->module->Notifications, values);
  }
  // Each call carries out every row added so far, so a row added between two calls takes part only
  // in the second.
  void raise(const std::string& description = "No reply") {
    engine::RaiseAlert(*host, "\\\\WEB1", "DOM", "PING", description, "7");
  }
  // Read in binary so that the CR LF pairs can be compared exactly. A file that cannot be opened
  // reads as an empty string.
  std::string file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  testing_support::TempDir dir;
  std::unique_ptr<TestHost> host;
  Recorded facilities;

 private:
  rtl::DriveMap saved_;
};

TEST_F(MessageActions, LogFileAppendsOneBlockPerAlertWithoutDateLines) {
  // The folder is matched without regard to letter case, as on Windows.
  row("LogFile", {"C:\\alert logs", "", "", "", "", "", "", "", "",
                  "<%AlertType%> on <%AlertServer%>\r\n<%AlertResult%>"});
  raise("first");
  // Only the template's own line ends start lines: a monitored server's
  // text cannot forge one (a lone CR would start a line of its own).
  raise("second\rPING on \\\\FORGED\nthird\x01");
  // Each alert gives two lines ended by the template's CR LF. In the second, the CR, the LF and
  // the byte 1 of the description appear as the visible text \r, \n and \x01, so its block still
  // has two lines.
  EXPECT_EQ(file(dir.path() / "drive" / "Alert Logs" / "Vantorel.Log"),
            "PING on \\\\WEB1\r\nfirst\r\nPING on \\\\WEB1\r\n"
            "second\\rPING on \\\\FORGED\\nthird\\x01\r\n");

  // Captures from here on, so the checks below see only the third alert. It runs both rows, and
  // the failure of one does not keep the other from being carried out.
  testing_support::LogCapture log;
  row("LogFile", {"C:\\No Such Folder", "", "", "", "", "", "", "", "", "text"});
  raise();
  // The log names each file as it was opened.
  const std::string drive = (dir.path() / "drive").string();
  EXPECT_TRUE(log.contains("to " + drive +
                           "/No Such Folder/Vantorel.Log: Unable to create error log file:"))
      << log.joined();
  EXPECT_TRUE(log.contains("carried out to " + drive + "/Alert Logs/Vantorel.Log")) << log.joined();
}

TEST_F(MessageActions, NetMessageGoesToEachNameAsStored) {
  facilities.unreachable = "GONE";
  // The empty entry between the two semicolons is dropped: the log below lists three names, not
  // four.
  row("NetMessage", {"OPS;GONE;;ADMIN", "Alert on <%AlertServer%>"});
  testing_support::LogCapture log;
  raise();
  // ADMIN comes after the refused GONE and still gets its message, but the row as a whole is
  // logged as failed.
  EXPECT_THAT(facilities.messages,
              ElementsAre(Pair("OPS", "Alert on <%AlertServer%>"),
                          Pair("ADMIN", "Alert on <%AlertServer%>")));
  EXPECT_TRUE(log.contains("Network message to GONE failed: 2273")) << log.joined();
  EXPECT_TRUE(log.contains("failed to OPS, GONE, ADMIN: no network message reached GONE"))
      << log.joined();
}

TEST_F(MessageActions, MapiMailGoesToItsRowsRecipientsCutTo255) {
  const std::string description(300, 'x');
  // The subject is 260 characters, and the text is only a 15-character placeholder that grows to
  // 300. Both arrive with 255, so the text is cut after the placeholder is filled in, not before.
  row("MAPI", {"ann;bob;", std::string(260, 's'), "me", "Plain", "", "", "", "", "",
               "<%AlertResult%>"});
  row("MAPI", {"carol;", "second", "me", "Plain", "", "", "", "", "", "On <%AlertServer%>"});
  raise(description);
  ASSERT_EQ(facilities.mails.size(), 2u);
  EXPECT_THAT(facilities.mails[0].to, ElementsAre("ann", "bob"));
  EXPECT_EQ(facilities.mails[0].subject, std::string(255, 's'));
  EXPECT_EQ(facilities.mails[0].text, std::string(255, 'x'));
  // The second row's mail goes to carol alone: nothing of the first row's recipients remains.
  EXPECT_THAT(facilities.mails[1].to, ElementsAre("carol"));
  EXPECT_EQ(facilities.mails[1].text, "On \\\\WEB1");
}

}  // namespace
