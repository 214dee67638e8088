#pragma once
// The registry object of the component library: a root key, at most one open
// key, and reads and writes of its values.
//
// It raises nothing: every operation tells success by its result and leaves
// the platform's code in LastError(). Reads of a missing value, or of a value
// of another type, give the empty text, the default number or nothing. Paths
// starting with "\" are absolute (below the root key); others are relative to
// the open key when there is one, else to the root key. Value operations
// need an open key.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/registry/registry.h"

namespace reg {

class TRegistry {
 public:
  // Root HKEY_CURRENT_USER, access KEY_ALL_ACCESS.
  TRegistry();
  explicit TRegistry(REGSAM access);
  ~TRegistry();
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  HKEY RootKey() const { return rootKey_; }
  // Closes the open key.
  void SetRootKey(HKEY key);
  REGSAM Access() const { return access_; }
  void SetAccess(REGSAM access) { access_ = access; }
  // Null when no key is open.
  HKEY CurrentKey() const { return currentKey_; }
  // The open key's path below the root, without a leading "\".
  const std::string& CurrentPath() const { return currentPath_; }
  LONG LastError() const { return lastError_; }

  // Opens a key with Access, creating it (and its missing parents) when
  // canCreate is set; the open key is then the new one.
  bool OpenKey(const std::string& key, bool canCreate);
  bool OpenKeyReadOnly(const std::string& key);
  void CloseKey();
  bool CreateKey(const std::string& key);
  // Deletes the key with all its subkeys, as one write of the hive.
  bool DeleteKey(const std::string& key);
  bool KeyExists(const std::string& key);
  bool HasSubKeys();
  std::vector<std::string> GetKeyNames();
  std::vector<std::string> GetValueNames();

  bool ValueExists(const std::string& name);
  bool DeleteValue(const std::string& name);
  // The value's type and size in bytes; false when it does not exist.
  bool GetDataInfo(const std::string& name, DWORD& type, DWORD& size);
  // -1 when the value does not exist.
  std::int64_t GetDataSize(const std::string& name);

  // REG_SZ or REG_EXPAND_SZ, up to the first NUL.
  std::string ReadString(const std::string& name);
  bool WriteString(const std::string& name, const std::string& value);
  bool WriteExpandString(const std::string& name, const std::string& value);
  // REG_DWORD.
  std::int32_t ReadInteger(const std::string& name, std::int32_t defaultValue = 0);
  bool WriteInteger(const std::string& name, std::int32_t value);
  // REG_DWORD, non-zero is true.
  bool ReadBool(const std::string& name, bool defaultValue = false);
  bool WriteBool(const std::string& name, bool value);
  // REG_BINARY (any type's bytes are given).
  std::string ReadBinaryData(const std::string& name);
  bool WriteBinaryData(const std::string& name, const std::string& data);
  // Any type, bytes as stored.
  bool ReadValue(const std::string& name, DWORD& type, std::string& data);
  bool WriteValue(const std::string& name, DWORD type, const std::string& data);

 private:
  bool done(LONG rc);
  // The key a path starts from, and the path with its leading "\" dropped.
  HKEY baseKey(const std::string& path, std::string& rest) const;
  bool openTo(const std::string& key, REGSAM access, bool canCreate);
  bool deleteTree(HKEY parent, const std::string& name);

  HKEY rootKey_ = HKEY_CURRENT_USER;
  HKEY currentKey_ = nullptr;
  std::string currentPath_;
  REGSAM access_ = KEY_ALL_ACCESS;
  LONG lastError_ = ERROR_SUCCESS;
};

}  // namespace reg
