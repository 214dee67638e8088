// Account names and SIDs: well-known SIDs, model accounts and this
// computer's passwd users.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/winapi/accounts.h"
#include "platform/winapi/last_error.h"
#include "platform/winapi/system_info.h"
#include "tests/platform/winapi/winapi_test_util.h"

namespace {

using namespace winapi;
using namespace winapi_test;

// Checks account lookups in both directions, name to SID and SID to name, against well-known
// identities, a model network and the real passwd list. Both helpers pass fixed buffers to the
// call and copy its answer into a Found; when the call fails, ok stays false and the test reads
// the last error straight away. The fixture writes a fresh model before each of its tests, while
// the passwd test stands outside it and removes the model so that the machine's own facts answer.
struct Found {
  bool ok = false;
  std::string sid, name, domain;
  SID_NAME_USE use{};
};

// On success the call must rewrite both sizes: the SID's to its real length, the domain's to its
// length without the terminator. A call refused for short buffers counts the terminator instead,
// as FailuresAndBufferSizes checks. The name field is not filled here.
Found byName(const char* system, const std::string& account) {
  Found f;
  std::uint8_t sid[80];
  char domain[300];
  DWORD sidSize = sizeof sid, domainSize = sizeof domain;
  f.ok = LookupAccountNameA(system, account.c_str(), sid, &sidSize, domain, &domainSize, &f.use);
  if (f.ok) {
    f.sid = sid::toText(sid);
    f.domain = domain;
    EXPECT_EQ(sidSize, sid::lengthOf(sid));
    EXPECT_EQ(domainSize, f.domain.size());
  }
  return f;
}

// Text that does not parse as a SID returns before the lookup is made, so the last error then says
// nothing about it. The sid field is not filled here.
Found bySid(const char* system, const std::string& text) {
  Found f;
  auto s = sid::fromText(text);
  if (!s) return f;
  char name[300], domain[300];
  DWORD nameSize = sizeof name, domainSize = sizeof domain;
  f.ok = LookupAccountSidA(system, s->data(), name, &nameSize, domain, &domainSize, &f.use);
  if (f.ok) {
    f.name = name;
    f.domain = domain;
  }
  return f;
}

class AccountsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wnet::resetForTests();
    WinHostModel m = corpNetwork();
    auto& dc = m.host("DC1");
    WinHostModel::addAccount(dc, "Administrator", "x", true);
    WinHostModel::addAccount(dc, "monitor", "x", true,
                             "S-1-5-21-3623811015-3361044348-30300820-1013");
    // TRUSTU gets a domain SID of its own, so its accounts (7-8-9) can be told from those of CORP
    // (1-2-3).
    m.host("TRUSTU")["domain"] = "CORP";
    m.host("TRUSTU")["domain_sid"] = "S-1-5-21-7-8-9";
    WinHostModel::addAccount(m.host("TRUSTU"), "svc", "x", false);
    m.write();
  }
};

TEST_F(AccountsTest, WellKnownSids) {
  Found f = bySid(nullptr, "S-1-5-18");
  ASSERT_TRUE(f.ok);
  EXPECT_EQ(f.name, "SYSTEM");
  EXPECT_EQ(f.domain, "NT AUTHORITY");
  f = byName(nullptr, "BUILTIN\\Administrators");
  ASSERT_TRUE(f.ok);
  EXPECT_EQ(f.sid, "S-1-5-32-544");
  EXPECT_EQ(f.use, SidTypeAlias);
  EXPECT_EQ(byName("\\\\TRUSTU", "Everyone").sid, "S-1-1-0");
}

