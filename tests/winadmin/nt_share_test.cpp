// The share component on model hosts: share lists (the doubling of the
// preferred size, the fallback for a user-level identity), share details and
// changes, sessions, open files, connections, and the whole Disk measuring
// flow with TDiskInfo and the temporary drive letter.
#include <gtest/gtest.h>

#include <cmath>
#include <future>

#include "platform/runtime/paths.h"
#include "platform/winapi/wnet.h"
#include "tests/support/winhost_model.h"
#include "winadmin/api_binding.h"
#include "winadmin/disk_info.h"
#include "winadmin/nt_exception.h"
#include "winadmin/nt_share.h"

namespace {

using testing_support::WinHostModel;
using namespace winadmin;

// Sets up one host with an administrator and a plain user, since what the share component can read
// and change depends on who is connected. A test chooses its identity with connectAs before its
// first call to the host.
class NtShareTest : public ::testing::Test {
 protected:
  void SetUp() override {
    winapi::wnet::resetForTests();
    WinHostModel m;
    auto& srv = m.addHost("SRV");
    WinHostModel::addAccount(srv, "admin", "adminpw", true);
    WinHostModel::addAccount(srv, "user", "userpw", false);
    srv["shares"] = WinHostModel::Json::array();
    // With C$, ADMIN$ and IPC$ listed first, the host has 203 shares, and ShareN sits at index N +
    // 3.
    for (int i = 0; i < 200; ++i)
      srv["shares"].push_back({{"name", "Share" + std::to_string(i)},
                               {"remark", "share number " + std::to_string(i)},
                               {"path", "D:\\s" + std::to_string(i)}});
    // Both sizes are above 4,294,967,295, so a figure cut to 32 bits on its way would fail the
    // disk test.
    srv["disks"] = {{"C", {{"total", 80026361856ull}, {"free", 12345678848ull},
                           {"file_system", "NTFS"}, {"serial", 0x1A2B}}}};
    srv["sessions"] = {{{"client", "WS1"}, {"user", "bob"}, {"idle", 3600}, {"flags", 1}}};
    // The path lies under the folder of Share1, which is what ties this open file to that share in
    // the usage list.
    srv["files"] = {{{"id", 7}, {"path", "D:\\s1\\a.txt"}, {"user", "bob"}, {"permissions", 1}}};
    m.write();
    BindAll();
    previous_ = setErrorHook([this](const std::string& msg, int code) {
      errors_.push_back(code);
      (void)msg;
    });
  }
  void TearDown() override {
    setErrorHook(previous_);
    ReleaseAll();
    // Connections outlive a component, so they are cleared here as well; otherwise the identity or
    // a mapped letter would carry over into the next test.
    winapi::wnet::resetForTests();
  }
  // Connecting to IPC$ fixes the identity used for this host. A failed ASSERT in here leaves only
  // this helper, and the calling test goes on.
  static void connectAs(const char* user, const char* password) {
    winapi::NETRESOURCEA r{};
    // The structure takes a writable char pointer, so the name lives in a local string that lasts
    // until the call returns.
    std::string remote = "\\\\SRV\\IPC$";
    r.lpRemoteName = remote.data();
    ASSERT_EQ(winapi::WNetAddConnection2A(&r, password, user, 0), 0u);
  }

