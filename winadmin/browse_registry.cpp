/*
 * Reads registry keys through one browser object that holds a root and at most one open key, and
 * searches a key tree with it. OpenKey replaces the current key, and the name and value readers
 * then work on that key. The root is either the predefined one last set or a remote handle
 * obtained for it; RegistryDisconnect closes what was opened and returns to the predefined one.
 * FindRegistryLocation sets root and access, connects if a machine is named, then recurses.
 */
#include "winadmin/browse_registry.h"

#include <vector>

#include "platform/runtime/strings.h"
#include "winadmin/api_binding.h"
#include "winadmin/nt_exception.h"

namespace winadmin {

TBrowseRegistry::TBrowseRegistry()
    : FRootKey(reg::HKEY_LOCAL_MACHINE), FSavedRootKey(reg::HKEY_LOCAL_MACHINE) {}

TBrowseRegistry::~TBrowseRegistry() {
  RegistryDisconnect();
}

void TBrowseRegistry::SetRootKey(winapi::HKEY Key) {
  // After a failed connect FRootKey is null, so setting the same predefined root again passes this
  // test and restores it.
  if (Key == FRootKey) return;
  // Must precede the assignments: it closes a remote FRootKey and then overwrites it from
  // FSavedRootKey.
  RegistryDisconnect();
  FRootKey = Key;
  FSavedRootKey = Key;
}

bool TBrowseRegistry::RegistryConnect(const std::string& MachineName) {
  RegistryDisconnect();
  winapi::HKEY remote = nullptr;
  // Connects with the saved predefined root, since a remote handle cannot name the root to open.
  winapi::LONG status = AdvApi32::RegConnectRegistry(MachineName.c_str(), FSavedRootKey, &remote);
  if (status == 0) {
    FRootKey = remote;
    FCloseRootKey = true;
    return true;
  }
  // Reading the predefined root now would read this computer's registry as
  // if it were the remote one's.
  FRootKey = nullptr;
  RaiseException(GetLastErrorString(status), status);
  return false;
}

void TBrowseRegistry::RegistryDisconnect() {
  // The open key was reached through the root, so it is closed first.
  CloseKey();
  if (FCloseRootKey) {
    AdvApi32::RegCloseKey(FRootKey);
    FCloseRootKey = false;
  }
  FRootKey = FSavedRootKey;
}

// The new key is opened before the old one is closed, because the old one may be its base; on
// failure the current key and path stay as they were. With "A" open, "B" leads to "A\B" and "\B"
// to "B" below the root.
winapi::LONG TBrowseRegistry::OpenKey(const std::string& Path) {
  bool absolute = !Path.empty() && Path[0] == '\\';
  std::string sub = absolute ? Path.substr(1) : Path;
  winapi::HKEY base = (!absolute && FCurrentKey) ? FCurrentKey : FRootKey;
  winapi::HKEY opened = nullptr;
  winapi::LONG status = AdvApi32::RegOpenKeyEx(base, sub.c_str(), 0, FAccessMask, &opened);
  if (status != 0) return status;
  // Built before CloseKey, which clears FCurrentPath.
  std::string path = (!absolute && FCurrentKey) ? FCurrentPath + "\\" + sub : sub;
  CloseKey();
  FCurrentKey = opened;
  FCurrentPath = path;
  return 0;
}

void TBrowseRegistry::CloseKey() {
  if (FCurrentKey) AdvApi32::RegCloseKey(FCurrentKey);
  FCurrentKey = nullptr;
  FCurrentPath.clear();
}

void TBrowseRegistry::GetKeyNames(vcl::TStrings* List) {
  List->Clear();
  std::vector<char> name(16384);
  for (winapi::DWORD i = 0;; ++i) {
    // Reset on each pass because the call replaces the capacity with the length of the name.
    winapi::DWORD size = static_cast<winapi::DWORD>(name.size());
    winapi::LONG status = AdvApi32::RegEnumKeyEx(FCurrentKey, i, name.data(), &size, nullptr,
                                                 nullptr, nullptr, nullptr);
    if (status == static_cast<winapi::LONG>(winapi::ERROR_NO_MORE_ITEMS)) return;
    if (status != 0) {
      RaiseException(GetLastErrorString(status), status);
      return;
    }
    List->Add(std::string(name.data(), size));
  }
}

void TBrowseRegistry::GetValueNames(vcl::TStrings* List) {
  List->Clear();
  TRegKeyInfo info;
  if (!GetKeyInfo(info)) return;
  // MaxValueLen does not count the terminating zero, hence the extra byte.
  std::vector<char> name(info.MaxValueLen + 1);
  for (winapi::DWORD i = 0; i < info.NumValues; ++i) {
    winapi::DWORD size = static_cast<winapi::DWORD>(name.size());
    winapi::LONG status = AdvApi32::RegEnumValue(FCurrentKey, i, name.data(), &size, nullptr,
                                                 nullptr, nullptr, nullptr);
    if (status != 0) {
      RaiseException(GetLastErrorString(status), status);
      return;
    }
    List->Add(std::string(name.data(), size));
  }
}

// Gives an empty string for a failed read or an unsupported type, so callers cannot tell these
// from an empty value.
std::string TBrowseRegistry::ReadString(const std::string& Name) {
  std::vector<winapi::BYTE> data(255);
  winapi::DWORD type = 0, size = static_cast<winapi::DWORD>(data.size());
  winapi::LONG status =
      AdvApi32::RegQueryValueEx(FCurrentKey, Name.c_str(), nullptr, &type, data.data(), &size);
  if (status == static_cast<winapi::LONG>(winapi::ERROR_MORE_DATA)) {
    // The first call has put the needed size in size: a 600-byte string fails with 255 bytes and
    // is read again with 600.
    data.resize(size);
    status =
        AdvApi32::RegQueryValueEx(FCurrentKey, Name.c_str(), nullptr, &type, data.data(), &size);
  }
  if (status != 0) return {};
  if (type == reg::REG_SZ || type == reg::REG_EXPAND_SZ) {
    std::string text(reinterpret_cast<const char*>(data.data()), size);
    std::size_t zero = text.find('\0');
    return zero == std::string::npos ? text : text.substr(0, zero);
  }
  // The bytes are little-endian: 10 01 00 00 in hex gives "272". The top byte is shifted unsigned,
  // so large values do not turn negative.
  if (type == reg::REG_DWORD && size >= 4)
    return std::to_string(static_cast<std::uint32_t>(data[0] | (data[1] << 8) | (data[2] << 16)) |
                          (static_cast<std::uint32_t>(data[3]) << 24));
  return {};
}

bool TBrowseRegistry::GetKeyInfo(TRegKeyInfo& Info) {
  Info = TRegKeyInfo{};
  return AdvApi32::RegQueryInfoKey(FCurrentKey, nullptr, nullptr, nullptr, &Info.NumSubKeys,
                                   &Info.MaxSubKeyLen, nullptr, &Info.NumValues, &Info.MaxValueLen,
                                   &Info.MaxDataLen, nullptr, &Info.FileTime) == 0;
}

namespace {

bool search(TBrowseRegistry& browser, const std::string& path, const std::string& keyName,
            std::string& found) {
  // The backslash makes the path absolute, and an empty path opens the root itself. A key that
  // cannot be opened counts as no match, and the search goes on with its siblings.
  if (browser.OpenKey("\\" + path) != 0) return false;
  vcl::TStringList names;
  browser.GetKeyNames(&names);
  // The names are already copied, and the recursion reuses this browser's single current key.
  browser.CloseKey();
  for (int i = 0; i < names.Count(); ++i) {
    if (rtl::SameText(names.Get(i), keyName)) {
      // Reports the parent, not the match. If "X" holds "A" and "App", all of "A" is searched
      // before "App" is compared.
      found = path;
      return true;
    }
    if (search(browser, path.empty() ? names.Get(i) : path + "\\" + names.Get(i), keyName, found))
      return true;
  }
  return false;
}

}  // namespace

void FindRegistryLocation(const std::string& MachineName, winapi::HKEY RootKey,
                          const std::string& StartPath, std::string& Location,
                          const std::string& KeyName) {
  Location.clear();
  TBrowseRegistry browser;
  // Has to come before RegistryConnect, which connects to the root saved here.
  browser.SetRootKey(RootKey);
  browser.SetAccessMask(8);
  if (!MachineName.empty() && !browser.RegistryConnect(MachineName)) return;
  std::string start = StartPath;
  // Keeps joined paths from getting a double backslash.
  if (!start.empty() && start.back() == '\\') start.pop_back();
  search(browser, start, KeyName, Location);
}

}  // namespace winadmin
