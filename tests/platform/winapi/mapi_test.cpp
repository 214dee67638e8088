// Simple MAPI over the model: the library and registry keys, profiles and
// passwords, the address book, and mail handed to a maildir (read back by
// Python's mailbox and strict email parser) or to a sendmail-style program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/winapi/exports.h"
#include "platform/winapi/mapi.h"
#include "platform/winapi/mapi_message.h"
#include "platform/winapi/registry_api.h"
#include "tests/support/german_time_names.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"
#include "tests/support/winhost_model.h"

namespace {

using namespace winapi;
using testing_support::WinHostModel;
using Json = nlohmann::json;

using testing_support::readFile;

// Simple MAPI is driven against a model with two profiles: Monitor, the default, files mail in a
// maildir, while Locked needs a password and hands mail to a shell command. That command saves its
// arguments and its input in the temporary folder, where a test reads them back. Calls follow
// MAPI's order, with a logon that yields a session, then resolving, sending or saving, and a
// logoff. The MapiMessage tests call the composing functions directly and need neither model nor
// session.
class MapiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    maildir = (dir.path() / "Maildir").string();
    // printf repeats its format for each argument, so argv gets one argument per line; cat then
    // stores the message from standard input.
    std::string record = "printf '%s\\n' \"$@\" > " + (dir.path() / "argv").string() + "; cat > " +
                         (dir.path() / "stdin").string();
    Json monitor{{"name", "Monitor"}, {"address", "monitor@example.org"}, {"display", "Überwachung"},
                 {"transport", {{"kind", "maildir"}, {"path", maildir}}}};
    // The last "sh" becomes $0 of the script, so whatever the transport appends starts at $1 and
    // is part of "$@".
    Json locked{{"name", "Locked"}, {"password", "s3cret"}, {"address", "locked@example.org"},
                {"transport", {{"kind", "sendmail"}, {"command", Json::array({"/bin/sh", "-c", record, "sh"})}}}};
    // Two entries share the surname Doe, which makes that name ambiguous when it is resolved.
    Json book = Json::array({Json{{"name", "Jane Doe"}, {"address", "SMTP:jane@example.org"}},
                             Json{{"name", "John Doe"}, {"address", "SMTP:john@example.org"}},
                             Json{{"name", "Operators"}, {"address", "SMTP:ops@example.org"}}});
    m.local()["mapi"] = Json{{"default_profile", "Monitor"},
                             {"profiles", Json::array({monitor, locked})},
                             {"address_book", book}};
    m.write();
  }
  testing_support::TempDir dir;
  WinHostModel m;
  std::string maildir;
};

