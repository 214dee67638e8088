// The administration component base: the IPC$ session of a target, account
// names through the cache, SID text on both paths, privileges, domain
// controllers and the text helpers.
#include <gtest/gtest.h>

#include <thread>

#include "platform/winapi/journal.h"
#include "platform/winapi/last_error.h"
#include "platform/winapi/sid.h"
#include "platform/winapi/wnet.h"
#include "tests/support/winhost_model.h"
#include "winadmin/api_binding.h"
#include "winadmin/nt_common.h"

namespace {

using testing_support::WinHostModel;
using namespace winadmin;

// Runs the component base and its free helper functions against a model network with the domain
// CORP and its controller DC1. network() builds that model; a test that needs other conditions
// changes a fresh copy and writes it again before the next call. The session tests take one
// component through changes of machine and credentials, and their steps depend on the connections
// left by the step before. The helper tests at the end run without the fixture.
WinHostModel network() {
  WinHostModel m;
  m.local()["domain"] = "CORP";
  m.addDomain("CORP", "DC1");
  auto& dc = m.addHost("DC1", "CORP");
  dc["domain_sid"] = "S-1-5-21-1-2-3";
  WinHostModel::addAccount(dc, "admin", "adminpw", true);
  WinHostModel::addAccount(dc, "user", "userpw", false);
  WinHostModel::addAccount(dc, "monitor", "x", true,
                           "S-1-5-21-3623811015-3361044348-30300820-1013");
  dc["shares"] = {{{"name", "NETLOGON"}}};
  return m;
}

// Connections outlive a single component, so they are cleared before and after each test. The
// model is written before BindAll because the binding depends on the Windows version the model
// reports.
class NtCommonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    winapi::wnet::resetForTests();
    network().write();
    BindAll();
  }
  void TearDown() override {
    ReleaseAll();
    winapi::wnet::resetForTests();
  }
  // An unchanged count between two points shows that no journaled platform call was made there.
  static std::size_t journalSize() { return winapi::Journal::entries().size(); }
};

TEST_F(NtCommonTest, SettingTheMachineOpensTheSession) {
  TNTPersistent c(nullptr);
  c.LogonAs()->SetUserName("CORP\\user");
  c.LogonAs()->SetPassword("userpw");
  // Setting the machine already opens the session, so the credentials have to be in place before
  // this line.
  c.SetMachineName("\\\\DC1");
  ASSERT_EQ(winapi::wnet::connections().size(), 1u);
  EXPECT_EQ(winapi::wnet::connections()[0].remote, "\\\\DC1\\IPC$");
  std::size_t before = journalSize();
  c.SetMachineName("\\\\DC1");  // the same value: nothing at all
  EXPECT_EQ(journalSize(), before);
  EXPECT_EQ(c.ConnectIPC(), 0);  // already connected with these credentials
  // A conflicting earlier connection is cancelled and the connection tried once more.
  c.LogonAs()->SetUserName("CORP\\admin");
  c.LogonAs()->SetPassword("adminpw");
  EXPECT_EQ(c.ConnectIPC(), 0);
  ASSERT_EQ(winapi::wnet::connections().size(), 1u);
  EXPECT_EQ(winapi::wnet::connections()[0].identity.name, "CORP\\admin");
  // Still in conflict after the one retry (a share connection keeps the old
  // credentials): the second 1219 is the result.
  ASSERT_EQ(winapi::WNetCancelConnection2A("\\\\DC1\\IPC$", 0, winapi::FALSE), 0u);
  winapi::NETRESOURCEA share{};
  std::string remote = "\\\\DC1\\NETLOGON";
  share.lpRemoteName = remote.data();
  ASSERT_EQ(winapi::WNetAddConnection2A(&share, "userpw", "CORP\\user", 0), 0u);
  EXPECT_EQ(c.ConnectIPC(), 1219);
  ASSERT_EQ(winapi::WNetCancelConnection2A(remote.c_str(), 0, winapi::FALSE), 0u);
  EXPECT_EQ(c.ConnectIPC(), 0);
  // Another target: the old session is closed.
  c.SetMachineName("");
  EXPECT_TRUE(winapi::wnet::connections().empty());
}

