#pragma once
// TBrowseRegistry: a minimal registry reader over the binding layer that can
// reach a remote registry, and FindRegistryLocation, the depth-first search
// for a key name (which log an event source belongs to).
//
// A failed RegistryConnect leaves no usable root: reads fail with
// ERROR_INVALID_HANDLE rather than silently reading this computer's
// registry; RegistryDisconnect goes back to the predefined root last set.

#include <cstdint>
#include <string>

#include "platform/vcl/core/string_list.h"
#include "platform/winapi/types.h"

namespace winadmin {

struct TRegKeyInfo {
  winapi::DWORD NumSubKeys = 0;
  winapi::DWORD MaxSubKeyLen = 0;
  winapi::DWORD NumValues = 0;
  winapi::DWORD MaxValueLen = 0;
  winapi::DWORD MaxDataLen = 0;
  winapi::FILETIME FileTime{0, 0};
};

class TBrowseRegistry {
 public:
  // Root HKEY_LOCAL_MACHINE, access 8 (enumerate sub-keys only).
  TBrowseRegistry();
  ~TBrowseRegistry();
  TBrowseRegistry(const TBrowseRegistry&) = delete;
  TBrowseRegistry& operator=(const TBrowseRegistry&) = delete;

  void SetRootKey(winapi::HKEY Key);
  bool RegistryConnect(const std::string& MachineName);
  void RegistryDisconnect();
  // "\..." opens below the root; other paths below the open key, else the
  // root. The platform's status, 0 on success.
  winapi::LONG OpenKey(const std::string& Path);
  void CloseKey();
  void GetKeyNames(vcl::TStrings* List);
  void GetValueNames(vcl::TStrings* List);
  std::string ReadString(const std::string& Name);
  bool GetKeyInfo(TRegKeyInfo& Info);

  winapi::HKEY CurrentKey() const { return FCurrentKey; }
  const std::string& CurrentPath() const { return FCurrentPath; }
  winapi::HKEY RootKey() const { return FRootKey; }
  winapi::REGSAM AccessMask() const { return FAccessMask; }
  void SetAccessMask(winapi::REGSAM mask) { FAccessMask = mask; }

 private:
  winapi::HKEY FCurrentKey = nullptr;
  winapi::HKEY FRootKey;
  winapi::HKEY FSavedRootKey;
  std::string FCurrentPath;
  bool FCloseRootKey = false;
  winapi::REGSAM FAccessMask = 8;
};

// The path below StartPath (searched depth first, in enumeration order) of
// the first key that has a sub-key named KeyName (case-insensitive); empty
// when none does.
void FindRegistryLocation(const std::string& MachineName, winapi::HKEY RootKey,
                          const std::string& StartPath, std::string& Location,
                          const std::string& KeyName);

}  // namespace winadmin