// The presence of MAPI shows in three places, all fed by local.mapi: the library, the subsystem's
// key and the default profile's name. The end of the test removes that section and expects the
// library and the key to be gone.
TEST_F(MapiTest, LibraryRegistryLogonAndAddressBook) {
  HMODULE lib = LoadLibraryA("MAPI32");
  ASSERT_NE(lib, nullptr);
  EXPECT_NE(GetProcAddress(lib, "MAPISendMail"), nullptr);
  FreeLibrary(lib);
  HKEY k = nullptr;
  ASSERT_EQ(winapi::RegOpenKeyExA(reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows Messaging Subsystem", 0,
                          reg::KEY_READ, &k),
            0);
  char v[16] = {};
  DWORD type = 0, size = sizeof v;
  ASSERT_EQ(winapi::RegQueryValueExA(k, "MAPI", nullptr, &type, reinterpret_cast<BYTE*>(v), &size), 0);
  EXPECT_STREQ(v, "1");
  winapi::RegCloseKey(k);
  ASSERT_EQ(winapi::RegOpenKeyExA(reg::HKEY_CURRENT_USER,
                          "Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows Messaging Subsystem\\Profiles",
                          0, reg::KEY_READ, &k),
            0);
  // The first query set size to the length of "1"; without this reset the buffer would count as
  // too small for "Monitor".
  size = sizeof v;
  ASSERT_EQ(winapi::RegQueryValueExA(k, "DefaultProfile", nullptr, &type, reinterpret_cast<BYTE*>(v), &size), 0);
  EXPECT_STREQ(v, "Monitor");
  winapi::RegCloseKey(k);

  // No profile name means the default one, and names match in any case. A wrong password, a
  // missing one and an unknown profile all give 3, the code for a failed logon. MAPI_LOGON_UI does
  // not change that, so nobody is asked for the password.
  struct Logon {
    const char* profile;
    const char* password;
    ULONG rc;
  } logons[] = {{nullptr, nullptr, 0},   {"monitor", nullptr, 0},  {"Locked", "s3cret", 0},
                {"Locked", "wrong", 3}, {"Locked", nullptr, 3},   {"Nobody", nullptr, 3}};
  for (const Logon& l : logons) {
    LHANDLE s = 0;
    EXPECT_EQ(MAPILogon(0, l.profile, l.password, MAPI_LOGON_UI, 0, &s), l.rc)
        << (l.profile ? l.profile : "(default)");
    if (l.rc == 0) {
      EXPECT_EQ(MAPILogoff(s, 0, 0, 0), 0u);
    }
  }
  EXPECT_EQ(MAPILogoff(12345, 0, 0, 0), MAPI_E_INVALID_SESSION);

  LHANDLE s = 0;
  ASSERT_EQ(MAPILogon(0, nullptr, nullptr, 0, 0, &s), 0u);
  // A whole name matches in any case, and part of one is enough if it fits a single entry: "oper"
  // finds Operators, but "Doe" fits two. A full address, bare or in brackets, needs no entry in
  // the book and comes back with the SMTP: prefix. Bracketed text that is no address counts as
  // unknown.
  struct Resolve {
    const char* name;
    ULONG rc;
    const char* resolvedName;
    const char* address;
  } resolves[] = {{"jane doe", 0, "Jane Doe", "SMTP:jane@example.org"},
                  {"oper", 0, "Operators", "SMTP:ops@example.org"},
                  {"Doe", MAPI_E_AMBIGUOUS_RECIPIENT, "", ""},
                  {"Nobody", MAPI_E_UNKNOWN_RECIPIENT, "", ""},
                  {"[SMTP:raw@example.net]", 0, "raw@example.net", "SMTP:raw@example.net"},
                  {"bare@example.net", 0, "bare@example.net", "SMTP:bare@example.net"},
                  {"[SMTP:-oQ/evil]", MAPI_E_UNKNOWN_RECIPIENT, "", ""}};
  for (const Resolve& r : resolves) {
    // The outcome must be the same with MAPI_DIALOG, so an ambiguous name stays an error and no
    // choice is offered.
    for (FLAGS flags : {FLAGS{0}, MAPI_DIALOG}) {
      MapiRecipDesc* out = nullptr;
      ASSERT_EQ(MAPIResolveName(s, 0, r.name, flags, 0, &out), r.rc) << r.name;
      if (r.rc) continue;
      EXPECT_STREQ(out->lpszName, r.resolvedName);
      EXPECT_STREQ(out->lpszAddress, r.address);
      EXPECT_EQ(MAPIFreeBuffer(out), 0u);
      // Freeing the same buffer twice must be answered with an error, so the library has to know
      // which buffers are still out.
      EXPECT_EQ(MAPIFreeBuffer(out), MAPI_E_FAILURE);
    }
  }
  EXPECT_EQ(MAPIReadMail(s, 0, "x", 0, 0, nullptr), MAPI_E_NOT_SUPPORTED);
  MAPILogoff(s, 0, 0, 0);

  // Without local.mapi there is no MAPI.
  m.local().erase("mapi");
  m.write();
  EXPECT_EQ(LoadLibraryA("mapi32.dll"), nullptr);
  EXPECT_NE(winapi::RegOpenKeyExA(reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows Messaging Subsystem", 0,
                          reg::KEY_READ, &k),
            0);
}

// Builds a recipient, with class 1 for To, 2 for Cc and 3 for Bcc. The structure keeps bare
// pointers, so the texts must outlive it, as literals do; the casts are there because its fields
// are not const.
MapiRecipDesc recip(ULONG cls, const char* name, const char* address) {
  return MapiRecipDesc{0, cls, const_cast<char*>(name), const_cast<char*>(address), 0, nullptr};
}

