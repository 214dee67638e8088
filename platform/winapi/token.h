#pragma once
// The process token and its privileges. The token holds local.privileges of
// the model (name -> enabled); without that entry, the privileges Windows
// gives an administrator (or a user, when local.admin is false), all but
// SeChangeNotifyPrivilege disabled. Adjustments last for the process, as a
// real token's do; they start again from the model when its privileges
// entry changes.

#include <string>
#include <vector>

#include "platform/winapi/types.h"

namespace winapi {

struct LUID {
  DWORD LowPart;
  LONG HighPart;
};
struct LUID_AND_ATTRIBUTES {
  LUID Luid;
  DWORD Attributes;
};
struct TOKEN_PRIVILEGES {
  DWORD PrivilegeCount;
  LUID_AND_ATTRIBUTES Privileges[1];  // PrivilegeCount entries
};

constexpr DWORD SE_PRIVILEGE_ENABLED_BY_DEFAULT = 1;
constexpr DWORD SE_PRIVILEGE_ENABLED = 2;
constexpr DWORD TOKEN_QUERY = 0x0008;
constexpr DWORD TOKEN_ADJUST_PRIVILEGES = 0x0020;
constexpr DWORD TOKEN_ALL_ACCESS = 0xF01FF;
constexpr DWORD TokenPrivileges = 3;

// The pseudo handle of this process.
HANDLE GetCurrentProcess();
BOOL OpenProcessToken(HANDLE process, DWORD desiredAccess, HANDLE* token);
// TokenPrivileges only; a short buffer gives ERROR_INSUFFICIENT_BUFFER with
// the size needed in *returnLength.
BOOL GetTokenInformation(HANDLE token, DWORD infoClass, void* info, DWORD length,
                         DWORD* returnLength);
// Succeeds with last error ERROR_NOT_ALL_ASSIGNED when the token lacks one
// of the privileges named (the others are still adjusted).
BOOL AdjustTokenPrivileges(HANDLE token, BOOL disableAll, const TOKEN_PRIVILEGES* newState,
                           DWORD bufferLength, TOKEN_PRIVILEGES* previousState,
                           DWORD* returnLength);
// Privileges are known by name on every system; an unknown one gives
// ERROR_NO_SUCH_PRIVILEGE.
BOOL LookupPrivilegeValueA(const char* systemName, const char* name, LUID* luid);
// Closes a token handle (later facilities add their kinds).
BOOL CloseHandle(HANDLE handle);

// The token's privileges by name (tests, the command-line tool).
struct PrivilegeState {
  std::string name;
  bool enabled;
};
std::vector<PrivilegeState> processPrivileges();

}  // namespace winapi
