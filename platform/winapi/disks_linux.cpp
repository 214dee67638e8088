// This computer's file systems: statvfs and the kernel's mount table.
#include <sys/statvfs.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/winapi/disks.h"
#include "platform/winapi/mountinfo.h"

namespace winapi::disks {

// Only a failed statvfs is an error; a folder with no mount entry just leaves both names empty.
// out.type is not set here.
DWORD localFolder(const std::string& folder, Volume& out) {
  struct statvfs st {};
  if (::statvfs(folder.c_str(), &st) != 0)
    return errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND;
  // Block counts are in f_frsize units; f_bsize steps in when that is zero.
  out.unit = st.f_frsize ? st.f_frsize : st.f_bsize;
  out.total = static_cast<std::uint64_t>(st.f_blocks) * out.unit;
  // f_bavail leaves out the blocks reserved for root.
  out.free = static_cast<std::uint64_t>(st.f_bavail) * out.unit;
  std::uint64_t fsid = st.f_fsid;
  // Folds both halves into 32 bits: 0x0000000200000005 gives 7.
  out.serial = static_cast<DWORD>(fsid ^ (fsid >> 32));
  out.fileSystem.clear();
  out.volumeName.clear();

  std::error_code ec;
  // Links are resolved first, because the mount table lists real paths.
  std::string real = std::filesystem::canonical(folder, ec).string();
  if (ec) real = folder;
  std::ifstream in("/proc/self/mountinfo", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  auto mounts = mountinfo::parse(text.str());
  if (const mountinfo::Mount* m = mountinfo::find(mounts, real)) {
    out.fileSystem = m->fsType;
    // The device's last name stands for the volume label.
    std::string_view src = m->source;
    // /dev/sda1 becomes sda1; a source without a slash stays whole.
    if (auto slash = src.rfind('/'); slash != std::string_view::npos) src.remove_prefix(slash + 1);
    out.volumeName = std::string(src.substr(0, 32));
  }
  return ERROR_SUCCESS;
}

}  // namespace winapi::disks