// One good message is sent and read back by Python, then three bad ones are refused, and finally
// one is saved twice. They share the same msg, whose arrays are changed in place between the
// calls.
TEST_F(MapiTest, MailToAMaildirParsesStrictly) {
  std::string attachment = (dir.path() / "report.bin").string();
  // The length of 10 is needed because the data begins with a zero byte, at which a plain literal
  // would end.
  std::ofstream(attachment, std::ios::binary) << std::string("\x00\x01\xff binary", 10);
  // The second recipient lacks the SMTP: prefix that the others have, and must be accepted all the
  // same.
  MapiRecipDesc recips[] = {recip(1, "Jane Doe", "SMTP:jane@example.org"),
                            recip(1, "raw@example.net", "raw@example.net"),
                            recip(2, "Operators", "SMTP:ops@example.org"),
                            recip(3, "Hidden", "SMTP:hidden@example.org")};
  MapiFileDesc files[] = {{0, 0, 0xFFFFFFFF, attachment.data(), const_cast<char*>("report.bin"), nullptr}};
  std::string subject = "Alarme: disque plein à 95 % sur SRV1 — vérifier";
  std::string text = "Ligne 1\r\nLigne é 2\r\n";
  MapiMessage msg{};
  msg.lpszSubject = subject.data();
  msg.lpszNoteText = text.data();
  msg.nRecipCount = 4;
  msg.lpRecips = recips;
  msg.nFileCount = 1;
  msg.lpFiles = files;
  LHANDLE s = 0;
  ASSERT_EQ(MAPILogon(0, nullptr, nullptr, 0, 0, &s), 0u);
  ASSERT_EQ(MAPISendMail(s, 0, &msg, 0, 0), 0u);

  // The strict policy raises an error on a malformed message, so the script then ends with a
  // status other than 0. Leaving out the multipart containers makes the text parts[0] and the
  // attachment parts[1].
  const char* script = R"PY(
import email.policy, json, mailbox, sys
box = mailbox.Maildir(sys.argv[1], factory=None, create=False)
out = []
for key in box.keys():
    with box.get_file(key) as f:
        m = __import__('email').message_from_binary_file(f, policy=email.policy.strict)
    parts = [p for p in m.walk() if not p.is_multipart()]
    out.append({"to": str(m["To"]), "cc": str(m["Cc"]), "bcc": m["Bcc"], "from": str(m["From"]),
                "subject": str(m["Subject"]), "date": str(m["Date"]), "id": str(m["Message-ID"]),
                "text": parts[0].get_content(), "file": parts[1].get_filename(),
                "bytes": list(parts[1].get_content()), "defects": sum(len(p.defects) for p in m.walk())})
print(json.dumps(out))
)PY";
  auto run = testing_support::runProgram({"/usr/bin/python3", "-c", script, maildir},
                                         testing_support::environmentWithout({}), std::chrono::seconds(30));
  ASSERT_EQ(run.status, 0) << run.output;
  Json got = Json::parse(run.output);
  ASSERT_EQ(got.size(), 1u);
  const Json& mail = got[0];
  EXPECT_EQ(mail["from"], "Überwachung <monitor@example.org>");
  EXPECT_EQ(mail["to"], "Jane Doe <jane@example.org>, raw@example.net");
  EXPECT_EQ(mail["cc"], "Operators <ops@example.org>");
  // The script passes Bcc on without str(), so a missing header arrives as null and not as the
  // text "None".
  EXPECT_TRUE(mail["bcc"].is_null());
  EXPECT_EQ(mail["subject"], subject);
  // The CR LF pairs of the note come back as plain line feeds.
  EXPECT_EQ(mail["text"], "Ligne 1\nLigne é 2\n");
  EXPECT_EQ(mail["file"], "report.bin");
  EXPECT_EQ(mail["bytes"], (Json{0, 1, 255, 32, 98, 105, 110, 97, 114, 121}));
  EXPECT_EQ(mail["defects"], 0);
  EXPECT_FALSE(mail["date"].get<std::string>().empty());
  EXPECT_EQ(mail["id"].get<std::string>().back(), '>');
  // Nothing is left half-written in tmp/.
  EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::path(maildir) / "tmp"));

  // A missing attachment or a recipient that is no address stops the send.
  std::string gone = (dir.path() / "gone.txt").string();
  // msg points to files, so changing the entry here changes the message that is sent next.
  files[0].lpszPathName = gone.data();
  EXPECT_EQ(MAPISendMail(s, 0, &msg, 0, 0), MAPI_E_ATTACHMENT_NOT_FOUND);
  // Without the attachment, the recipient alone decides the next result. Its address contains a
  // line break that would start a header of its own if it were copied into the message.
  msg.nFileCount = 0;
  recips[1] = recip(1, "x", "SMTP:a@b\r\nBcc: victim@example.org");
  EXPECT_EQ(MAPISendMail(s, 0, &msg, 0, 0), MAPI_E_INVALID_RECIPS);
  msg.nRecipCount = 0;
  // Even with MAPI_DIALOG an empty recipient list is an error, as no dialog asks for one.
  EXPECT_EQ(MAPISendMail(s, 0, &msg, MAPI_DIALOG, 0), MAPI_E_INVALID_RECIPS);

  // Saving keeps the message in the outbox; the id names it for a later save.
  char id[512] = {};
  msg.nRecipCount = 1;
  recips[0] = recip(1, "Jane Doe", "SMTP:jane@example.org");
  // The empty id asks for a new entry, and the call fills in its name.
  ASSERT_EQ(MAPISaveMail(s, 0, &msg, 0, 0, id), 0u);
  EXPECT_NE(id[0], '\0');
  // Saving again under that id replaces the entry, so the outbox holds one message and not two.
  ASSERT_EQ(MAPISaveMail(s, 0, &msg, 0, 0, id), 0u);
  Json outbox = WinHostModel::read()["local"]["mapi"]["outbox"];
  ASSERT_EQ(outbox.size(), 1u);
  EXPECT_EQ(outbox[0]["subject"], subject);
  MAPILogoff(s, 0, 0, 0);
  // Of all the calls above, one sent a mail; neither the refused sends nor the saves may add an
  // entry of this kind.
  int mails = 0;
  for (const Json& e : WinHostModel::journal()) mails += e["kind"] == "mail";
  EXPECT_EQ(mails, 1);
}

