#include "winadmin/disk_info.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "platform/vcl/core/class_builder.h"
#include "platform/winapi/disks.h"
#include "platform/winapi/last_error.h"

namespace winadmin {

const vcl::TClassInfo& TDiskInfo::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TDiskInfo>("TDiskInfo", &vcl::TComponent::StaticClass())
          .Property("Drive", &TDiskInfo::Drive, &TDiskInfo::SetDrive)
          .Build();
  return info;
}

TDiskInfo::TDiskInfo(vcl::TComponent* owner) : vcl::TComponent(owner) { SetDrive("C"); }

void TDiskInfo::SetDrive(const std::string& value) {
  FDrive = value.substr(0, 1);
  const std::string root = FDrive + ":\\";
  winapi::DWORD spc = 0, bps = 0, freeClusters = 0, clusters = 0;
  if (winapi::GetDiskFreeSpaceA(root.c_str(), &spc, &bps, &freeClusters, &clusters)) {
    FSectorsPerCluster = spc;
    FBytesPerSector = bps;
    FFreeClusters = freeClusters;
    FClusters = clusters;
    FDiskFreeSpace = static_cast<std::int64_t>(static_cast<std::uint64_t>(freeClusters) * bps * spc);
    FTotalDiskSpace = static_cast<std::int64_t>(static_cast<std::uint64_t>(clusters) * bps * spc);
    FSpaceError = 0;
  } else {
    FSpaceError = winapi::GetLastError();
    // A drive that cannot be read has no figures: never those of the drive
    // read before (or of this computer's C, read at creation).
    FSectorsPerCluster = FBytesPerSector = FFreeClusters = FClusters = 0;
    FDiskFreeSpace = FTotalDiskSpace = 0;
  }
  char volume[256] = {0};
  char fileSystem[256] = {0};
  winapi::DWORD serial = 0, maxComponent = 0, flags = 0;
  if (winapi::GetVolumeInformationA(root.c_str(), volume, 255, &serial, &maxComponent, &flags,
                                    fileSystem, 255)) {
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08X", serial);
    FVolumeName = volume;
    FSerialNumber = hex;
    FFileSystemType = fileSystem;
  } else {
    FVolumeName.clear();
    FSerialNumber.clear();
    FFileSystemType.clear();
  }
}

std::string DriveTypeText(unsigned code) {
  switch (code) {
    case 0: return "No Type Information";
    case 1: return "Root Directory does not exist";
    case 2: return "Removable";
    case 3: return "Fixed";
    case 4: return "Remote";
    case 5: return "CDROM";
    case 6: return "RamDisk";
    default: return "";
  }
}

std::string TDiskInfo::GetDriveTyp() const {
  const std::string root = FDrive + ":\\";
  return DriveTypeText(winapi::GetDriveTypeA(root.c_str()));
}

namespace {
// The letter's holder, as a flag under a mutex with a condition to wait on
// (rather than a timed mutex: its timed lock is one that ThreadSanitizer
// cannot follow, so every release would be reported as a wrong unlock).
struct Lease {
  std::mutex mutex;
  std::condition_variable freed;
  bool held = false;
};
Lease& lease() {
  static Lease l;
  return l;
}
}  // namespace

TemporaryDriveLease::TemporaryDriveLease(std::chrono::milliseconds wait) {
  Lease& l = lease();
  std::unique_lock lock(l.mutex);
  FHeld = l.freed.wait_for(lock, wait, [&l] { return !l.held; });
  if (FHeld) l.held = true;
}

TemporaryDriveLease::~TemporaryDriveLease() {
  if (!FHeld) return;
  Lease& l = lease();
  {
    std::lock_guard lock(l.mutex);
    l.held = false;
  }
  l.freed.notify_one();
}

}  // namespace winadmin
