// The MAPI mail component: the loader's registry test, recipients resolved
// (display names, raw bracketed addresses, unknown names reported and
// skipped), attachments, texts cut at 255 bytes, the default profile, and
// display names of attachments.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/support/winhost_model.h"
#include "winadmin/simple_mapi.h"

namespace {

using namespace winadmin;
using testing_support::WinHostModel;
using Json = nlohmann::json;

// Runs the mail component against a modelled host whose profiles deliver into a maildir. SetUp
// writes two profiles and an address book before it calls InitializeSMAPI, so the component starts
// with that configuration in place. Each test then works a TEmail directly, and messages() reads
// the delivered files back so headers can be compared as text. Codes handed to OnMapiError are
// collected beside the return values, because a send can report a problem and still succeed.
class EmailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    maildir = (dir.path() / "Maildir").string();
    Json monitor{{"name", "Monitor"}, {"address", "monitor@example.org"},
                 {"transport", {{"kind", "maildir"}, {"path", maildir}}}};
    Json other{{"name", "Other"}, {"password", "pw"}, {"address", "other@example.org"},
               {"transport", {{"kind", "maildir"}, {"path", maildir}}}};
    m.local()["mapi"] = Json{
        {"default_profile", "Other"},
        {"profiles", Json::array({monitor, other})},
        {"address_book", Json::array({Json{{"name", "Jane Doe"}, {"address", "SMTP:jane@example.org"}},
                                      Json{{"name", "Operators"}, {"address", "SMTP:ops@example.org"}}})}};
    m.write();
    InitializeSMAPI();
  }
  void TearDown() override { FinalizeSMAPI(); }

  std::vector<std::string> messages() {
    std::vector<std::string> out;
    std::error_code ec;
    // With the error code given, a missing directory yields an empty range, so a maildir that
    // never received a message reads as an empty list instead of throwing.
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(maildir) / "new", ec)) {
      std::ifstream in(e.path(), std::ios::binary);
      std::ostringstream s;
      s << in.rdbuf();
      out.push_back(s.str());
    }
    return out;
  }

  testing_support::TempDir dir;
  WinHostModel m;
  std::string maildir;
};

TEST_F(EmailTest, SendsToResolvedAndRawRecipientsAndReportsTheRest) {
  ASSERT_TRUE(MapiAvailable());
  TEmail mail(nullptr);
  std::vector<int> errors;
  mail.OnMapiError = [&](vcl::TObject*, int code) { errors.push_back(code); };
  mail.SetProfile("Monitor");
  mail.Recipient()->Add("jane");
  mail.Recipient()->Add("[SMTP:raw@example.net]");
  mail.Recipient()->Add("Nobody Known");
  mail.CC()->Add("Operators");
  std::string file = (dir.path() / "monitoring_report.2024.csv").string();
  std::ofstream(file) << "a,b\n";
  mail.Attachment()->Add(file);
  // 300 bytes whose 255th starts a two-byte character: cut before it.
  std::string subject = std::string(254, 'a') + "\xc3\xa9" + std::string(44, 'b');
  mail.SetSubject(subject);
  EXPECT_EQ(mail.Subject(), std::string(254, 'a'));
  std::string text(300, 't');
  mail.SetText(text);
  // Plain one-byte letters have no character to split at the border, so here the full 255 bytes
  // stay, against 254 for the subject.
  EXPECT_EQ(mail.Text().size(), 255u);

  ASSERT_EQ(mail.SendMail(), 0);
  // Only the unknown name is reported, and the send still returns 0 for the recipients that did
  // resolve.
  EXPECT_EQ(errors, std::vector<int>{14});
  EXPECT_EQ(mail.Recipient()->Get(0), "Jane Doe");  // the resolved display name
  EXPECT_EQ(mail.Session(), 0u);                    // its own session, closed again
  auto sent = messages();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].find("From: monitor@example.org\n"), std::string::npos);
  // The second recipient stands on a folded header line that begins with a space. The raw address
  // has lost its brackets and SMTP: prefix and carries no display name.
  EXPECT_NE(sent[0].find("To: \"Jane Doe\" <jane@example.org>,\n raw@example.net\n"), std::string::npos)
      << sent[0];
  EXPECT_NE(sent[0].find("Cc: \"Operators\" <ops@example.org>\n"), std::string::npos);
  // The attachment's name keeps its last twelve characters: monitoring_report.2024.csv has 26, so
  // the first 14 go and ort.2024.csv is left.
  EXPECT_NE(sent[0].find("filename=\"ort.2024.csv\""), std::string::npos);

  // A missing attachment stops the send.
  mail.Attachment()->Clear();
  mail.Attachment()->Add((dir.path() / "gone.csv").string());
  errors.clear();
  EXPECT_EQ(mail.SendMail(), 11);
  // Only the last code is compared, which leaves room for others reported before it.
  EXPECT_EQ(errors.back(), 11);
  EXPECT_EQ(messages().size(), 1u);
}

TEST_F(EmailTest, ProfilesAndLogon) {
  TEmail mail(nullptr);
  std::vector<int> errors;
  mail.OnMapiError = [&](vcl::TObject*, int code) { errors.push_back(code); };
  mail.SetUseDefProfile(true);
  mail.SetPassword("wrong");
  EXPECT_EQ(mail.Logon(), 3);  // the default profile "Other" wants its password
  EXPECT_EQ(mail.Profile(), "Other");
  mail.SetPassword("pw");
  EXPECT_EQ(mail.Logon(), 0);
  EXPECT_NE(mail.Session(), 0u);
  EXPECT_EQ(mail.Logoff(), 0);
  // The refused logon is the one entry: neither the successful logon nor the logoff reports a
  // code.
  EXPECT_EQ(errors, std::vector<int>{3});
}

TEST_F(EmailTest, WithoutMapiNothingIsSent) {
  // SetUp has already initialized with a mail configuration, so that is dropped before the model
  // changes. The finalize in TearDown then pairs with the second initialize below.
  FinalizeSMAPI();
  m.local().erase("mapi");
  // A registry that says something else than exactly "1".
  m.local()["registry"] = {{"SOFTWARE\\Microsoft\\Windows Messaging Subsystem", {{"MAPI", "1 "}}}};
  m.write();
  InitializeSMAPI();
  TEmail mail(nullptr);
  EXPECT_FALSE(mail.MapiAvail());
  mail.Recipient()->Add("x@example.org");
  try {
    mail.SendMail();
    FAIL();
  } catch (const EMapiUnavailable& e) {
    EXPECT_STREQ(e.what(), "MAPI services are not available on this system");
  }
}

TEST(EmailNames, AttachmentDisplayNames) {
  TEmail mail(nullptr);
  // A name longer than twelve characters keeps its last twelve, and dots left at the front are
  // dropped: the tail of the last case is a run of dots and abc, so abc remains. Names of twelve
  // or fewer pass unchanged.
  const std::pair<const char*, const char*> names[] = {
      {"abcdefghijklmnop.txt", "ijklmnop.txt"}, {"short.txt", "short.txt"},
      {"exactly12chr", "exactly12chr"},         {"a.verylongextension", "ongextension"},
      {"x...........abc", "abc"}};
  for (auto [in, out] : names) EXPECT_EQ(mail.TruncAttachmentFN(in), out) << in;
}

}  // namespace
