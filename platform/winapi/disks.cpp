/*
 * Answers drive questions (size, free space, volume names, drive type) for local drives and for
 * letters connected to network shares. query() is the common path: it reduces the root to a
 * letter, looks it up in the connection table and then in the local drive map, and fills a Volume
 * from a local folder or from the disks of a host in the model. The exported functions turn that
 * Volume into their out parameters, with geometry() converting byte counts to clusters and
 * sectors. Failures travel as error codes, which GetDiskFreeSpaceA and GetVolumeInformationA store
 * as the last error.
 */
#include "platform/winapi/disks.h"

#include <cstring>

#include "platform/runtime/paths.h"
#include "platform/winapi/access.h"
#include "platform/winapi/host_model.h"
#include "platform/winapi/last_error.h"
#include "platform/winapi/local_shares.h"
#include "platform/winapi/wnet.h"

namespace winapi {
namespace disks {
namespace {

// "X:\", "X:", "X" -> 'X'; 0 when root names no drive.
char letterOf(std::string_view root) {
  // An empty root, which is also what the exported functions pass for null, means drive C. A root
  // with a folder after the drive, such as "C:\dir", gives 0.
  if (root.empty()) return 'C';
  char c = root[0];
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (c < 'A' || c > 'Z') return 0;
  std::string_view rest = root.substr(1);
  if (rest.empty()) return c;
  if (rest[0] != ':') return 0;
  rest.remove_prefix(1);
  if (rest.empty() || rest == "\\" || rest == "/") return c;
  return 0;
}

// The drive of a model host that a share stands for: "X$" is drive X; a
// share with a path "D:\..." is drive D; otherwise the system drive C.
char hostDriveOfShare(const Host& host, const std::string& upperShare) {
  // upperShare must arrive upper-cased, since the names from the model are upper-cased before the
  // comparison.
  if (upperShare.size() == 2 && upperShare[1] == '$') return upperShare[0];
  if (host.raw && host.raw->contains("shares") && (*host.raw)["shares"].is_array()) {
    for (const Json& s : (*host.raw)["shares"]) {
      if (!s.is_object() || !s.contains("name") || !s["name"].is_string()) continue;
      if (upperName(s["name"].get<std::string>()) != upperShare) continue;
      if (s.contains("path") && s["path"].is_string()) {
        std::string p = s["path"].get<std::string>();
        // Only the first two characters are passed, because letterOf refuses longer paths:
        // "D:\data" is cut to "D:" and gives D. A path without a drive letter lets the search go
        // on and may end at C.
        if (char l = letterOf(p.substr(0, 2)); l) return l;
      }
    }
  }
  return 'C';
}

DWORD hostDisk(const Host& host, char letter, Volume& out) {
  const Json* raw = host.raw;
  if (!raw || !raw->contains("disks") || !(*raw)["disks"].is_object()) return ERROR_NOT_READY;
  const Json& disks = (*raw)["disks"];
  auto it = disks.find(std::string(1, letter));
  // The model may key its disks by upper-case or lower-case letter; upper case is tried first.
  if (it == disks.end()) it = disks.find(std::string(1, static_cast<char>(letter - 'A' + 'a')));
  if (it == disks.end() || !it->is_object()) return ERROR_NOT_READY;
  auto number = [&](const char* key) -> std::uint64_t {
    auto v = it->find(key);
    if (v == it->end() || !v->is_number()) return 0;
    // Unsigned is tested first so that large values keep their full range. Negative, missing and
    // non-numeric entries all count as 0.
    if (v->is_number_unsigned()) return v->get<std::uint64_t>();
    if (v->is_number_integer()) return v->get<std::int64_t>() < 0 ? 0 : v->get<std::uint64_t>();
    double d = v->get<double>();
    return d < 0 ? 0 : static_cast<std::uint64_t>(d);
  };
  auto text = [&](const char* key, const char* def) {
    auto v = it->find(key);
    return v != it->end() && v->is_string() ? v->get<std::string>() : std::string(def);
  };
  out.total = number("total");
  out.free = number("free");
  // Keeps the free cluster count from exceeding the total derived from the same Volume.
  if (out.free > out.total) out.free = out.total;
  // The largest sector-like unit that divides both figures keeps them exact.
  out.unit = 4096;
  while (out.unit > 1 && (out.total % out.unit || out.free % out.unit)) out.unit /= 2;
  out.fileSystem = text("file_system", "NTFS");
  out.volumeName = text("volume", "");
  out.serial = static_cast<DWORD>(number("serial"));
  return ERROR_SUCCESS;
}

}  // namespace

Geometry geometry(std::uint64_t unit, std::uint64_t total, std::uint64_t free) {
  // Guards the divisions below against a zero unit.
  if (unit == 0) unit = 512;
  // A unit that is no multiple of 512 becomes the sector size itself: unit 16 gives one 16-byte
  // sector per cluster, so the figures stay exact.
  std::uint64_t bytesPerSector = unit % 512 == 0 ? 512 : unit;
  std::uint64_t cluster = unit;
  while (total / cluster > 0xFFFFFFFFull) cluster *= 2;
  // The doubling above makes the total fit a DWORD. For 2^45 bytes and a 4096 unit, the cluster
  // grows to 16384, giving 32 sectors per cluster and 2^31 clusters. Bytes that do not fill a
  // cluster are rounded away.
  return Geometry{static_cast<DWORD>(cluster / bytesPerSector),
                  static_cast<DWORD>(bytesPerSector), static_cast<DWORD>(free / cluster),
                  static_cast<DWORD>(total / cluster)};
}

DWORD query(std::string_view root, Volume& out) {
  out = Volume{};
  char letter = letterOf(root);
  if (!letter) return ERROR_PATH_NOT_FOUND;
  const std::string device = std::string(1, letter) + ":";
  // Connections come before the drive map, so a connected letter hides a local drive of the same
  // name.
  for (const wnet::Connection& c : wnet::connections()) {
    if (c.local != device) continue;
    DWORD rc;
    // An empty host marks a share of this computer, which is read through its local folder.
    if (c.host.empty()) {
      std::string folder;
      if (!localShareFolder(c.share, folder)) return ERROR_PATH_NOT_FOUND;
      rc = localFolder(folder, out);
    } else {
      ModelPtr m = model::current();
      const Host* host = m->findHost(c.host);
      if (!host || !host->reachable) return ERROR_BAD_NETPATH;
      rc = hostDisk(*host, hostDriveOfShare(*host, c.share), out);
    }
    // Set even when rc is an error, so that GetDriveTypeA still reports a remote drive whose disk
    // is not ready. The earlier returns leave the default type.
    out.type = DRIVE_REMOTE;
    return rc;
  }
  rtl::DriveMap map = rtl::driveMap();
  auto it = map.find(letter);
  if (it == map.end()) return ERROR_PATH_NOT_FOUND;
  DWORD rc = localFolder(it->second, out);
  out.type = DRIVE_FIXED;
  return rc;
}

}  // namespace disks

BOOL GetDiskFreeSpaceA(const char* root, DWORD* sectorsPerCluster, DWORD* bytesPerSector,
                       DWORD* freeClusters, DWORD* clusters) {
  disks::Volume v;
  if (DWORD rc = disks::query(root ? root : "", v); rc != ERROR_SUCCESS) {
    SetLastError(rc);
    return FALSE;
  }
  disks::Geometry g = disks::geometry(v.unit, v.total, v.free);
  if (sectorsPerCluster) *sectorsPerCluster = g.sectorsPerCluster;
  if (bytesPerSector) *bytesPerSector = g.bytesPerSector;
  if (freeClusters) *freeClusters = g.freeClusters;
  if (clusters) *clusters = g.clusters;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// A null buffer means the caller does not want the text and counts as success. The size includes
// the terminating zero: "NTFS" needs 5, and with 4 nothing is written.
static bool copyDiskText(const std::string& text, char* buffer, DWORD size) {
  if (!buffer) return true;
  if (text.size() + 1 > size) return false;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return true;
}

BOOL GetVolumeInformationA(const char* root, char* volumeName, DWORD volumeNameSize,
                           DWORD* serialNumber, DWORD* maxComponentLength,
                           DWORD* fileSystemFlags, char* fileSystemName,
                           DWORD fileSystemNameSize) {
  disks::Volume v;
  if (DWORD rc = disks::query(root ? root : "", v); rc != ERROR_SUCCESS) {
    SetLastError(rc);
    return FALSE;
  }
  // The texts go first, so a short buffer leaves the numeric outputs untouched; the volume name
  // may already be written when the file system name does not fit.
  if (!copyDiskText(v.volumeName, volumeName, volumeNameSize) ||
      !copyDiskText(v.fileSystem, fileSystemName, fileSystemNameSize)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  if (serialNumber) *serialNumber = v.serial;
  if (maxComponentLength) *maxComponentLength = 255;
  if (fileSystemFlags) *fileSystemFlags = 0x3;  // case-sensitive search, case preserved
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

UINT GetDriveTypeA(const char* root) {
  disks::Volume v;
  // The error code is not needed, because query() resets the Volume first and v.type then holds
  // either the default or the type found.
  disks::query(root ? root : "", v);
  return v.type;
}

}  // namespace winapi
