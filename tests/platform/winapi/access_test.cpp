// Dispatch and access: where a target leads, who the caller is there, what
// that identity may do, and what the journal keeps of it.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/winapi/access.h"
#include "platform/winapi/handles.h"
#include "platform/winapi/journal.h"
#include "platform/winapi/last_error.h"
#include "platform/winapi/registry_api.h"
#include "platform/winapi/token.h"
#include "tests/platform/winapi/winapi_test_util.h"

namespace {

using namespace winapi;
using namespace winapi_test;

// Gives each test a fresh start: the connection state is reset and the standard network model
// written before it, and the state is reset again afterwards so nothing carries over to the next
// test.
class AccessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wnet::resetForTests();
    corpNetwork().write();
  }
  void TearDown() override { wnet::resetForTests(); }

  // Returns the code of openTarget. The target is copied out only if the caller asks for it, and
  // also when the call failed, so check the code before using it.
  static DWORD open(const std::string& server, Family family, Level level, Target* out = nullptr) {
    Target t;
    DWORD rc = openTarget(server, family, level, t);
    if (out) *out = t;
    return rc;
  }
};

TEST_F(AccessTest, UnknownAndUnreachableHostsGiveTheFamilysCode) {
  struct Case {
    Family family;
    DWORD code;
  };
  // Each family reports the same failure with its own number: Net gives 53 where ServiceManager
  // gives 1722. An unknown host and a known one that is down cannot be told apart by the code.
  const Case cases[] = {
      {Family::Net, 53},        {Family::WNet, 53},
      {Family::Registry, 53},   {Family::ServiceManager, 1722},
      {Family::EventLog, 1722}, {Family::Lsa, 0xC0020017},
      {Family::Accounts, 1722},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(open("\\\\NOWHERE", c.family, Level::User), c.code);
    EXPECT_EQ(open("\\\\DOWN", c.family, Level::User), c.code);
  }
  // A malformed name gets ERROR_INVALID_NAME, not the code for an unreachable host. One name here
  // is too long, the other has a share attached to the server.
  EXPECT_EQ(open("\\\\" + std::string(256, 'A'), Family::Net, Level::User), ERROR_INVALID_NAME);
  EXPECT_EQ(open("\\\\SRV\\C$", Family::Net, Level::User), ERROR_INVALID_NAME);
}

TEST_F(AccessTest, ThisComputerByAnyFormOfItsName) {
  // An empty name, the bare name and the name with leading backslashes, in upper or lower case,
  // must all lead to the local machine and the same user.
  for (const char* name : {"", "TESTPC", "testpc", "\\\\TESTPC", "\\\\TestPc"}) {
    Target t;
    ASSERT_EQ(open(name, Family::Net, Level::Admin, &t), ERROR_SUCCESS) << name;
    EXPECT_TRUE(t.local());
    EXPECT_EQ(t.identity.name, "TESTPC\\tester");
  }
  // Builds a new model, changes one setting and writes it; the next calls must follow it. Without
  // admin rights the user level still opens and only the admin level is denied.
  WinHostModel m = corpNetwork();
  m.local()["admin"] = false;
  m.write();
  EXPECT_EQ(open("", Family::Net, Level::User), ERROR_SUCCESS);
  EXPECT_EQ(open("", Family::Net, Level::Admin), ERROR_ACCESS_DENIED);
}

TEST_F(AccessTest, IdentityWithoutAConnection) {
  struct Case {
    const char* host;
    Level level;
    Family family;
    DWORD code;
  };
  // The same refusal has a different code for Lsa than for Net. TRUSTU accepts the current user at
  // user level only, TRUSTA at admin level as well, and NULLHOST lets a caller in without a name.
  const Case cases[] = {
      {"SRV", Level::User, Family::Net, ERROR_ACCESS_DENIED},  // no session, no trust
      {"SRV", Level::User, Family::Lsa, 0xC0000022},
      {"NULLHOST", Level::User, Family::Net, ERROR_SUCCESS},  // anonymous
      {"NULLHOST", Level::Admin, Family::Net, ERROR_ACCESS_DENIED},
      {"TRUSTU", Level::User, Family::Net, ERROR_SUCCESS},
      {"TRUSTU", Level::Admin, Family::ServiceManager, ERROR_ACCESS_DENIED},
      {"TRUSTA", Level::Admin, Family::ServiceManager, ERROR_SUCCESS},
  };
  for (const Case& c : cases)
    EXPECT_EQ(open(std::string("\\\\") + c.host, c.family, c.level), c.code) << c.host;
  Target t;
  ASSERT_EQ(open("\\\\TRUSTA", Family::Net, Level::User, &t), ERROR_SUCCESS);
  // On a trusting host the caller keeps the name of the local account; on NULLHOST the identity is
  // marked anonymous.
  EXPECT_EQ(t.identity.name, "TESTPC\\tester");
  ASSERT_EQ(open("\\\\NULLHOST", Family::Net, Level::User, &t), ERROR_SUCCESS);
  EXPECT_TRUE(t.identity.anonymous);
}

