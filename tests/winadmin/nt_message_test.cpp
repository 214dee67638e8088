// The network message component on model hosts: sending, and the message
// names of a machine read, changed and deleted through the alias list.
#include <gtest/gtest.h>

#include <memory>

#include "platform/winapi/net_message.h"
#include "platform/winapi/wide_text.h"
#include "platform/winapi/wnet.h"
#include "tests/support/winhost_model.h"
#include "winadmin/api_binding.h"
#include "winadmin/nt_exception.h"
#include "winadmin/nt_message.h"

namespace {

using testing_support::WinHostModel;
using namespace winadmin;
using Names = std::vector<std::string>;

// Sends messages and edits message names on the model host SRV, then reads the model back to see
// what really changed there. Each test compares two views: the alias list held by the component,
// and the names or inbox stored for the host. SetUp writes the model before binding the functions
// and installs a hook that collects error codes, since failures are reported there and not thrown.
// TearDown restores the hook and clears the connections.
class NtMessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    winapi::wnet::resetForTests();
    WinHostModel m;
    auto& srv = m.addHost("SRV");
    srv["trust_current_user"] = "admin";
    srv["message_names"] = {"bob", "alice", "eve"};
    m.write();
    BindAll();
    previous_ = setErrorHook([this](const std::string&, int code) { errors_.push_back(code); });
  }
  void TearDown() override {
    setErrorHook(previous_);
    ReleaseAll();
    winapi::wnet::resetForTests();
  }
  // The model stores only the added names, so the computer's own name is put in front to make the
  // result comparable with the alias list.
  static Names onMachine() {
    WinHostModel::Json doc = WinHostModel::read();
    for (auto& h : doc["hosts"])
      if (h["name"] == "SRV") {
        Names out{"SRV"};
        for (auto& n : h["message_names"]) out.push_back(n);
        return out;
      }
    return {};
  }
  // A host that has received nothing may have no inbox entry, and then an empty array is returned.
  static WinHostModel::Json inbox() {
    WinHostModel::Json doc = WinHostModel::read();
    for (auto& h : doc["hosts"])
      if (h["name"] == "SRV") return h.value("inbox", WinHostModel::Json::array());
    return {};
  }

  std::vector<int> errors_;
  TErrorHook previous_;
};

TEST_F(NtMessageTest, SendFromThisComputerAndToAnUnknownName) {
  TNTMessage message(nullptr);
  message.Send("Server SRV: disk C below 10%", "SRV");
  message.Send("second line\r\nand more", "alice");
  auto box = inbox();
  ASSERT_EQ(box.size(), 2u);
  EXPECT_EQ(box[0]["from"], "TESTPC");
  EXPECT_EQ(box[0]["to"], "SRV");
  EXPECT_EQ(box[0]["text"], "Server SRV: disk C below 10%");
  EXPECT_EQ(box[1]["text"], "second line\r\nand more");
  EXPECT_TRUE(errors_.empty());

  EXPECT_NO_THROW(message.Send("lost", "nobody"));
  EXPECT_EQ(errors_, std::vector<int>{static_cast<int>(winapi::NERR_NameNotFound)});
  EXPECT_EQ(inbox().size(), 2u);
}

TEST_F(NtMessageTest, SettingAliasesAddsAndDeletesOnTheMachine) {
  TNTMessage message(nullptr);
  message.SetMachineName("\\\\SRV");
  EXPECT_EQ(message.Aliases()->ToVector(), (Names{"SRV", "bob", "alice", "eve"}));

  vcl::TStringList wanted{"SRV", "bob", "alice", "eve", "frank"};
  // Only frank is missing on the machine, so he is added and the names already there keep their
  // order.
  message.SetAliases(&wanted);
  EXPECT_EQ(onMachine(), (Names{"SRV", "bob", "alice", "eve", "frank"}));

  // Every name goes but the computer's own, which the machine keeps.
  vcl::TStringList none;
  message.SetAliases(&none);
  EXPECT_EQ(onMachine(), Names{"SRV"});
  // The refusal to delete SRV is reported once and does not stop the other three names from going.
  EXPECT_EQ(errors_, std::vector<int>{static_cast<int>(winapi::NERR_DelComputerName)});

  // Assigning a list brings the machine to it and copies it.
  vcl::TStringList two{"SRV", "zoe", "yann"};
  message.Aliases()->Assign(two);
  EXPECT_EQ(onMachine(), (Names{"SRV", "zoe", "yann"}));
  EXPECT_EQ(message.Aliases()->ToVector(), (Names{"SRV", "zoe", "yann"}));
}

TEST_F(NtMessageTest, DeleteRemovesTheNameTheListShowsAndLeavesTheList) {
  TNTMessage message(nullptr);
  message.SetMachineName("\\\\SRV");
  TAliases* aliases = message.Aliases();
  ASSERT_EQ(aliases->ToVector(), (Names{"SRV", "bob", "alice", "eve"}));

  // Someone else removes bob: a fresh read would put eve at index 2.
  std::u16string server = u"\\\\SRV";
  ASSERT_EQ(winapi::NetMessageNameDel(server.c_str(), u"bob"), 0u);
  // Index 2 is alice in the list as it was read. The name is taken from that list, so eve stays
  // although she is now third to go by the machine's own order without bob.
  aliases->Delete(2);
  EXPECT_EQ(onMachine(), (Names{"SRV", "eve"}));
  EXPECT_EQ(aliases->ToVector(), (Names{"SRV", "bob", "alice", "eve"}));
  // Calling message.Aliases() reads the machine again and refreshes the list that aliases points
  // to.
  EXPECT_EQ(message.Aliases()->ToVector(), (Names{"SRV", "eve"}));

  // Added names join the list; while DoNotPerformAPI is set only the list
  // changes.
  aliases->Add("gina");
  EXPECT_EQ(onMachine(), (Names{"SRV", "eve", "gina"}));
  aliases->DoNotPerformAPI = true;
  aliases->Add("local-only");
  // Index 1 is eve, who leaves the list but stays on the machine because the flag is set.
  aliases->Delete(1);
  aliases->DoNotPerformAPI = false;
  // The check goes through the kept pointer, since message.Aliases() would read the machine again
  // and lose "local-only".
  EXPECT_EQ(aliases->ToVector(), (Names{"SRV", "gina", "local-only"}));
  EXPECT_EQ(onMachine(), (Names{"SRV", "eve", "gina"}));
  EXPECT_TRUE(errors_.empty());
}

TEST_F(NtMessageTest, NamesOfAMachineWithoutItsMessengerAreEmpty) {
  WinHostModel m;
  // Starting from the current document keeps SRV's other settings, so only the messenger differs.
  m.doc() = WinHostModel::read();
  m.host("SRV")["messenger"] = false;
  m.write();
  TNTMessage message(nullptr);
  message.SetMachineName("\\\\SRV");
  EXPECT_EQ(message.Aliases()->Count(), 0);
  message.Send("x", "bob");
  // The first code comes from reading the names, the second from Send, which finds no one
  // listening as bob.
  EXPECT_EQ(errors_, (std::vector<int>{static_cast<int>(winapi::NERR_MsgNotStarted),
                                       static_cast<int>(winapi::NERR_NameNotFound)}));
}

}  // namespace
