// Network messages into the inboxes of model hosts and this computer, and
// the message names of a machine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/winapi/journal.h"
#include "platform/winapi/net_message.h"
#include "platform/winapi/netapi.h"
#include "platform/winapi/shares.h"
#include "platform/winapi/wide_text.h"
#include "tests/platform/winapi/winapi_test_util.h"

namespace {

using namespace winapi;
using namespace winapi_test;

// Sends messages and manages message names on a model network, then reads the outcome back from
// the stored model and the journal. The fixture resets the state and writes hosts with chosen
// names before each test. Its send helper wraps the wide-character call, inbox rereads the model
// to see what was delivered, and names collects an enumeration over as many calls as it takes.
// Tests that manage names on a host connect to it first, and those that alter the model midway
// load the current one, change it and write it back.
class NetMessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wnet::resetForTests();
    WinHostModel m = corpNetwork();
    m.host("SRV")["message_names"] = {"bob", "ALICE"};
    // NOSRV and DOWN both hold a name that must not be found: one has its messenger off, the other
    // cannot be reached.
    m.host("NOSRV")["messenger"] = false;
    m.host("NOSRV")["message_names"] = {"carol"};
    m.host("DOWN")["message_names"] = {"dave"};
    m.local()["message_names"] = {"tester"};
    m.write();
  }
  void TearDown() override { wnet::resetForTests(); }

  // An empty from becomes a null server, meaning this computer sends. The length is in bytes and
  // includes the terminator: "hello" is (5 + 1) * 2 = 12.
  static DWORD send(const std::string& from, const std::string& to, const std::string& text) {
    std::u16string server = toWide(from), name = toWide(to), body = toWide(text);
    return NetMessageBufferSend(from.empty() ? nullptr : server.c_str(), name.c_str(), nullptr,
                                reinterpret_cast<LPBYTE>(body.data()),
                                static_cast<DWORD>((body.size() + 1) * 2));
  }
  // Reads the stored model afresh on each call, so a result taken before a send does not change
  // afterwards. An empty host means this computer, and a machine without an inbox yet gives an
  // empty array.
  static WinHostModel::Json inbox(const std::string& host) {
    WinHostModel::Json doc = WinHostModel::read();
    if (host.empty()) return doc["local"].value("inbox", WinHostModel::Json::array());
    for (auto& h : doc["hosts"])
      if (h["name"] == host) return h.value("inbox", WinHostModel::Json::array());
    return {};
  }
  // Repeats the call while it answers ERROR_MORE_DATA, passing resume back unchanged so that each
  // call goes on where the last one stopped. On another error it returns what it has so far, with
  // the code in lastRc.
  static std::vector<std::string> names(const std::string& server, DWORD preferred,
                                        DWORD* lastRc = nullptr) {
    std::u16string s = toWide(server);
    std::vector<std::string> out;
    DWORD resume = 0;
    // The limit turns an enumeration that never finishes into a test failure instead of a hang.
    for (int calls = 0; calls < 20; ++calls) {
      LPBYTE buf = nullptr;
      DWORD read = 0, total = 0;
      DWORD rc = NetMessageNameEnum(s.c_str(), 1, &buf, preferred, &read, &total, &resume);
      if (lastRc) *lastRc = rc;
      if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) return out;
      auto* info = reinterpret_cast<MSG_INFO_1*>(buf);
      for (DWORD i = 0; i < read; ++i) out.push_back(fromWide(wideView(info[i].msgi1_name)));
      // Every successful or partial call hands over a buffer of its own, so it is freed inside the
      // loop, after the names have been copied out.
      NetApiBufferFree(buf);
      if (rc == ERROR_SUCCESS) {
        // A finished enumeration sets the resume handle back to 0, and an unfinished one must
        // leave it nonzero, or the next call would start over.
        EXPECT_EQ(resume, 0u);
        return out;
      }
      EXPECT_NE(resume, 0u);
    }
    ADD_FAILURE() << "the enumeration did not end";
    return out;
  }
};