  std::vector<int> errors_;
  TErrorHook previous_;
};

TEST_F(NtShareTest, ConversionsOfTheWindowsCodes) {
  EXPECT_EQ(DWORDToShareType(0x80000000u), TShareType::stSpecial);
  // The special bit together with 3, IPC, matches no single share type and gives stUnknown; only
  // the bare special bit is stSpecial.
  EXPECT_EQ(DWORDToShareType(0x80000003u), TShareType::stUnknown);
  EXPECT_EQ(DWORDToShareType(3), TShareType::stIPC);
  EXPECT_EQ(ShareTypeToDWORD(TShareType::stDisk), 0u);
  EXPECT_EQ(ShareTypeToDWORD(TShareType::stSpecial), 0x80000000u);
  // 0x8003 is 0x8000 for a group plus 2 for write and 1 for read.
  EXPECT_EQ(DWORDToAccessType(0x8003),
            (TAccessTypes{TAccessType::actRead, TAccessType::actWrite, TAccessType::actGroup}));
  EXPECT_EQ(DWORDToSessionFlag(2), TSessionFlag::sessNoEncryption);
  // The session flag is matched as a whole value, not bit by bit, so 1 and 2 together are unknown.
  EXPECT_EQ(DWORDToSessionFlag(3), TSessionFlag::sessUnknown);
  EXPECT_EQ(DriveTypeText(4), "Remote");
  EXPECT_EQ(DriveTypeText(9), "");
}

TEST_F(NtShareTest, ManySharesAreReadInOneFinalCall) {
  connectAs("SRV\\admin", "adminpw");
  TNTShare share(nullptr);
  share.SetMachineName("\\\\SRV");
  TResourceList* list = share.GetResources();
  ASSERT_EQ(list->Count(), 203);  // C$, ADMIN$, IPC$ and the 200
  // C$ carries the bare special bit. IPC$, two places on, is 0x80000003 and therefore reads as
  // unknown, as in the conversions above.
  EXPECT_EQ(list->Items(0)->ShareType, TShareType::stSpecial);
  EXPECT_EQ(list->Items(2)->ShareType, TShareType::stUnknown);
  EXPECT_EQ(list->Items(202)->ShareName, "Share199");
  EXPECT_EQ(list->Items(202)->Path, "D:\\s199");
  EXPECT_EQ(list->Items(202)->Index(), 202);  // one batch
  EXPECT_TRUE(errors_.empty());

  // The preferred size gives up at 16 MB: past it the enumeration fails.
  EXPECT_EQ(TNTShare::kMaxPreferredSize, 16u << 20);
}

TEST_F(NtShareTest, UserLevelIdentityFallsBackToLevelOneAndCannotDelete) {
  connectAs("SRV\\user", "userpw");
  TNTShare share(nullptr);
  share.SetMachineName("\\\\SRV");
  // The full level is refused with 5 and the list is read again at level 1. The caller gets all
  // 203 shares and one reported error.
  TResourceList* list = share.GetResources();
  ASSERT_EQ(list->Count(), 203);
  EXPECT_EQ(list->Items(5)->ShareComment, "share number 2");
  EXPECT_EQ(list->Items(5)->Path, "");  // level 1 has no path
  EXPECT_EQ(errors_, std::vector<int>{5});
  errors_.clear();
  // The host is asked first and the item is removed only if it agrees, so the list keeps matching
  // the host after a refusal.
  list->Delete(5);
  EXPECT_EQ(errors_, std::vector<int>{5});
  EXPECT_EQ(list->Count(), 203);  // refused: the item stays
  EXPECT_EQ(list->Items(5)->ShareName, "Share2");
}

TEST_F(NtShareTest, DetailsChangesSessionsAndFiles) {
  connectAs("SRV\\admin", "adminpw");
  TNTShare share(nullptr);
  // The machine name works without leading backslashes and is joined into ObjectName just as it
  // was given.
  share.SetMachineName("SRV");
  share.SetShareName("Share1");
  EXPECT_EQ(share.ObjectName(), "SRV\\Share1");
  EXPECT_EQ(share.ShareType(), TShareType::stDisk);
  EXPECT_EQ(share.ShareComment(), "share number 1");
  // All bits set is the Windows value for no limit on users.
  EXPECT_EQ(share.MaxUsers(), 0xFFFFFFFFu);
  share.SetShareComment("changed");
  share.SetMaxUsers(3);
  EXPECT_EQ(share.ShareComment(), "changed");
  EXPECT_EQ(share.MaxUsers(), 3u);

  TResourceList* list = share.GetResources();
  // Index 5 is Share2, so this changes another share than the one the component is set to.
  list->Items(5)->SetMaxUsers(9);
  EXPECT_EQ(list->Items(5)->MaxUsers, 9u);
  list->Delete(5);
  EXPECT_EQ(list->Count(), 202);
  // Reading the list again confirms that the share is gone from the host and not just from the
  // list in memory.
  EXPECT_EQ(share.GetResources()->Count(), 202);
  EXPECT_EQ(list->Items(3)->NamePath(), "Resources.Resources[3]");

  TSessionList* sessions = share.GetSessions();
  ASSERT_EQ(sessions->Count(), 1);
  // Idle time is kept as a fraction of a day: 3600 / 86400 seconds is 1/24.
  EXPECT_DOUBLE_EQ(sessions->Items(0)->IdleTime, 1.0 / 24);
  EXPECT_EQ(sessions->Items(0)->UserFlags, TSessionFlag::sessGuest);
  // The session entry carries no count of its own, so this is 0 although the same user has file 7
  // open.
  EXPECT_EQ(sessions->Items(0)->OpenResourses, 0);

  TUsageList* usages = share.GetUsages();  // under D:\s1
  ASSERT_EQ(usages->Count(), 1);
  EXPECT_EQ(usages->Items(0)->ResourceId, 7u);
  // Deleting a usage closes the file on the host, which the second GetUsages confirms; sessions
  // work the same way below.
  usages->Delete(0);
  EXPECT_EQ(usages->Count(), 0);
  EXPECT_EQ(share.GetUsages()->Count(), 0);
  sessions->Delete(0);
  EXPECT_EQ(share.GetSessions()->Count(), 0);
  EXPECT_EQ(errors_, std::vector<int>{});

  // Without a share name there is nothing to ask the host about, so the details go back to their
  // neutral values instead of keeping those of Share1.
  share.SetShareName("");
  EXPECT_EQ(share.ShareType(), TShareType::stUnknown);
  EXPECT_EQ(share.MaxUsers(), 0u);
}

TEST_F(NtShareTest, TheDiskMeasuringFlow) {
  connectAs("SRV\\admin", "adminpw");
  TNTShare share(nullptr);
  share.SetMachineName("SRV");
  TDiskInfo disk(nullptr);
  // The drive letter is shared by everything in the process, so it is taken under a lease that
  // lasts until the end of the test.
  TemporaryDriveLease lease;
  ASSERT_TRUE(lease.held());
  // A second user of the letter waits for the lease.
  auto other = std::async(std::launch::async, [] {
    // The second attempt gives up after 50 ms, so the test cannot hang while the first lease is
    // held.
    return TemporaryDriveLease(std::chrono::milliseconds(50)).held();
  });
  EXPECT_FALSE(other.get());

  std::vector<std::string> adminShares;
  for (int i = 0; i < share.GetResources()->Count(); ++i) {
    const std::string& n = share.GetResources()->Items(i)->ShareName;
    // Two characters ending in a dollar sign picks the drive shares: C$ passes, while ADMIN$ and
    // IPC$ are too long.
    if (n.size() == 2 && n[1] == '$') adminShares.push_back(n);
  }
  ASSERT_EQ(adminShares, std::vector<std::string>{"C$"});
  // The connection made by connectAs is already in the list, so later counts are compared with
  // this one.
  int before = share.GetConnections()->Count();
  // Without the leading backslashes this is no valid network name; it is refused with 67 and no
  // connection is made.
  share.GetConnections()->Add("T:", "SRV\\C$", TShareType::stDisk);
  EXPECT_EQ(share.Connections()->Count(), before);  // not until read again
  share.GetConnections()->Add("T:", "\\\\SRV\\C$", TShareType::stDisk);
  ASSERT_EQ(share.GetConnections()->Count(), before + 1);

  // The colon is dropped, the case is kept, and the figures below are those of the model's disk C
  // reached through T:.
  disk.SetDrive("t:");
  EXPECT_EQ(disk.Drive(), "t");
  EXPECT_EQ(disk.TotalDiskSpace(), 80026361856);
  EXPECT_EQ(disk.DiskFreeSpace(), 12345678848);
  EXPECT_EQ(disk.SerialNumber(), "00001A2B");
  EXPECT_EQ(disk.FileSystemType(), "NTFS");
  EXPECT_EQ(disk.DriveType(), "Remote");

  TConnectionList* connections = share.GetConnections();
  ASSERT_EQ(connections->Count(), 2);
  const TConnection* ipc = connections->Items(0);
  const TConnection* t = connections->Items(1);
  EXPECT_EQ(ipc->RemoteName, "\\\\SRV\\IPC$");
  EXPECT_EQ(ipc->ConnectionType, TShareType::stUnknown);
  EXPECT_EQ(ipc->UserName, "SRV\\admin");  // the session's user, asked by remote name
  EXPECT_EQ(t->LocalName, "T:");
  EXPECT_EQ(t->ConnectionType, TShareType::stDisk);
  EXPECT_EQ(t->Provider, "Microsoft Windows Network");
  EXPECT_EQ(t->Index(), 1);
  // Runs from the end because a deletion moves the later items down one place; counting upwards
  // would skip the item after each deleted one.
  for (int i = connections->Count() - 1; i >= 0; --i)
    if (connections->Items(i)->LocalName == "T:") connections->Delete(i);
  EXPECT_EQ(share.GetConnections()->Count(), before);
  EXPECT_EQ(disk.DriveType(), "Root Directory does not exist");

  // A drive whose query fails has no figures and no volume texts: never
  // those of the drive read before.
  disk.SetDrive("T");
  EXPECT_EQ(disk.TotalDiskSpace(), 0);
  EXPECT_EQ(disk.DiskFreeSpace(), 0);
  EXPECT_EQ(disk.SerialNumber(), "");
  EXPECT_EQ(disk.FileSystemType(), "");
  // Add reported the bad name (67) and nothing else.
  EXPECT_EQ(errors_, std::vector<int>{67});
}

TEST(DiskInfoTest, DriveCOfThisComputer) {
  // The drive map is shared by the whole process, so it is saved here and put back at the end. The
  // checks between are EXPECTs, which do not leave the test early.
  rtl::DriveMap saved = rtl::driveMap();
  rtl::setDriveMap({{'C', "/"}});
  TDiskInfo disk(nullptr);
  EXPECT_EQ(disk.Drive(), "C");
  EXPECT_GT(disk.TotalDiskSpace(), 0);
  EXPECT_EQ(disk.DriveType(), "Fixed");
  // The serial number is padded to eight hexadecimal digits, whatever its value.
  EXPECT_EQ(disk.SerialNumber().size(), 8u);
  rtl::setDriveMap(saved);
}

}  // namespace

