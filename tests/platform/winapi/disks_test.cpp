// Drive letters: this computer's file systems against df, model hosts' disks
// through connected letters, the cluster geometry and the mount table.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "platform/runtime/paths.h"
#include "platform/winapi/disks.h"
#include "platform/winapi/last_error.h"
#include "platform/winapi/mountinfo.h"
#include "tests/platform/winapi/winapi_test_util.h"

namespace {

using namespace winapi;
using namespace winapi_test;

struct DriveMapGuard {
  rtl::DriveMap saved = rtl::driveMap();
  ~DriveMapGuard() { rtl::setDriveMap(saved); }
};

std::uint64_t bytes(const char* root, bool free) {
  DWORD spc = 0, bps = 0, fc = 0, c = 0;
  EXPECT_TRUE(GetDiskFreeSpaceA(root, &spc, &bps, &fc, &c)) << root << " " << GetLastError();
  return static_cast<std::uint64_t>(free ? fc : c) * bps * spc;
}

// df's "size avail" in bytes of the file system holding folder.
std::pair<std::uint64_t, std::uint64_t> df(const std::string& folder) {
  std::istringstream in(runShell("df -B1 --output=size,avail " + folder + " | tail -1"));
  std::uint64_t size = 0, avail = 0;
  in >> size >> avail;
  return {size, avail};
}

TEST(DisksTest, ThisComputersDrivesMatchDf) {
  DriveMapGuard guard;
  rtl::setDriveMap({{'C', "/"}, {'D', "/dev/shm"}});
  wnet::resetForTests();
  for (auto [root, folder] : {std::pair{"C:\\", "/"}, std::pair{"d:", "/dev/shm"}}) {
    auto [size, availBefore] = df(folder);
    ASSERT_GT(size, 0u) << folder;
    EXPECT_EQ(bytes(root, false), size) << folder;
    std::uint64_t free = bytes(root, true);
    // Other processes write to the same disk meanwhile: our reading must lie
    // between df's readings taken before and after it, give or take 1 MiB.
    std::uint64_t availAfter = df(folder).second;
    std::uint64_t low = std::min(availBefore, availAfter), high = std::max(availBefore, availAfter);
    EXPECT_GE(free + (1u << 20), low) << folder;
    EXPECT_LE(free, high + (1u << 20)) << folder;
    EXPECT_EQ(GetDriveTypeA(root), DRIVE_FIXED);
    char volume[256], fs[256];
    DWORD serial = 0;
    ASSERT_TRUE(GetVolumeInformationA(root, volume, 256, &serial, nullptr, nullptr, fs, 256));
    EXPECT_EQ(std::string(fs), firstLine(runShell(std::string("df --output=fstype ") + folder +
                                                  " | tail -1")));
  }
  EXPECT_EQ(GetDriveTypeA("Q:\\"), DRIVE_NO_ROOT_DIR);
  DWORD spc = 0;
  EXPECT_FALSE(GetDiskFreeSpaceA("Q:\\", &spc, &spc, &spc, &spc));
  EXPECT_EQ(GetLastError(), 3u);
  EXPECT_FALSE(GetDiskFreeSpaceA("CC:\\", &spc, &spc, &spc, &spc));
  EXPECT_EQ(GetDriveTypeA("\\\\SRV\\C$"), DRIVE_NO_ROOT_DIR);
}

TEST(DisksTest, ConnectedLettersReadTheHostsDisks) {
  DriveMapGuard guard;
  rtl::setDriveMap({{'C', "/"}});
  wnet::resetForTests();
  WinHostModel m = corpNetwork();
  m.host("SRV")["disks"] = {{"C", {{"total", 500107862016ull}, {"free", 123456790528ull},
                                   {"file_system", "NTFS"}, {"volume", "SYSTEM"},
                                   {"serial", 0x1A2B}}},
                            {"E", {{"total", 1000}, {"free", 2000}}}};
  m.host("SRV")["shares"].push_back({{"name", "Backup"}, {"path", "E:\\backup"}});
  m.host("SRV")["shares"].push_back({{"name", "Old"}, {"path", "G:\\old"}});
  m.write();
  ASSERT_EQ(connect("\\\\SRV\\C$", "SRV\\localadmin", "localpw", "T:"), ERROR_SUCCESS);
  EXPECT_EQ(GetDriveTypeA("T:\\"), DRIVE_REMOTE);
  DWORD spc, bps, fc, c;
  ASSERT_TRUE(GetDiskFreeSpaceA("T:\\", &spc, &bps, &fc, &c));
  EXPECT_EQ(std::uint64_t(c) * spc * bps, 500107862016ull);
  EXPECT_EQ(std::uint64_t(fc) * spc * bps, 123456790528ull);
  char volume[256], fs[256];
  DWORD serial = 0;
  ASSERT_TRUE(GetVolumeInformationA("T:", volume, 256, &serial, nullptr, nullptr, fs, 256));
  EXPECT_STREQ(volume, "SYSTEM");
  EXPECT_STREQ(fs, "NTFS");
  EXPECT_EQ(serial, 0x1A2Bu);
  // A short buffer is refused rather than cut.
  EXPECT_FALSE(GetVolumeInformationA("T:", volume, 3, &serial, nullptr, nullptr, fs, 256));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

  // A share stands for the drive its path is on; free never exceeds total.
  ASSERT_EQ(connect("\\\\SRV\\Backup", "SRV\\localadmin", "localpw", "U:"), ERROR_SUCCESS);
  EXPECT_EQ(bytes("U:", false), 1000u);
  EXPECT_EQ(bytes("U:", true), bytes("U:", false));
  // A drive share the host does not list cannot be connected; a drive it
  // has no figures for is not ready.
  EXPECT_EQ(connect("\\\\SRV\\F$", "SRV\\localadmin", "localpw", "V:"), ERROR_BAD_NET_NAME);
  ASSERT_EQ(connect("\\\\SRV\\Old", "SRV\\localadmin", "localpw", "V:"), ERROR_SUCCESS);
  EXPECT_FALSE(GetDiskFreeSpaceA("V:", &spc, &bps, &fc, &c));
  EXPECT_EQ(GetLastError(), ERROR_NOT_READY);

  ASSERT_EQ(WNetCancelConnection2A("T:", 0, TRUE), ERROR_SUCCESS);
  EXPECT_EQ(GetDriveTypeA("T:\\"), DRIVE_NO_ROOT_DIR);

  // A letter connected to a share of this computer reads the share's folder.
  ASSERT_EQ(connect("\\\\TESTPC\\C$", nullptr, nullptr, "W:"), ERROR_SUCCESS);
  EXPECT_EQ(GetDriveTypeA("W:\\"), DRIVE_REMOTE);
  EXPECT_EQ(bytes("W:", false), bytes("C:", false));
  wnet::resetForTests();
}

TEST(DisksTest, ClusterCountsFit32Bits) {
  struct Case {
    std::uint64_t unit, total, free;
    DWORD spc, bps;
  } cases[] = {
      {4096, 4096ull * 1000, 4096ull * 10, 8, 512},
      {1024, 1024ull * 7, 0, 2, 512},
      {100, 100ull * 5, 100, 1, 100},
      {4096, 4096ull << 33, 4096ull << 32, 32, 512},  // 32 TiB
  };
  for (const Case& c : cases) {
    disks::Geometry g = disks::geometry(c.unit, c.total, c.free);
    EXPECT_EQ(g.sectorsPerCluster, c.spc) << c.total;
    EXPECT_EQ(g.bytesPerSector, c.bps) << c.total;
    EXPECT_EQ(std::uint64_t(g.clusters) * g.sectorsPerCluster * g.bytesPerSector, c.total);
    EXPECT_EQ(std::uint64_t(g.freeClusters) * g.sectorsPerCluster * g.bytesPerSector, c.free);
  }
}

TEST(DisksTest, MountTableParsing) {
  const char* text =
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "40 22 0:40 / /srv/my\\040data rw - tmpfs tmpfs rw\n"
      "41 40 0:41 / /srv/my\\040data rw shared:5 master:2 - xfs /dev/sdb1 rw\n"
      "garbage line\n"
      "42 22 0:42 / /srv/my rw - btrfs /dev/sdc1 rw\n"
      "43 22 0:43 / relative rw - ext4 x rw\n";
  auto mounts = mountinfo::parse(text);
  ASSERT_EQ(mounts.size(), 4u);
  EXPECT_EQ(mounts[1].mountPoint, "/srv/my data");
  const mountinfo::Mount* m = mountinfo::find(mounts, "/srv/my data/x");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->fsType, "xfs");  // mounted twice: the later line is on top
  EXPECT_EQ(mountinfo::find(mounts, "/srv/my")->fsType, "btrfs");
  EXPECT_EQ(mountinfo::find(mounts, "/srv/myother")->fsType, "ext4");
  EXPECT_EQ(mountinfo::find(mounts, "/")->source, "/dev/sda1");
  EXPECT_EQ(mountinfo::find(mounts, "relative"), nullptr);
  EXPECT_EQ(mountinfo::unescape("a\\134b\\011c\\9x\\04"), "a\\b\tc\\9x\\04");
}

}  // namespace