TEST_F(NetMessageTest, AMessageLandsInTheInboxOfTheMachineHoldingTheName) {
  struct Case {
    const char* from;
    const char* to;
    DWORD rc;
    const char* inboxOf;  // "" this computer, nullptr none
    const char* sender;
  } cases[] = {
      {"", "SRV", ERROR_SUCCESS, "SRV", "TESTPC"},
      {"", "alice", ERROR_SUCCESS, "SRV", "TESTPC"},
      {"", "tester", ERROR_SUCCESS, "", "TESTPC"},
      {"\\\\TRUSTU", "bob", ERROR_SUCCESS, "SRV", "TRUSTU"},  // sent by another machine
      {"", "nobody", NERR_NameNotFound, nullptr, nullptr},
      {"", "carol", NERR_NameNotFound, nullptr, nullptr},  // messenger off
      {"", "dave", NERR_NameNotFound, nullptr, nullptr},   // host unreachable
      {"", "", NERR_NameNotFound, nullptr, nullptr},
      {"\\\\DC1", "bob", ERROR_ACCESS_DENIED, nullptr, nullptr},  // no session with DC1
      {"\\\\NOWHERE", "bob", ERROR_BAD_NETPATH, nullptr, nullptr},
  };
  // Counted from the current size because the journal may already hold entries when the test
  // starts.
  std::size_t journaled = Journal::entries().size();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    // Several cases deliver to SRV, so its inbox keeps growing and each case is measured against
    // the size just before its own send.
    std::size_t before = c.inboxOf ? inbox(c.inboxOf).size() : 0;
    std::string text = std::string("disk full on ") + c.to;
    ASSERT_EQ(send(c.from, c.to, text), c.rc);
    if (!c.inboxOf) continue;
    auto box = inbox(c.inboxOf);
    ASSERT_EQ(box.size(), before + 1);
    EXPECT_EQ(box.back()["text"], text);
    // The name is stored as the sender wrote it: "alice" stays in lower case although SRV holds
    // "ALICE".
    EXPECT_EQ(box.back()["to"], c.to);
    EXPECT_EQ(box.back()["from"], c.sender);
    auto j = Journal::entries();
    // The counter rises only for delivered messages, as failed cases have left the loop body by
    // now.
    ASSERT_EQ(j.size(), ++journaled);
    EXPECT_EQ(j.back().kind, "message");
    EXPECT_NE(j.back().details.find(text), std::string::npos);
  }
  EXPECT_EQ(Journal::entries().size(), journaled);  // failures leave no entry
}

TEST_F(NetMessageTest, TextUpToTheTerminatorAndTheNewestMessagesKept) {
  // The stored model is loaded into a fresh object, so writing it back keeps the hosts and names
  // set up by the fixture.
  WinHostModel m;
  m.doc() = WinHostModel::read();
  m.local()["inbox"] = WinHostModel::Json::array();
  // Fills the inbox exactly to its limit, so a single further message has to push out "old 0" and
  // leave "old 1" in front.
  for (std::size_t i = 0; i < messages::kMaxInbox; ++i)
    m.local()["inbox"].push_back({{"text", "old " + std::to_string(i)}});
  m.write();
  std::u16string body = u"line one\r\nline two";
  body.push_back(u'\0');
  body += u"after the end";
  std::u16string to = u"TESTPC";
  // The buffer holds 18 characters, a terminator and 13 more, 64 bytes, and the length passed is
  // 65. The odd byte is no whole character and must not upset the call, and the text ends at the
  // terminator, not at the length.
  ASSERT_EQ(NetMessageBufferSend(nullptr, to.c_str(), u"operator",
                                 reinterpret_cast<LPBYTE>(body.data()),
                                 static_cast<DWORD>(body.size() * 2 + 1)),  // odd length
            ERROR_SUCCESS);
  auto box = inbox("");
  ASSERT_EQ(box.size(), messages::kMaxInbox);
  EXPECT_EQ(box.front()["text"], "old 1");
  EXPECT_EQ(box.back()["text"], "line one\r\nline two");
  EXPECT_EQ(box.back()["from"], "operator");
  // A null buffer with a nonzero length is refused.
  EXPECT_EQ(NetMessageBufferSend(nullptr, to.c_str(), nullptr, nullptr, 4),
            ERROR_INVALID_PARAMETER);
}