TEST_F(AccountsTest, ModelAccountsOnTheHostAndItsDomainController) {
  Found f = byName("\\\\TRUSTU", "CORP\\Administrator");  // the member asks its controller
  ASSERT_TRUE(f.ok);
  EXPECT_EQ(f.sid, "S-1-5-21-1-2-3-500");
  EXPECT_EQ(f.domain, "CORP");
  f = byName("\\\\TRUSTU", "svc");  // its own account
  ASSERT_TRUE(f.ok);
  EXPECT_EQ(f.domain, "TRUSTU");
  // The host's domain SID followed by 1000, the number svc gets because SetUp names no SID for it.
  EXPECT_EQ(f.sid, "S-1-5-21-7-8-9-1000");
  f = bySid("\\\\TRUSTU", "S-1-5-21-3623811015-3361044348-30300820-1013");
  ASSERT_TRUE(f.ok);
  EXPECT_EQ(f.name, "monitor");
  EXPECT_EQ(f.domain, "CORP");
  EXPECT_EQ(f.use, SidTypeUser);
}

TEST_F(AccountsTest, FailuresAndBufferSizes) {
  EXPECT_FALSE(byName("\\\\TRUSTU", "nobody").ok);
  EXPECT_EQ(GetLastError(), ERROR_NONE_MAPPED);
  EXPECT_FALSE(bySid("\\\\TRUSTU", "S-1-5-21-9-9-9-1000").ok);
  EXPECT_EQ(GetLastError(), ERROR_NONE_MAPPED);
  EXPECT_FALSE(byName("\\\\SRV", "CORP\\admin").ok);  // no identity on SRV
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(byName("\\\\NOWHERE", "admin").ok);
  EXPECT_EQ(GetLastError(), RPC_S_SERVER_UNAVAILABLE);
  EXPECT_FALSE(byName("\\\\TRUSTU", std::string(256, 'a')).ok);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);

  DWORD sidSize = 0, domainSize = 0;
  SID_NAME_USE use{};
  EXPECT_FALSE(LookupAccountNameA("\\\\TRUSTU", "CORP\\monitor", nullptr, &sidSize, nullptr,
                                  &domainSize, &use));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // 8 fixed bytes and 4 for each of the five subauthorities (21, the domain's three, 1013): 8 + 5
  // * 4 = 28.
  EXPECT_EQ(sidSize, 28u);
  EXPECT_EQ(domainSize, 5u);  // "CORP" and its terminator
}

TEST(AccountsLinux, PasswdUsersAreAccountsOfThisComputer) {
  WinHostModel::remove();  // the real facts
  std::string id;
  std::ifstream("/etc/machine-id") >> id;
  if (id.size() < 24) std::ifstream("/var/lib/dbus/machine-id") >> id;
  // Stands when neither file gives 24 characters. Otherwise each group of 8 hex digits becomes one
  // decimal number: an id starting 0000000a0000000b0000000c gives 10-11-12.
  std::string part = "0-0-0";
  if (id.size() >= 24)
    part = std::to_string(std::stoul(id.substr(0, 8), nullptr, 16)) + "-" +
           std::to_string(std::stoul(id.substr(8, 8), nullptr, 16)) + "-" +
           std::to_string(std::stoul(id.substr(16, 8), nullptr, 16));
  std::istringstream passwd(runShell("getent passwd"));
  std::string line;
  int checked = 0;
  while (std::getline(passwd, line) && checked < 40) {
    std::vector<std::string> f;
    std::stringstream ss(line);
    for (std::string item; std::getline(ss, item, ':');) f.push_back(item);
    if (f.size() < 3) continue;
    // The uid is offset by 1000, so root's uid 0 ends in 1000 and uid 1000 in 2000.
    std::string expected = "S-1-5-21-" + part + "-" + std::to_string(1000 + std::stoull(f[2]));
    Found named = byName(nullptr, f[0]);
    ASSERT_TRUE(named.ok) << f[0];
    EXPECT_EQ(named.sid, expected) << f[0];
    EXPECT_EQ(named.domain, localComputerName());
    Found back = bySid(nullptr, expected);
    ASSERT_TRUE(back.ok) << expected;
    // Two names may share a uid; the SID names the one passwd gives first.
    EXPECT_EQ(byName(nullptr, back.name).sid, expected);
    ++checked;
  }
  // Without this an empty passwd list would pass, the loop having checked nothing.
  EXPECT_GT(checked, 0);
  EXPECT_FALSE(byName(nullptr, "no-such-user-here").ok);
  EXPECT_EQ(GetLastError(), ERROR_NONE_MAPPED);
}

}  // namespace
