/*
 * Answers who and what this computer is from the current host model, falling back to the facts in
 * linux_facts where the model gives no name or user. The overloads taking a Model read a snapshot
 * the caller holds; the others fetch the current one. The ...A functions wrap these answers in the
 * platform's buffer and last-error rules.
 */
#include "platform/winapi/system_info.h"

#include <cstring>

#include "platform/winapi/host_model.h"
#include "platform/winapi/last_error.h"

namespace winapi {

std::string localComputerName(const Model& m) {
  return m.local.name.empty() ? linux_facts::hostLabel() : m.local.name;
}

std::string localComputerName() {
  return localComputerName(*model::current());
}

std::string currentUserName(const Model& m) {
  return m.local.user.empty() ? linux_facts::loginName() : m.local.user;
}

std::string currentUserName() {
  return currentUserName(*model::current());
}

bool currentUserIsAdmin() {
  return model::current()->local.admin;
}

BOOL GetComputerNameA(char* buffer, DWORD* size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string name = localComputerName();
  // A null buffer is a way to ask for the size: a four-letter name reports 5. On success the
  // terminator is not counted, and the same name reports 4.
  if (!buffer || *size < name.size() + 1) {
    *size = static_cast<DWORD>(name.size() + 1);
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return FALSE;
  }
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  *size = static_cast<DWORD>(name.size());
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL GetVersionExA(OSVERSIONINFOA* info) {
  // The caller must fill in the size field first, and only the exact size is accepted.
  if (!info || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  ModelPtr m = model::current();
  // Clears everything after the size field, which leaves the service pack text empty.
  std::memset(reinterpret_cast<char*>(info) + sizeof(DWORD), 0,
              sizeof(OSVERSIONINFOA) - sizeof(DWORD));
  info->dwMajorVersion = m->local.major;
  info->dwMinorVersion = m->local.minor;
  info->dwPlatformId = m->local.platform;
  info->dwBuildNumber = 2600;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL GetUserNameA(char* buffer, DWORD* size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string name = currentUserName();
  if (!buffer || *size < name.size() + 1) {
    *size = static_cast<DWORD>(name.size() + 1);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  // Unlike GetComputerNameA, success counts the terminator too: "root" reports 5.
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  *size = static_cast<DWORD>(name.size() + 1);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

}  // namespace winapi
