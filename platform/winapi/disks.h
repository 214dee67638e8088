#pragma once
// Drive letters: free space, volume information and drive type.
//
// A letter of this computer's drive map (paths.h) gives the figures of the
// file system holding the letter's folder (statvfs; file system name from
// /proc/self/mountinfo; serial number from the file system id), type
// DRIVE_FIXED. A letter connected to a share (wnet.h) is DRIVE_REMOTE: a
// model host's share gives that host's figures of the drive behind the share
// (hosts[].disks), a share of this computer the figures of the share's
// folder. Any other letter is DRIVE_NO_ROOT_DIR and its queries fail with
// ERROR_PATH_NOT_FOUND.
//
// Sizes: BytesPerSector x SectorsPerCluster is the file system's fragment
// size, raised by powers of two only when the cluster counts would not fit
// in 32 bits (then rounded down to whole clusters).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/winapi/types.h"

namespace winapi {

using UINT = unsigned int;

constexpr UINT DRIVE_UNKNOWN = 0;
constexpr UINT DRIVE_NO_ROOT_DIR = 1;
constexpr UINT DRIVE_REMOVABLE = 2;
constexpr UINT DRIVE_FIXED = 3;
constexpr UINT DRIVE_REMOTE = 4;
constexpr UINT DRIVE_CDROM = 5;
constexpr UINT DRIVE_RAMDISK = 6;

// root: "X:\", "X:" or "X" (any case); null means drive C.
BOOL GetDiskFreeSpaceA(const char* root, DWORD* sectorsPerCluster, DWORD* bytesPerSector,
                       DWORD* freeClusters, DWORD* clusters);
BOOL GetVolumeInformationA(const char* root, char* volumeName, DWORD volumeNameSize,
                           DWORD* serialNumber, DWORD* maxComponentLength,
                           DWORD* fileSystemFlags, char* fileSystemName,
                           DWORD fileSystemNameSize);
UINT GetDriveTypeA(const char* root);

namespace disks {

// What a letter stands for, with the figures in bytes.
struct Volume {
  UINT type = DRIVE_NO_ROOT_DIR;
  std::uint64_t total = 0;
  std::uint64_t free = 0;
  std::uint64_t unit = 4096;  // fragment size
  std::string volumeName;
  std::string fileSystem;
  DWORD serial = 0;
};

// ERROR_SUCCESS with out filled, or the code the queries give.
DWORD query(std::string_view root, Volume& out);

// The figures of the file system holding a Linux folder.
DWORD localFolder(const std::string& folder, Volume& out);

// Clusters that fit 32 bits: (sectorsPerCluster, bytesPerSector, freeClusters, clusters).
struct Geometry {
  DWORD sectorsPerCluster, bytesPerSector, freeClusters, clusters;
};
Geometry geometry(std::uint64_t unit, std::uint64_t total, std::uint64_t free);

}  // namespace disks
}  // namespace winapi