TEST_F(AccessTest, ConnectionsDecideTheIdentity) {
  // Wrong password, unknown account: logon failure.
  EXPECT_EQ(connect("\\\\SRV\\IPC$", "CORP\\user", "wrong"), ERROR_LOGON_FAILURE);
  EXPECT_EQ(connect("\\\\SRV\\IPC$", "CORP\\nobody", "x"), ERROR_LOGON_FAILURE);
  // The account name and password are right but the domain is not, so the logon fails: the domain
  // is part of the identity.
  EXPECT_EQ(connect("\\\\SRV\\IPC$", "OTHER\\user", "userpw"), ERROR_LOGON_FAILURE);
  // A domain user on a member server: user level.
  ASSERT_EQ(connect("\\\\SRV\\IPC$", "CORP\\user", "userpw"), ERROR_SUCCESS);
  Target t;
  ASSERT_EQ(open("\\\\SRV", Family::Net, Level::User, &t), ERROR_SUCCESS);
  EXPECT_EQ(t.identity.name, "CORP\\user");
  EXPECT_EQ(open("\\\\SRV", Family::ServiceManager, Level::Admin), ERROR_ACCESS_DENIED);
  // Admin shares need an administrator.
  EXPECT_EQ(connect("\\\\SRV\\C$", "CORP\\user", "userpw"), ERROR_ACCESS_DENIED);
  // The password is correct here too; what is missing is the admin right. The ordinary share Data
  // opens for the same user.
  EXPECT_EQ(connect("\\\\SRV\\ADMIN$", "CORP\\user", "userpw"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(connect("\\\\SRV\\Data", "CORP\\user", "userpw"), ERROR_SUCCESS);
  // Other credentials while connected: conflict, until cancelled.
  EXPECT_EQ(connect("\\\\SRV\\IPC$", "CORP\\admin", "adminpw"), ERROR_SESSION_CREDENTIAL_CONFLICT);
  // The user's two connections to SRV, IPC$ and Data, are both cancelled before the administrator
  // connects. Share names match without regard to case, and cancelling the same connection twice
  // gives ERROR_NOT_CONNECTED.
  EXPECT_EQ(WNetCancelConnection2A("\\\\SRV\\IPC$", 0, FALSE), ERROR_SUCCESS);
  EXPECT_EQ(WNetCancelConnection2A("\\\\srv\\data", 0, FALSE), ERROR_SUCCESS);
  EXPECT_EQ(WNetCancelConnection2A("\\\\SRV\\IPC$", 0, FALSE), ERROR_NOT_CONNECTED);
  ASSERT_EQ(connect("\\\\SRV\\IPC$", "CORP\\admin", "adminpw"), ERROR_SUCCESS);
  EXPECT_EQ(open("\\\\SRV", Family::ServiceManager, Level::Admin), ERROR_SUCCESS);
  EXPECT_EQ(connect("\\\\SRV\\C$", "CORP\\admin", "adminpw"), ERROR_SUCCESS);
  // The server's own account, by bare name.
  ASSERT_EQ(connect("\\\\DC1\\IPC$", "user", "userpw"), ERROR_SUCCESS);
  ASSERT_EQ(open("\\\\DC1", Family::Net, Level::User, &t), ERROR_SUCCESS);
  // The bare name "user" has been completed with the domain CORP.
  EXPECT_EQ(t.identity.name, "CORP\\user");
}

TEST_F(AccessTest, NullSessionsAndUnreachableShares) {
  // Empty strings ask for a null session, while the null pointers further down ask for the current
  // user's credentials. SRV refuses both, but with different codes.
  EXPECT_EQ(connect("\\\\NULLHOST\\IPC$", "", ""), ERROR_SUCCESS);
  EXPECT_EQ(connect("\\\\SRV\\IPC$", "", ""), ERROR_ACCESS_DENIED);
  EXPECT_EQ(connect("\\\\NOSRV\\IPC$", "", ""), ERROR_BAD_NETPATH);
  // Valid credentials make no difference if the host cannot be reached: the path error comes back,
  // not a logon result.
  EXPECT_EQ(connect("\\\\NOWHERE\\IPC$", "CORP\\user", "userpw"), ERROR_BAD_NETPATH);
  EXPECT_EQ(connect("\\\\DOWN\\IPC$", "CORP\\user", "userpw"), ERROR_BAD_NETPATH);
  // Default credentials: the current user where trusted.
  EXPECT_EQ(connect("\\\\TRUSTU\\IPC$", nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(connect("\\\\SRV\\IPC$", nullptr, nullptr), ERROR_LOGON_FAILURE);
}

TEST_F(AccessTest, StaleAndForeignHandlesAreInvalid) {
  HKEY key = nullptr;
  ASSERT_EQ(RegConnectRegistryA("\\\\TRUSTU", reg::HKEY_LOCAL_MACHINE, &key), 0);
  ASSERT_EQ(winapi::RegCloseKey(key), 0);
  DWORD size = 0;
  // The variable still holds the closed handle's value, so this call and the second close must
  // both recognise it as stale.
  EXPECT_EQ(RegQueryValueExA(key, "x", nullptr, nullptr, nullptr, &size), 6);
  EXPECT_EQ(winapi::RegCloseKey(key), 6);
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  // The token is still open, but it is the wrong kind of handle. The refused call must leave it
  // open, since CloseHandle succeeds on it next.
  EXPECT_EQ(winapi::RegCloseKey(reinterpret_cast<HKEY>(token)), 6);  // a token is no key
  EXPECT_TRUE(CloseHandle(token));
  // CloseHandle reports failure as false and leaves the reason in GetLastError, whereas the
  // registry calls return their code directly.
  EXPECT_FALSE(CloseHandle(token));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(AccessTest, ConnectionsAndCancelsAreJournaled) {
  ASSERT_EQ(connect("\\\\SRV\\IPC$", "CORP\\user", "userpw"), ERROR_SUCCESS);
  ASSERT_EQ(connect("\\\\NULLHOST\\IPC$", "", ""), ERROR_SUCCESS);
  ASSERT_EQ(WNetCancelConnection2A("\\\\SRV\\IPC$", 0, FALSE), ERROR_SUCCESS);
  ASSERT_EQ(connect("\\\\SRV\\IPC$", "CORP\\user", "bad"), ERROR_LOGON_FAILURE);
  std::vector<JournalEntry> j = Journal::entries();
  // Four calls leave three entries, because the failed logon is not journaled.
  ASSERT_EQ(j.size(), 3u);
  EXPECT_EQ(j[0].kind, "connect");
  EXPECT_EQ(j[0].host, "SRV");
  EXPECT_EQ(j[0].identity, "CORP\\user");
  EXPECT_EQ(j[0].details, "\\\\SRV\\IPC$");
  EXPECT_EQ(j[0].pid, static_cast<long>(getpid()));
  // The 24 characters are 10 for the date, 1 for the T, 12 for the time with milliseconds and 1
  // for the Z.
  EXPECT_EQ(j[0].time.size(), 24u);  // 2026-01-02T03:04:05.678Z
  EXPECT_EQ(j[1].identity, "(null session)");
  EXPECT_EQ(j[2].kind, "disconnect");
  EXPECT_EQ(j[2].host, "SRV");
}

}  // namespace

namespace {

using namespace winapi;
using namespace winapi_test;

// Calls from several threads while the model file changes under them.
TEST(AccessThreads, CallsFromManyThreadsWhileTheModelChanges) {
  // This test does not use the fixture, so it resets the state and writes the model itself.
  wnet::resetForTests();
  corpNetwork().write();
  std::atomic<bool> stop{false};
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The thread number is captured by value because the loop variable changes. Everything else is
    // shared by reference, which holds because all threads are joined before these variables go
    // out of scope.
    threads.emplace_back([&, t] {
      while (!stop.load()) {
        Target target;
        DWORD rc = openTarget("\\\\TRUSTU", Family::Net, Level::User, target);
        // TRUSTU is switched between reachable and unreachable while the threads run, so either
        // result is right. Any other code counts as a failure, such as one caused by a half-read
        // model.
        if (rc != ERROR_SUCCESS && rc != ERROR_BAD_NETPATH) ++failures;
        HKEY key = nullptr;
        if (RegConnectRegistryA("\\\\TRUSTA", reg::HKEY_LOCAL_MACHINE, &key) == 0)
          winapi::RegCloseKey(key);
        // Only the first thread connects and cancels, so connections change while the other three
        // threads make their calls.
        if (t == 0) {
          connect("\\\\NULLHOST\\IPC$", "", "");
          WNetCancelConnection2A("\\\\NULLHOST\\IPC$", 0, FALSE);
        }
      }
    });
  }
  for (int i = 0; i < 30; ++i) {
    WinHostModel m = corpNetwork();
    // Even rounds make the host reachable and odd rounds do not, so the last round, 29, leaves it
    // unreachable.
    m.host("TRUSTU")["reachable"] = (i % 2) == 0;
    m.write();
  }
  // Must come before the joins, since the threads loop until they see it.
  stop = true;
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  // Runs after the joins, so no thread is still using the state it resets.
  wnet::resetForTests();
}

}  // namespace