TEST_F(NtCommonTest, NoSessionWithoutCredentialsOrForThisComputer) {
  TNTPersistent c(nullptr);
  c.SetMachineName("\\\\DC1");
  // -1 means that no connection was attempted, here because there is no user name. It differs from
  // 0 for success and from a Windows error code such as 1326.
  EXPECT_EQ(c.ConnectIPC(), -1);
  c.LogonAs()->SetUserName("CORP\\user");
  c.SetMachineName("TESTPC");  // the bare local name
  EXPECT_EQ(c.ConnectIPC(), -1);
  c.SetMachineName("   ");
  EXPECT_EQ(c.ConnectIPC(), -1);
  EXPECT_TRUE(winapi::wnet::connections().empty());
  c.SetMachineName("\\\\TESTPC");  // in UNC form it counts as remote
  EXPECT_TRUE(c.IsConnectIPC());
  c.SetMachineName("\\\\DC1");
  EXPECT_EQ(c.ConnectIPC(), 1326);  // no password
  EXPECT_EQ(c.LocalComputer(), "TESTPC");
}

TEST_F(NtCommonTest, AccountNamesOfSidsAreCached) {
  winapi::PSID system = nullptr;
  ASSERT_TRUE(ConvertStringSidToSid("S-1-5-18", system));
  // The domain starts as "x" so that the empty result below proves the call clears it.
  std::string account, domain = "x";
  ASSERT_TRUE(GetAccountNameBySid("", system, account, domain));
  EXPECT_EQ(account, "SYSTEM");
  EXPECT_EQ(domain, "");  // the local system's domain is left out
  winapi::FreeSid(system);

  winapi::PSID monitor = nullptr;
  ASSERT_TRUE(ConvertStringSidToSid("S-1-5-21-3623811015-3361044348-30300820-1013", monitor));
  std::string machine = "\\\\DC1";
  winapi::wnet::resetForTests();
  TNTPersistent c(nullptr);
  c.LogonAs()->SetUserName("CORP\\user");
  c.LogonAs()->SetPassword("userpw");
  c.SetMachineName(machine);
  ASSERT_TRUE(GetAccountNameBySid(machine, monitor, account, domain));
  EXPECT_EQ(account, "monitor");
  EXPECT_EQ(domain, "CORP");
  // Gone from the model, still known: the second call does not ask the host.
  WinHostModel m;
  m.addHost("DC1", "CORP");
  m.write();
  ASSERT_TRUE(GetAccountNameBySid(machine, monitor, account, domain));
  EXPECT_EQ(account, "monitor");
  winapi::FreeSid(monitor);

  // Nothing maps: the SID's text, not cached.
  network().write();
  winapi::PSID unknown = nullptr;
  ASSERT_TRUE(ConvertStringSidToSid("S-1-5-21-1-2-3-4242", unknown));
  // The store already holds entries from the lookups above, so its size is compared with itself
  // and not with a fixed number.
  int cached = SidStore().CountLocked();
  ASSERT_TRUE(GetAccountNameBySid(machine, unknown, account, domain));
  EXPECT_EQ(account, "S-1-5-21-1-2-3-4242");
  EXPECT_EQ(domain, "");
  EXPECT_EQ(SidStore().CountLocked(), cached);
  // Other failures: false, with the error kept.
  EXPECT_FALSE(GetAccountNameBySid("\\\\NOWHERE", unknown, account, domain));
  // 1722 is the Windows error for an RPC server that cannot be reached. Unlike an unmapped SID, it
  // does not fall back to the SID's text.
  EXPECT_EQ(winapi::GetLastError(), 1722u);
  winapi::FreeSid(unknown);
}

TEST_F(NtCommonTest, SidsOfAccountsOrOfTheirText) {
  std::string domain;
  winapi::PSID sid = AllocSID("", "BUILTIN\\Administrators", domain);
  ASSERT_NE(sid, nullptr);
  EXPECT_EQ(domain, "BUILTIN");
  std::string text;
  ASSERT_TRUE(ConvertSidToStringSid(sid, text));
  EXPECT_EQ(text, "S-1-5-32-544");
  winapi::FreeSid(sid);
  sid = AllocSID("", "S-1-5-21-9-9-9-1001", domain);  // an account given as its SID
  ASSERT_NE(sid, nullptr);
  ASSERT_TRUE(ConvertSidToStringSid(sid, text));
  EXPECT_EQ(text, "S-1-5-21-9-9-9-1001");
  winapi::FreeSid(sid);
  // This is neither a known account nor the text of a SID, so both ways to a SID fail and the
  // result is null.
  EXPECT_EQ(AllocSID("", "nobody-at-all", domain), nullptr);
  EXPECT_EQ(winapi::GetLastError(), winapi::ERROR_NONE_MAPPED);
  winapi::PSID everyone = AllocEveryOneSid();
  ASSERT_TRUE(ConvertSidToStringSid(everyone, text));
  EXPECT_EQ(text, "S-1-1-0");
  winapi::FreeSid(everyone);
  EXPECT_EQ(GetNT_AuthorityName(""), u"NT AUTHORITY");
  // The authority's own name is dropped as a domain, while a real domain such as CORP passes
  // through unchanged.
  EXPECT_EQ(ValidateDomainName("", u"NT AUTHORITY"), u"");
  EXPECT_EQ(ValidateDomainName("", u"CORP"), u"CORP");
}

