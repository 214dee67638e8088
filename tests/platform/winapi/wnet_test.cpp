// Network connections: drives, shares, users, and remembered connections.
#include <gtest/gtest.h>

#include "platform/winapi/wnet.h"
#include "tests/platform/winapi/winapi_test_util.h"

namespace {

using namespace winapi;
using namespace winapi_test;

// Drives the WNet calls against the model network and checks their error codes, the user behind a
// connection and what is remembered. Before each test the layer's own state is cleared and a fresh
// network written, so connections, drive letters and sessions from one test cannot change the
// result of the next. Within a test the steps build on each other: later calls rely on the
// connections made or cancelled earlier.
class WNetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wnet::resetForTests();
    corpNetwork().write();
  }
  void TearDown() override { wnet::resetForTests(); }
};

TEST_F(WNetTest, DrivesSharesAndUsers) {
  ASSERT_EQ(connect("\\\\SRV\\Data", "CORP\\user", "userpw", "x:"), ERROR_SUCCESS);
  // Drive letters compare without case: "x:" is in use, so "X:" is refused even for another share.
  EXPECT_EQ(connect("\\\\SRV\\Logs", "CORP\\user", "userpw", "X:"), ERROR_ALREADY_ASSIGNED);
  EXPECT_EQ(connect("\\\\SRV\\Nothing", "CORP\\user", "userpw"), ERROR_BAD_NET_NAME);
  EXPECT_EQ(connect("\\\\SRV", "CORP\\user", "userpw"), ERROR_BAD_NET_NAME);
  EXPECT_EQ(connect("SRV\\Data", "CORP\\user", "userpw"), ERROR_BAD_NET_NAME);
  EXPECT_EQ(connect("\\\\SRV\\Logs", "CORP\\user", "userpw", "XY"), ERROR_BAD_DEVICE);
  // At 256 characters the share name is rejected for its length, before the answer an unknown
  // share gets.
  EXPECT_EQ(connect("\\\\SRV\\" + std::string(256, 's'), "CORP\\user", "userpw"),
            ERROR_INVALID_NAME);
  char user[64];
  DWORD size = sizeof user;
  ASSERT_EQ(WNetGetUserA("X:", user, &size), ERROR_SUCCESS);
  EXPECT_EQ(std::string(user), "CORP\\user");
  size = 4;
  EXPECT_EQ(WNetGetUserA("\\\\SRV\\DATA", user, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 10u);
  size = sizeof user;
  // A null name asks for the process's own user rather than a connection's.
  ASSERT_EQ(WNetGetUserA(nullptr, user, &size), ERROR_SUCCESS);
  EXPECT_EQ(std::string(user), "tester");
  EXPECT_EQ(WNetGetUserA("Q:", user, &size), ERROR_NOT_CONNECTED);
  EXPECT_EQ(WNetCancelConnection2A("x:", 0, TRUE), ERROR_SUCCESS);
  EXPECT_EQ(WNetCancelConnection2A("X:", 0, TRUE), ERROR_NOT_CONNECTED);
  // Starts at a nonzero value so that the 0 expected below proves the call wrote it.
  DWORD code = 7;
  char text[16], provider[16];
  EXPECT_EQ(WNetGetLastErrorA(&code, text, sizeof text, provider, sizeof provider), ERROR_SUCCESS);
  EXPECT_EQ(code, 0u);
}

// A drive connected without credentials while the process has a session
// with the machine (as the Disk check and the Disk Space tab map a drive
// after their IPC$ session) goes in that session, this computer's as a
// server's; other credentials still conflict.
TEST_F(WNetTest, ADriveWithoutCredentialsTakesTheSessionThereIs) {
  struct Case {
    const char* machine;
    const char* user;
    const char* password;
    const char* otherUser;  // another administrator of the machine
    const char* otherPassword;
  };
  const Case cases[] = {{"\\\\TESTPC", "admin", "pw", "other", "otherpw"},
                        {"\\\\SRV", "CORP\\admin", "adminpw", "localadmin", "localpw"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.machine);
    const std::string machine = c.machine;
    ASSERT_EQ(connect(machine + "\\IPC$", c.user, c.password), ERROR_SUCCESS);
    // Null user and password: the drive must join the IPC$ session opened just above.
    EXPECT_EQ(connect(machine + "\\C$", nullptr, nullptr, "X:"), ERROR_SUCCESS);
    // Frees X: first, so the next connect can fail only over its credentials and not over a drive
    // in use.
    EXPECT_EQ(WNetCancelConnection2A("X:", 0, TRUE), ERROR_SUCCESS);
    EXPECT_EQ(connect(machine + "\\C$", c.otherUser, c.otherPassword, "X:"),
              ERROR_SESSION_CREDENTIAL_CONFLICT);
    EXPECT_EQ(WNetCancelConnection2A((machine + "\\IPC$").c_str(), 0, TRUE), ERROR_SUCCESS);
  }
}

TEST_F(WNetTest, RememberedConnectionsComeBackInANewProcess) {
  ASSERT_EQ(connect("\\\\SRV\\Data", "CORP\\user", "userpw", "Y:", CONNECT_UPDATE_PROFILE),
            ERROR_SUCCESS);
  // The stored entry carries the user but no password.
  auto stored = WinHostModel::read()["local"]["connections"];
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0]["remote"], "\\\\SRV\\Data");
  EXPECT_EQ(stored[0]["local"], "Y:");
  EXPECT_EQ(stored[0]["user"], "CORP\\user");
  EXPECT_FALSE(stored[0].contains("password"));

  wnet::resetForTests();  // as a new process starts
  // The reset emptied the list in memory, so this entry can only come from the stored profile.
  std::vector<wnet::Connection> restored = wnet::connections();
  ASSERT_EQ(restored.size(), 1u);
  EXPECT_EQ(restored[0].local, "Y:");
  EXPECT_EQ(restored[0].identity.name, "CORP\\user");
  // The machine is looked up without backslashes and in another case than it was connected.
  auto id = wnet::identityOn("srv");
  ASSERT_TRUE(id);
  EXPECT_EQ(id->name, "CORP\\user");
  // The profile flag makes the cancel erase the stored entry too, which the last check reads back.
  EXPECT_EQ(WNetCancelConnection2A("Y:", CONNECT_UPDATE_PROFILE, FALSE), ERROR_SUCCESS);
  EXPECT_TRUE(WinHostModel::read()["local"]["connections"].empty());
}

}  // namespace
