// Simple MAPI through msmtp to aiosmtpd on loopback: the envelope, the
// headers and the attachment of what arrives, parsed under Python's strict
// policy.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "platform/winapi/mapi.h"
#include "tests/peers/smtp_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/winhost_model.h"

namespace {

using namespace winapi;
using testing_support::WinHostModel;
using Json = nlohmann::json;

// One message goes out through MAPISendMail with a profile that runs msmtp, and the loopback
// server's record of it is checked, first the envelope and then the parsed headers and parts.
// recip builds a recipient whose class is 1 for To, 2 for Cc and 3 for Bcc. The server has to
// start first, because its port goes into msmtp's configuration.
MapiRecipDesc recip(ULONG cls, const char* name, const char* address) {
  return MapiRecipDesc{0, cls, const_cast<char*>(name), const_cast<char*>(address), 0, nullptr};
}

TEST(MapiPeer, MsmtpDeliversToAnSmtpServer) {
  testing_support::TempDir dir;
  peers::SmtpServer server(dir.path() / "received");
  std::string config = (dir.path() / "msmtprc").string();
  {
    // The block closes the file, so msmtp later finds it complete.
    std::ofstream out(config);
    out << "account default\nhost 127.0.0.1\nport " << server.port()
        << "\nfrom monitor@example.org\nauth off\ntls off\n";
  }
  ::chmod(config.c_str(), 0600);
  WinHostModel m;
  m.local()["mapi"] = Json{
      {"profiles",
       Json::array({Json{{"name", "Monitor"},
                         {"address", "monitor@example.org"},
                         {"transport", {{"kind", "sendmail"},
                                        {"command", Json::array({"/usr/bin/msmtp", "-C", config})}}}}})}};
  m.write();

  std::string attachment = (dir.path() / "disk-usage.csv").string();
  std::ofstream(attachment) << "drive,free\nC,5%\n";
  MapiRecipDesc recips[] = {recip(1, "Jane Doe", "SMTP:jane@example.org"),
                            recip(1, "raw@example.net", "SMTP:raw@example.net"),
                            recip(2, "Operators", "SMTP:ops@example.org"),
                            recip(3, "Hidden", "SMTP:hidden@example.org")};
  // A position of 0xFFFFFFFF means that the attachment has no set place in the text.
  MapiFileDesc files[] = {{0, 0, 0xFFFFFFFF, attachment.data(), nullptr, nullptr}};
  MapiMessage msg{};
  msg.lpszSubject = const_cast<char*>("Disque presque plein sur SRV1 (5 % libres)");
  msg.lpszNoteText = const_cast<char*>("C: 5% free\r\n");
  msg.nRecipCount = 4;
  msg.lpRecips = recips;
  msg.nFileCount = 1;
  msg.lpFiles = files;
  // Session 0 means that no logon came before; the model names no default profile, and its single
  // one serves.
  ASSERT_EQ(MAPISendMail(0, 0, &msg, 0, 0), 0u);

  ASSERT_EQ(server.count(), 1);
  Json envelope = server.envelope(1);
  EXPECT_EQ(envelope["from"], "monitor@example.org");
  // The envelope lists all four recipients, including the Bcc one, which the headers must not
  // reveal.
  EXPECT_EQ(envelope["to"],
            (Json{"jane@example.org", "raw@example.net", "ops@example.org", "hidden@example.org"}));
  Json parsed = server.parsed(1);
  ASSERT_FALSE(parsed.contains("error")) << parsed.dump();
  EXPECT_EQ(parsed["type"], "multipart/mixed");
  // A name equal to its address is dropped, leaving the bare address.
  EXPECT_EQ(parsed["headers"]["To"], "Jane Doe <jane@example.org>, raw@example.net");
  EXPECT_EQ(parsed["headers"]["Cc"], "Operators <ops@example.org>");
  EXPECT_FALSE(parsed["headers"].contains("Bcc"));
  ASSERT_EQ(parsed["parts"].size(), 2u);
  // rfind from position 0 tests how the text starts and leaves its line ending open.
  EXPECT_EQ(parsed["parts"][0]["text"].get<std::string>().rfind("C: 5% free", 0), 0u);
  EXPECT_EQ(parsed["parts"][1]["defects"].size(), 0u);
}

}  // namespace