TEST_F(NtCommonTest, SidTextWithoutTheWindows2000Functions) {
  // SetUp has already bound the functions for the default system. They are released first so that
  // BindAll chooses again, now for version 4.0.
  ReleaseAll();
  WinHostModel m = network();
  m.local()["os"] = {{"platform", 2}, {"major", 4}, {"minor", 0}};
  m.write();
  BindAll();
  struct Case {
    const char* text;
    const char* back;  // nullptr: refused
  };
  // The accepted texts reach the limits: eight sub-authorities, and 4294967295 as the largest
  // 32-bit value. The refused ones include 4294967296, a SID with no sub-authority and a text
  // without the leading S.
  const Case cases[] = {
      {"S-1-5-32-544", "S-1-5-32-544"},
      {"S-1-5-21-3623811015-3361044348-30300820-1013",
       "S-1-5-21-3623811015-3361044348-30300820-1013"},
      {"S-1-5-4294967295", "S-1-5-4294967295"},
      {"S-1-5-1-2-3-4-5-6-7-8", "S-1-5-1-2-3-4-5-6-7-8"},
      {"S-1-5-1-2-3-4-5-6-7-8-9", nullptr},  // nine sub-authorities
      {"S-1-300-1", nullptr},                // authority above 255
      {"S-1-5-4294967296", nullptr},
      {"S-1-5", nullptr},
      {"1-5-18-1", nullptr},
  };
  for (const Case& c : cases) {
    // A non-null start value shows that a refused text sets the pointer to null. The value is
    // never freed, because refused cases continue before FreeSid.
    winapi::PSID sid = reinterpret_cast<winapi::PSID>(1);
    bool ok = ConvertStringSidToSid(c.text, sid);
    if (!c.back) {
      EXPECT_FALSE(ok) << c.text;
      EXPECT_EQ(sid, nullptr) << c.text;
      continue;
    }
    ASSERT_TRUE(ok) << c.text;
    ASSERT_NE(sid, nullptr);
    std::string text;
    ASSERT_TRUE(ConvertSidToStringSid(sid, text));
    EXPECT_EQ(text, c.back);
    winapi::FreeSid(sid);
  }
  winapi::PSID sid = nullptr;
  ASSERT_TRUE(ConvertStringSidToSid("S-1-5-32-544", sid));
  // The identifier authority is six bytes with the most significant first, so the 5 of S-1-5 is in
  // the last byte, Value[5].
  EXPECT_EQ(Security::GetSidIdentifierAuthority(sid)->Value[5], 5);
  EXPECT_EQ(*Security::GetSidSubAuthority(sid, 0), 32u);
  EXPECT_EQ(*Security::GetSidSubAuthority(sid, 1), 544u);
  winapi::FreeSid(sid);
}

TEST_F(NtCommonTest, PrivilegesOfThisProcess) {
  WinHostModel m = network();
  // The token holds this privilege but has it disabled, so the first check is false until
  // EnablePrivilege turns it on.
  m.local()["privileges"] = {{"SeShutdownPrivilege", false}};
  m.write();
  EXPECT_FALSE(IsPrivilegeEnabled("SeShutdownPrivilege"));
  EXPECT_TRUE(EnablePrivilege("SeShutdownPrivilege", true));
  EXPECT_TRUE(IsPrivilegeEnabled("SeShutdownPrivilege"));
  EXPECT_TRUE(EnablePrivilege("SeShutdownPrivilege", false));
  EXPECT_FALSE(IsPrivilegeEnabled("SeShutdownPrivilege"));
  EXPECT_FALSE(EnablePrivilege("SeNoSuchPrivilege", true));
  // A privilege the token lacks: the call succeeds, the token does not gain it.
  EXPECT_TRUE(EnablePrivilege("SeDebugPrivilege", true));
  EXPECT_FALSE(IsPrivilegeEnabled("SeDebugPrivilege"));
}

