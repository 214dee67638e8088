#pragma once
// TDiskInfo: the free and total space, volume name, serial number and file
// system of a drive letter, and its drive type as a text. The Disk check and
// the console's disk view measure a remote disk by mapping a temporary drive
// letter to its administrative share; TemporaryDriveLease serialises them.
//
// A failed query empties what it would have read (the space figures, or
// VolumeName, SerialNumber and FileSystemType), so they never describe the
// drive read before; spaceError() keeps why the figures are missing.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/vcl/core/component.h"

namespace winadmin {

class TDiskInfo : public vcl::TComponent {
  VCL_CLASS(TDiskInfo)
 public:
  // Reads drive C.
  explicit TDiskInfo(vcl::TComponent* owner);

  std::string Drive() const { return FDrive; }
  void SetDrive(const std::string& value);
  std::uint32_t SectorsPerCluster() const { return FSectorsPerCluster; }
  std::uint32_t BytesPerSector() const { return FBytesPerSector; }
  std::uint32_t FreeClusters() const { return FFreeClusters; }
  std::uint32_t Clusters() const { return FClusters; }
  std::int64_t DiskFreeSpace() const { return FDiskFreeSpace; }
  std::int64_t TotalDiskSpace() const { return FTotalDiskSpace; }
  std::string DriveType() const { return GetDriveTyp(); }
  std::string VolumeName() const { return FVolumeName; }
  std::string SerialNumber() const { return FSerialNumber; }
  std::string FileSystemType() const { return FFileSystemType; }

  std::string GetDriveTyp() const;

  // The system's code of the last space query's failure, 0 when the
  // figures were read: what a reader of the drive tells its user.
  std::uint32_t spaceError() const { return FSpaceError; }

 private:
  std::uint32_t FSectorsPerCluster = 0;
  std::uint32_t FBytesPerSector = 0;
  std::uint32_t FFreeClusters = 0;
  std::uint32_t FClusters = 0;
  std::int64_t FDiskFreeSpace = 0;
  std::int64_t FTotalDiskSpace = 0;
  std::uint32_t FSpaceError = 0;
  std::string FDrive;
  std::string FVolumeName;
  std::string FSerialNumber;
  std::string FFileSystemType;
};

// The drive type text of a GetDriveTypeA code ("" for codes it does not know).
std::string DriveTypeText(unsigned code);

// Held around map, measure and cancel of the temporary drive letter, so the
// Disk check and the console never use the letter at the same time in this
// process. Waits up to `wait`; held() is false when the other user kept the
// letter longer.
class TemporaryDriveLease {
 public:
  explicit TemporaryDriveLease(std::chrono::milliseconds wait = std::chrono::seconds(30));
  ~TemporaryDriveLease();
  TemporaryDriveLease(const TemporaryDriveLease&) = delete;
  TemporaryDriveLease& operator=(const TemporaryDriveLease&) = delete;
  bool held() const { return FHeld; }

 private:
  bool FHeld = false;
};

}  // namespace winadmin