namespace {

// A share without a descriptor is open to everyone. The component shows that as one entry with
// full access, 0x1F01FF, but must not store it merely because it was read.
TEST_F(NtShareTest, AShareWithoutDescriptorReadsAsEveryoneAndIsNotWritten) {
  connectAs("SRV\\admin", "adminpw");
  TNTShare share(nullptr);
  share.SetMachineName("\\\\SRV");
  share.SetShareName("Share7");
  EXPECT_EQ(share.GetObjectType(), 5);
  // Taken before the list is read, so that any write caused by the reading would show up as a
  // difference.
  std::size_t journaled = WinHostModel::journal().size();

  TAccessControlList* list = share.AccessList();
  ASSERT_EQ(list->Count(), 1);
  EXPECT_EQ(list->Items(0)->Mask(), 0x1F01FFu);
  EXPECT_NE(list->Items(0)->UserName().find("Everyone"), std::string::npos);
  // The read wrote nothing to the share.
  EXPECT_EQ(WinHostModel::journal().size(), journaled);
  WinHostModel::Json doc = WinHostModel::read();
  for (auto& s : doc["hosts"][0]["shares"]) EXPECT_FALSE(s.contains("security_descriptor"));

  // A deliberate change writes the whole list through level 1501.
  list->Add("SRV\\user", 0x1200A9, TAceType::actAccessAllowed, {});
  auto journal = WinHostModel::journal();
  ASSERT_EQ(journal.size(), journaled + 1);
  EXPECT_EQ(journal.back()["kind"], "share.set");
  // A fresh component has nothing cached, so it shows what the host really holds: the Everyone
  // entry that was only implied before, now written, plus the added one.
  TNTShare again(nullptr);
  again.SetMachineName("\\\\SRV");
  again.SetShareName("Share7");
  TAccessControlList* read = again.AccessList();
  ASSERT_EQ(read->Count(), 2);
  EXPECT_EQ(read->Items(1)->Mask(), 0x1200A9u);
  EXPECT_NE(read->Items(1)->UserName().find("user"), std::string::npos);
  EXPECT_TRUE(errors_.empty());
}

}  // namespace