TEST_F(NtCommonTest, DomainControllers) {
  TNTPersistent c(nullptr);
  // No machine is set here. The local computer belongs to CORP in the model, so the answer is that
  // domain's controller.
  EXPECT_EQ(c.GetPrimaryDomainServerName(), "\\\\DC1");
  WinHostModel m = network();
  m.host("DC1")["trust_current_user"] = "user";
  m.write();
  EXPECT_EQ(c.GetPDCForDomain("CORP"), "\\\\DC1");
  EXPECT_EQ(c.GetPDCForDomain("ELSEWHERE"), "");
}

TEST(NtCommonHelpers, WordsListsAndDates) {
  // Empty stretches between separators are not words: the text holds S, 1, 5 and 32. Positions
  // count from 1, so the third word starts at 5, and a fifth word, which does not exist, gives 0.
  EXPECT_EQ(WordCount("S-1-5--32-", "-"), 4);
  EXPECT_EQ(WordPosition(3, "S-1-5--32-", "-"), 5);
  EXPECT_EQ(WordPosition(5, "S-1-5--32-", "-"), 0);
  EXPECT_EQ(ExtractWord(4, "S-1-5--32-", "-"), "32");
  EXPECT_EQ(ExtractWord(9, "a b", " "), "");
  // Dates count days from 30 December 1899, which puts 1 January 1970 at 25569. 86400 seconds add
  // one day.
  EXPECT_EQ(GetDateTimeFrom1970(0), 25569.0);
  EXPECT_EQ(GetDateTimeFrom1970(86400), 25570.0);
  EXPECT_EQ(GetFullName("", "bob"), "bob");
  EXPECT_EQ(GetFullName("CORP", "bob"), "CORP\\bob");
  EXPECT_EQ(GetPointer(""), nullptr);

  const char buffer[] = "one\0two\0\0ignored";
  vcl::TStringList list;
  // The double null ends the list, so "ignored" is not read although it lies within the given
  // size.
  LoadListFromNullSeparatedArray(buffer, sizeof buffer, &list);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Get(1), "two");
  // Nine bytes are an exact fit: "one" and "two" take four each with their nulls, and one more
  // null closes the list.
  char out[9];
  UnloadListToNullSeparatedArray(out, sizeof out, &list);
  EXPECT_EQ(std::string(out, sizeof out), std::string("one\0two\0\0", 9));
  char tight[8];  // "two" would reach the last byte: left out
  UnloadListToNullSeparatedArray(tight, sizeof tight, &list);
  EXPECT_EQ(std::string(tight, sizeof tight), std::string("one\0\0\0\0\0", 8));
}

TEST(NtCommonHelpers, SetStringsValueMirrorsTheTarget) {
  TNTPersistent c(nullptr);
  vcl::TStringList old{"a", "b", "c"}, next{"c", "d", "a"}, target{"a", "b", "c"};
  // Going from old to next removes b and adds d. The target keeps a and c in their places and gets
  // d at the end, so it does not take over the order of next.
  c.SetStringsValue(&old, &next, &target);
  EXPECT_EQ(target.Count(), 3);
  EXPECT_EQ(target.Get(0), "a");
  EXPECT_EQ(target.Get(1), "c");
  EXPECT_EQ(target.Get(2), "d");
}

TEST(NtCommonHelpers, TheSidStoreIsSafeFromTwoThreads) {
  // The base is part of the SID, so the two threads add different SIDs under the same user names.
  // Each entry is looked up straight after it is added, while the other thread may be inserting.
  auto work = [](int base) {
    for (int i = 0; i < 300; ++i) {
      winapi::SidBytes s = winapi::sid::make(
          5, {21, static_cast<std::uint32_t>(base), static_cast<std::uint32_t>(i)});
      SidStore().Add(s.data(), static_cast<int>(s.size()), "D", "u" + std::to_string(i));
      std::string user, domain;
      EXPECT_TRUE(SidStore().Lookup(s.data(), static_cast<int>(s.size()), user, domain));
    }
  };
  std::thread a(work, 1), b(work, 2);
  a.join();
  b.join();
  winapi::SidBytes s = winapi::sid::make(5, {21, 2, 7});
  // Both threads have ended, so no insertion can move the entry between finding its index and
  // reading it. S-1-5-21-2-7 came from the second thread at i = 7, hence "u7".
  int index = SidStore().FindAccount(s.data(), static_cast<int>(s.size()));
  ASSERT_GE(index, 0);
  std::string user, domain;
  ASSERT_TRUE(SidStore().GetAccount(index, user, domain));
  EXPECT_EQ(user, "u7");
}

}  // namespace
