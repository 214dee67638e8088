// "NetMessage" and "MAPI" rows carried out by RaiseAlert through the
// program's own components over the host model: messages in the model
// hosts' inboxes, MAPI mail in the profile's maildir.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/alert_raising.h"
#include "engine/notification_dispatch.h"
#include "tests/engine/monitoring_test_host.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/winhost_model.h"
#include "winadmin/api_binding.h"
#include "winadmin/simple_mapi.h"

namespace {

using monitoring_testing::TestHost;
using testing_support::WinHostModel;
using Json = nlohmann::json;

// Calls WinHostModel::read() anew each time, so it shows what the actions have left in the model
// so far. A host without an inbox and a host name not in the model both give an empty array, so
// callers check the size before they index.
Json inboxOf(const std::string& host) {
  const Json doc = WinHostModel::read();
  for (const auto& h : doc["hosts"])
    if (h["name"] == host) return h.value("inbox", Json::array());
  return Json::array();
}

// Gives the full text of each file in the maildir's "new" folder, oldest first.
std::vector<std::string> maildirMessages(const std::filesystem::path& maildir) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  // With the error code passed, a "new" folder that does not exist gives an empty range instead of
  // an exception, so "no mail yet" comes back as an empty list.
  for (const auto& e : std::filesystem::directory_iterator(maildir / "new", ec))
    files.push_back(e.path());
  // Files written within the same clock tick have equal times. The path breaks the tie, which
  // keeps the order strict and repeatable.
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
    return std::filesystem::last_write_time(a) < std::filesystem::last_write_time(b) ||
           (std::filesystem::last_write_time(a) == std::filesystem::last_write_time(b) && a < b);
  });
  std::vector<std::string> out;
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    out.push_back(s.str());
  }
  return out;
}

TEST(MessageActionsOnModel, NetMessagesReachInboxesAndMapiMailGoesToEachRowsRecipients) {
  testing_support::TempDir dir;
  const std::filesystem::path maildir = dir.path() / "Maildir";
  WinHostModel m;
  // SRV is reached by the extra name "alice" and OPS by its host name, so the NetMessage row below
  // exercises both ways of finding a machine.
  m.addHost("SRV")["message_names"] = {"alice"};
  m.addHost("OPS");
  m.local()["mapi"] = Json{
      {"default_profile", "Monitor"},
      {"profiles", Json::array({Json{{"name", "Monitor"},
                                     {"address", "monitor@example.org"},
                                     {"transport", {{"kind", "maildir"}, {"path", maildir.string()}}}}})},
      {"address_book", Json::array()}};
  m.write();
  winadmin::BindAll();
  winadmin::InitializeSMAPI();
  ASSERT_TRUE(winadmin::MapiAvailable());

  std::filesystem::create_directories(dir.path() / "database");
  {
    // The inner scope ends the log capture and the host before the inboxes and the maildir are
    // read.
    TestHost host(dir.str());
    engine::registerBuiltInActions(host.actions);
    // Adds one notification row: three "Default" columns, the type, then exactly ten parameters.
    // The resize fills a short list with empty strings, so the NetMessage row gives two and gets
    // eight empty ones, while a MAPI row has its text in the tenth.
    const auto row = [&](const std::string& type, std::vector<std::string> defs) {
      std::vector<std::string> values{"Default", "Default", "Default", type};
      defs.resize(10);
      values.insert(values.end(), defs.begin(), defs.end());
      TestHost::addRow(*host.module->Notifications, values);
    };
    // Three names, the middle one unknown, to show that a failure between two good names does not
    // stop the last. The semicolon at the end adds no fourth name, as the logged list shows.
    row("NetMessage", {"alice;nobody;OPS;", "Disk low on <%AlertServer%>\r\ncheck it"});
    row("MAPI", {"[SMTP:ann@example.org];", "first", "", "Plain", "", "", "", "", "",
                 "<%AlertResult%>"});
    row("MAPI", {"[SMTP:bob@example.org];", "second", "", "Plain", "", "", "", "", "", "two"});
    // A recipient the mail client cannot resolve is left out by it: the row
    // fails, naming who really got the mail; with none resolved nothing goes.
    row("MAPI", {"nobody-known;[SMTP:carol@example.org];", "third", "", "Plain", "", "", "", "",
                 "", "three"});
    row("MAPI", {"nobody-known;", "fourth", "", "Plain", "", "", "", "", "", "four"});
    testing_support::LogCapture log;
    // One alert carries out all five rows. Its description of 300 characters is longer than the
    // 255 that a mail's text may hold, which the checks on the first mail rely on.
    engine::RaiseAlert(host, "\\\\WEB1", "DOM", "PING", std::string(300, 'x'), "7");
    // A name no machine holds is reported by the component, not raised: it
    // fails the row after the others have their message.
    EXPECT_TRUE(log.contains("Network message to nobody failed: 2273")) << log.joined();
    EXPECT_TRUE(log.contains("failed to alice, nobody, OPS: no network message reached nobody"))
        << log.joined();
    // Of the five rows only "first" and "second" succeed in full. The NetMessage row and "third"
    // each miss one recipient, and "fourth" has none left, so all three count as failed.
    EXPECT_EQ(log.count(" carried out to "), 2) << log.joined();
    EXPECT_TRUE(log.contains("failed to nobody-known, [SMTP:carol@example.org]: sent to "
                             "[SMTP:carol@example.org] only: nobody-known could not be resolved"))
        << log.joined();
    EXPECT_TRUE(log.contains("failed to nobody-known: no recipient could be resolved "
                             "(nobody-known): nothing sent"))
        << log.joined();
  }

  const Json srv = inboxOf("SRV"), ops = inboxOf("OPS");
  ASSERT_EQ(srv.size(), 1u);
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(srv[0]["to"], "alice");
  // The placeholder arrives unexpanded: a network message is sent as stored, unlike the text of a
  // MAPI row.
  EXPECT_EQ(srv[0]["text"], "Disk low on <%AlertServer%>\r\ncheck it");
  EXPECT_EQ(ops[0]["to"], "OPS");

  const std::vector<std::string> mails = maildirMessages(maildir);
  // "third" still goes to carol although its row failed, and "fourth" sends nothing, which leaves
  // three mails for four rows.
  ASSERT_EQ(mails.size(), 3u);
  // Gives an empty string when no mail has the subject, so a search for an address in a missing
  // mail fails its check, and "fourth" can be checked by emptiness.
  const auto withSubject = [&](const std::string& subject) {
    for (const std::string& m : mails)
      if (m.find("Subject: " + subject) != std::string::npos) return m;
    return std::string();
  };
  const std::string first = withSubject("first"), second = withSubject("second");
  EXPECT_NE(withSubject("third").find("carol@example.org"), std::string::npos);
  EXPECT_TRUE(withSubject("fourth").empty());
  EXPECT_NE(first.find("ann@example.org"), std::string::npos);
  // A run of 255 is found and one of 256 is not, so the 300 characters were cut at exactly 255.
  EXPECT_NE(first.find(std::string(255, 'x')), std::string::npos);
  EXPECT_EQ(first.find(std::string(256, 'x')), std::string::npos);
  EXPECT_NE(second.find("bob@example.org"), std::string::npos);
  // The recipients of one row must not carry over into the mail of the next.
  EXPECT_EQ(second.find("ann@example.org"), std::string::npos);
  winadmin::FinalizeSMAPI();
}

}  // namespace