TEST_F(MapiTest, SendmailTransportGetsTheMessageAndTheRecipientsAfterDashes) {
  LHANDLE s = 0;
  ASSERT_EQ(MAPILogon(0, "Locked", "s3cret", 0, 0, &s), 0u);
  MapiRecipDesc recips[] = {recip(1, "Jane", "SMTP:jane@example.org"),
                            recip(3, "Hidden", "SMTP:hidden@example.org")};
  MapiMessage msg{};
  msg.lpszSubject = const_cast<char*>("plain");
  msg.nRecipCount = 2;
  msg.lpRecips = recips;
  ASSERT_EQ(MAPISendMail(s, 0, &msg, 0, 0), 0u);
  // The "--" ends the options, so no address after it can be read as one. The Bcc recipient is
  // passed here as an argument, since the message itself must not mention it.
  EXPECT_EQ(readFile(dir.path() / "argv"), "--\njane@example.org\nhidden@example.org\n");
  std::string message = readFile(dir.path() / "stdin");
  // Locked has no display name, so the address stands alone.
  EXPECT_NE(message.find("From: locked@example.org\n"), std::string::npos);
  EXPECT_NE(message.find("Subject: plain\n"), std::string::npos);
  EXPECT_EQ(message.find("hidden"), std::string::npos);
  // The program gets plain line feeds, although mail on the wire uses CR LF.
  EXPECT_EQ(message.find('\r'), std::string::npos);
  MAPILogoff(s, 0, 0, 0);
}

// A German user's desktop program has German time names: the Date of its
// mail must still be the standard's English one.
TEST(MapiMessage, TheDateIsInEnglishWhateverTheTimeNames) {
  // The German names apply while this object lives. Where they cannot be had the test would prove
  // nothing, so it is skipped with the reason.
  testing_support::GermanTimeNames german;
  if (!german.available()) GTEST_SKIP() << german.why();
  mapimsg::Message m;
  m.from = {"", "monitor@example.org"};
  m.to = {{"", "jane@example.org"}};
  m.text = "text";
  const std::string message = mapimsg::compose(m);
  const std::size_t at = message.find("\nDate: ");
  ASSERT_NE(at, std::string::npos) << message;
  // at is the line feed before "Date: ", and 7 is the length of both together. The search for the
  // end starts one further on, or it would find that same line feed.
  const std::string date = message.substr(at + 7, message.find('\n', at + 1) - at - 7);
  EXPECT_TRUE(std::regex_match(
      date, std::regex("(Mon|Tue|Wed|Thu|Fri|Sat|Sun), \\d\\d "
                       "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \\d{4} "
                       "\\d\\d:\\d\\d:\\d\\d [+-]\\d{4}")))
      << date;
}

// 40 pairs of a 2-byte and a 3-byte character make 200 bytes, too many for one header line. The
// result must therefore be folded, with no line longer than 76 characters.
TEST(MapiMessage, EncodedWordsStayShortAndWhole) {
  std::string subject;
  for (int i = 0; i < 40; ++i) subject += "é€";
  std::string encoded = mapimsg::encodeWord(subject);
  std::istringstream lines(encoded);
  std::string line;
  while (std::getline(lines, line)) EXPECT_LE(line.size(), 76u);
  // Plain ASCII is not encoded, but CR and LF each become a space, so what follows them stays
  // within the subject and cannot start a header.
  EXPECT_EQ(mapimsg::encodeWord("plain\r\nBcc: x"), "plain  Bcc: x");
  // 16 bytes are five groups of three and one byte over, which gives 24 characters with two
  // padding signs.
  EXPECT_EQ(mapimsg::base64("any carnal pleas", 0), "YW55IGNhcm5hbCBwbGVhcw==");
}

}  // namespace
