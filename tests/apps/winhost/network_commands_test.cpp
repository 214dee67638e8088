// vantorel-winhost's share, disk, browsing and message commands, run as a
// separate process against the test's model.
#include <gtest/gtest.h>

#include "tests/apps/winhost/winhost_tool.h"
#include "tests/support/program_runner.h"
#include "tests/support/winhost_model.h"

namespace {

using testing_support::WinHostModel;

using winhost_testing::tool;

// Checks the share, browsing, disk and message commands against a domain CORP whose controller DC1
// holds a share, a disk and the message name bob. The fixture writes this model before a test, and
// every command then runs in a process of its own. Runs that need rights on DC1 pass them with
// "--as"; no sign-in is carried from one run to the next by the tests.
class NetworkCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WinHostModel m;
    m.doc()["network"]["providers"] = {{{"name", "Microsoft Windows Network"}}};
    m.addDomain("CORP", "DC1");
    auto& dc = m.addHost("DC1", "CORP");
    WinHostModel::addAccount(dc, "admin", "adminpw", true);
    dc["shares"] = {{{"name", "Data"}, {"remark", "team files"}}};
    dc["disks"] = {{"D", {{"total", 1000000}, {"free", 250000}}}};
    dc["message_names"] = {"bob"};
    m.write();
  }
};

TEST_F(NetworkCommandsTest, SharesBrowseAndDisk) {
  auto run = tool({"--as", "CORP\\admin", "adminpw", "shares", "DC1"});
  ASSERT_EQ(run.status, 0) << run.output;
  // The model sets up just Data; the administrative shares are expected too, ahead of it, with
  // "special" or "ipc" as their type.
  EXPECT_EQ(run.output,
            "C$  special  Default share\nD$  special  Default share\n"
            "ADMIN$  special  Remote Admin\nIPC$  ipc  Remote IPC\nData  disk  team files\n");

  run = tool({"browse"});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "Microsoft Windows Network  network\n");
  run = tool({"browse", "CORP"});
  EXPECT_EQ(run.output, "\\\\DC1  server\n");
  // Browsing the server shows Data alone, without the administrative shares that the "shares"
  // command lists.
  run = tool({"--as", "CORP\\admin", "adminpw", "browse", "\\\\DC1"});
  EXPECT_EQ(run.output, "\\\\DC1\\Data  share  team files\n");
  // A share is the end of the tree: asking for what is inside it gives 1207, the Windows code for
  // something that is not a container.
  run = tool({"browse", "\\\\DC1\\Data"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.output.find("error 1207"), std::string::npos);

  run = tool({"--as", "CORP\\admin", "adminpw", "disk", "DC1", "D"});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "total 1000000\nfree 250000\n");
  // The lower-case letter names the same disk as "D" above. With the two options the command
  // changes the sizes and prints the new ones, so the earlier 1000000 and 250000 are gone.
  run = tool({"--as", "CORP\\admin", "adminpw", "disk", "DC1", "d", "--free", "4096", "--total",
              "8192"});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "total 8192\nfree 4096\n");
  // This run has no identity for DC1, yet the expected answer is 87, the invalid parameter code,
  // and not a refusal of access.
  run = tool({"disk", "DC1", "D", "--free", "lots"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.output.find("error 87"), std::string::npos);
}

TEST_F(NetworkCommandsTest, SendAndInbox) {
  auto run = tool({"send", ".", "bob", "backup finished"});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "sent to bob\n");
  run = tool({"send", ".", "nobody", "lost"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.output.find("error 2273"), std::string::npos);
  // The message was sent from "." but is read on DC1, because that host holds the name bob. The
  // sender shown is the local computer's name, TESTPC.
  run = tool({"inbox", "DC1"});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find(" TESTPC -> bob: backup finished\n"), std::string::npos);
  run = tool({"inbox", "NOWHERE"});
  EXPECT_EQ(run.status, 2);
}

}  // namespace
