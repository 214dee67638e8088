#pragma once
// /proc/self/mountinfo, decoded: which mount holds a path and what file
// system it is. Pure text handling (no system calls), so it is fuzzed.

#include <string>
#include <string_view>
#include <vector>

namespace winapi::mountinfo {

struct Mount {
  std::string mountPoint;  // unescaped ("\040" -> " ")
  std::string fsType;
  std::string source;
};

// The mounts in file order. Lines that do not have the kernel's shape
// (fewer fields, no " - " separator) are skipped.
std::vector<Mount> parse(std::string_view text);

// The mount that holds path (an absolute, already resolved path): the
// longest mount point that is path or a folder above it; for a mount point
// mounted twice, the later line (the mount on top). nullptr when none.
const Mount* find(const std::vector<Mount>& mounts, std::string_view path);

// Undoes the kernel's octal escapes (\040 space, \011 tab, \012 newline,
// \134 backslash); any other backslash stays as it is.
std::string unescape(std::string_view field);

}  // namespace winapi::mountinfo
