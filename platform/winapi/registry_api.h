#pragma once
// Registry reads through the layer (advapi32's ANSI registry functions).
//
// This computer: HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER, or a handle of
// RegConnectRegistryA with no machine or this computer's name. With the
// "registry" facility on linux, keys are those of platform/registry with a
// read-only view of the Windows keys this computer has facts for laid over
// them (SYSTEM\CurrentControlSet\Services\Tcpip\Parameters: Hostname,
// Domain; SOFTWARE\Microsoft\Windows NT\CurrentVersion: SystemRoot); with
// "model", the local entry's "registry" tree.
//
// Another computer: RegConnectRegistryA to a model host (user level; the
// host's remote_registry switch off answers as an unreachable host) reads
// the host's "registry" tree as HKEY_LOCAL_MACHINE; HKEY_USERS is empty.
//
// Everything here reads: asking to open a key for writing gives
// ERROR_ACCESS_DENIED.

#include <functional>
#include <optional>
#include <string>

#include "platform/winapi/types.h"

namespace winapi {

LONG RegConnectRegistryA(const char* machineName, HKEY key, PHKEY result);
LONG RegOpenKeyExA(HKEY key, const char* subKey, DWORD options, REGSAM desired, PHKEY result);
LONG RegCloseKey(HKEY key);
LONG RegEnumKeyExA(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* reserved,
                   char* className, DWORD* classSize, FILETIME* lastWriteTime);
LONG RegEnumValueA(HKEY key, DWORD index, char* valueName, DWORD* valueNameSize, DWORD* reserved,
                   DWORD* type, BYTE* data, DWORD* dataSize);
LONG RegQueryInfoKeyA(HKEY key, char* className, DWORD* classSize, DWORD* reserved, DWORD* subKeys,
                      DWORD* maxSubKeyLength, DWORD* maxClassLength, DWORD* values,
                      DWORD* maxValueNameLength, DWORD* maxValueLength, DWORD* securityDescriptor,
                      FILETIME* lastWriteTime);
LONG RegQueryValueExA(HKEY key, const char* valueName, DWORD* reserved, DWORD* type, BYTE* data,
                      DWORD* dataSize);

namespace registry {

// A value of the local view: key path below HKEY_LOCAL_MACHINE, value name,
// and how to read it now (nullopt: the value is absent). REG_SZ data.
// Facilities that have Windows keys to show for this computer add theirs.
void addLocalFact(const std::string& keyPath, const std::string& valueName,
                  std::function<std::optional<std::string>()> read);

}  // namespace registry
}  // namespace winapi
