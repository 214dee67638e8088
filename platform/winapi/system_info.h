#pragma once
// This computer's name, operating system version and current user.
//   name: local.name of the model, else the host name's first label in
//         upper case;
//   version: local.os (platform, major, minor), default 2, 5.1 (the NT family,
//         Windows XP);
//   user: local.user, else the login name of the effective user.

#include <string>

#include "platform/winapi/types.h"

namespace winapi {
struct Model;
}

namespace winapi {

struct OSVERSIONINFOA {
  DWORD dwOSVersionInfoSize;  // must be sizeof(OSVERSIONINFOA), 148
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  char szCSDVersion[128];
};
static_assert(sizeof(OSVERSIONINFOA) == 148);

constexpr DWORD VER_PLATFORM_WIN32s = 0;
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
constexpr DWORD MAX_COMPUTERNAME_LENGTH = 15;
constexpr DWORD ERROR_BUFFER_OVERFLOW = 111;

// *size: the buffer's size on the way in; the name's length (success) or the
// size needed with its terminator (ERROR_BUFFER_OVERFLOW) on the way out.
BOOL GetComputerNameA(char* buffer, DWORD* size);
BOOL GetVersionExA(OSVERSIONINFOA* info);
// *size: the buffer's size; on the way out the length with the terminator,
// or the size needed (ERROR_INSUFFICIENT_BUFFER).
BOOL GetUserNameA(char* buffer, DWORD* size);

// The same facts for the layer's own use (the second forms read a snapshot
// the caller already holds).
std::string localComputerName();
std::string localComputerName(const Model& model);
std::string currentUserName(const Model& model);
std::string currentUserName();
// Whether the current user is an administrator of this computer.
bool currentUserIsAdmin();

namespace linux_facts {
// The host name's first label, upper-cased (empty when there is none).
std::string hostLabel();
// The effective user's login name.
std::string loginName();
// The three 32-bit numbers of this machine's id (/etc/machine-id, else
// /var/lib/dbus/machine-id: its first 24 hex digits); 0-0-0 without one.
std::string machineSidPart();
}  // namespace linux_facts

}  // namespace winapi