TEST_F(NetMessageTest, NamesAreListedAddedAndDeleted) {
  ASSERT_EQ(connect("\\\\SRV\\IPC$", "SRV\\localadmin", "localpw"), ERROR_SUCCESS);
  // The computer's own name comes first, then the added names in their stored order and spelling.
  const std::vector<std::string> srv{"SRV", "bob", "ALICE"};
  EXPECT_EQ(names("\\\\SRV", MAX_PREFERRED_LENGTH), srv);
  EXPECT_EQ(names("\\\\SRV", 1), srv);  // one entry a call, resumed
  EXPECT_EQ(names("", MAX_PREFERRED_LENGTH), (std::vector<std::string>{"TESTPC", "tester"}));

  std::u16string server = u"\\\\SRV";
  // The cases build on each other and must run in this order: EVE clashes because eve was just
  // added, and the second bob is missing because Bob was just deleted. Names compare without
  // regard to case, and the computer's own name can be neither added nor deleted.
  struct Case {
    bool add;
    const char16_t* name;
    DWORD rc;
  } cases[] = {
      {true, u"eve", ERROR_SUCCESS},         {true, u"EVE", NERR_AlreadyExists},
      {true, u"srv", NERR_AlreadyExists},    {true, u"", ERROR_INVALID_PARAMETER},
      {false, u"Bob", ERROR_SUCCESS},        {false, u"bob", NERR_NotLocalName},
      {false, u"SRV", NERR_DelComputerName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fromWide(c.name));
    EXPECT_EQ(c.add ? NetMessageNameAdd(server.c_str(), c.name)
                    : NetMessageNameDel(server.c_str(), c.name),
              c.rc);
  }
  EXPECT_EQ(names("\\\\SRV", MAX_PREFERRED_LENGTH),
            (std::vector<std::string>{"SRV", "ALICE", "eve"}));
  EXPECT_EQ(send("", "eve", "hello"), ERROR_SUCCESS);
  EXPECT_EQ(send("", "bob", "hello"), NERR_NameNotFound);
  auto j = Journal::entries();
  // The last three entries are the add of eve, the delete of Bob and the message to eve. Refused
  // calls and the failed send to bob leave none, so counting from the end works.
  ASSERT_GE(j.size(), 3u);
  EXPECT_EQ(j[j.size() - 3].kind, "message-name.add");
  EXPECT_EQ(j[j.size() - 2].kind, "message-name.delete");
  EXPECT_EQ(j[j.size() - 2].details, "Bob");
}

TEST_F(NetMessageTest, NameFunctionsNeedAnAdministratorAndTheMessenger) {
  ASSERT_EQ(connect("\\\\DC1\\IPC$", "CORP\\user", "userpw"), ERROR_SUCCESS);
  DWORD rc = 0;
  EXPECT_TRUE(names("\\\\DC1", MAX_PREFERRED_LENGTH, &rc).empty());
  EXPECT_EQ(rc, ERROR_ACCESS_DENIED);
  // The same session that may not list or add names is enough for sending; without one, DC1
  // refuses the send as well.
  EXPECT_EQ(send("\\\\DC1", "bob", "a user may send"), ERROR_SUCCESS);
  std::u16string dc = u"\\\\DC1", nosrv = u"\\\\TRUSTA";
  EXPECT_EQ(NetMessageNameAdd(dc.c_str(), u"x"), ERROR_ACCESS_DENIED);

  WinHostModel m;
  m.doc() = WinHostModel::read();
  // The messenger is switched off while the test runs, and the next call already has to see it.
  m.host("TRUSTA")["messenger"] = false;
  m.write();
  EXPECT_TRUE(names("\\\\TRUSTA", MAX_PREFERRED_LENGTH, &rc).empty());
  EXPECT_EQ(rc, NERR_MsgNotStarted);
  EXPECT_EQ(NetMessageNameDel(nosrv.c_str(), u"x"), NERR_MsgNotStarted);

  LPBYTE buf = nullptr;
  DWORD read = 0, total = 0;
  // Level 2 is refused; the helper above uses level 1 with MSG_INFO_1.
  EXPECT_EQ(NetMessageNameEnum(nullptr, 2, &buf, MAX_PREFERRED_LENGTH, &read, &total, nullptr),
            ERROR_INVALID_LEVEL);
}

}  // namespace
