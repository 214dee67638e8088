/*
 * Implements a stateful wrapper over the registry functions: it resolves a path to a starting key
 * and a remainder, makes the call, and records the result code through one helper that turns it
 * into a bool. Opening a key replaces the current handle and its path, and the value methods then
 * work on that handle. Typed reads and writes convert between C++ values and raw bytes, and all go
 * through ReadValue and WriteValue. Deleting a tree recurses inside a Batch, so a failure part way
 * leaves the stored hive as it was.
 */
#include "platform/registry/tregistry.h"

#include <algorithm>
#include <cstring>

namespace reg {

namespace {

const BYTE* bytesOf(const std::string& s) {
  return reinterpret_cast<const BYTE*>(s.data());
}

// True for an empty path as well, since all_of holds on an empty range; DeleteKey relies on that.
bool onlySeparators(const std::string& path) {
  return std::all_of(path.begin(), path.end(), [](char c) { return c == '\\'; });
}

}  // namespace

TRegistry::TRegistry() = default;

TRegistry::TRegistry(REGSAM access) : access_(access) {}

TRegistry::~TRegistry() {
  CloseKey();
}

bool TRegistry::done(LONG rc) {
  lastError_ = rc;
  return rc == ERROR_SUCCESS;
}

// Setting the same root again keeps the open key. A different root closes it first, because
// currentPath_ is counted from the old root.
void TRegistry::SetRootKey(HKEY key) {
  if (key == rootKey_) return;
  CloseKey();
  rootKey_ = key;
}

// Drops one leading separator only: "\Software" gives the root key and "Software", while
// "Software" starts from the open key if there is one.
HKEY TRegistry::baseKey(const std::string& path, std::string& rest) const {
  if (!path.empty() && path.front() == '\\') {
    rest = path.substr(1);
    return rootKey_;
  }
  rest = path;
  return currentKey_ ? currentKey_ : rootKey_;
}

bool TRegistry::openTo(const std::string& key, REGSAM access, bool canCreate) {
  std::string rest;
  HKEY base = baseKey(key, rest);
  HKEY opened = nullptr;
  LONG rc = canCreate ? RegCreateKeyEx(base, rest.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                       access, nullptr, &opened, nullptr)
                      : RegOpenKeyEx(base, rest.c_str(), 0, access, &opened);
  // A failed open returns before anything is replaced, so the previous key and path stay current.
  if (!done(rc)) return false;
  // The new path must be built before CloseKey clears currentPath_. With "Software" open, the
  // relative key "App" gives "Software\App", and an empty key keeps "Software". The old handle
  // also has to live until here, as it may be the base of the open above.
  std::string path = rest;
  if (currentKey_ && base == currentKey_ && !currentPath_.empty())
    path = rest.empty() ? currentPath_ : currentPath_ + "\\" + rest;
  CloseKey();
  currentKey_ = opened;
  currentPath_ = std::move(path);
  lastError_ = ERROR_SUCCESS;
  return true;
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
  return openTo(key, access_, canCreate);
}

bool TRegistry::OpenKeyReadOnly(const std::string& key) {
  return openTo(key, KEY_READ, false);
}

// Leaves lastError_ alone and does nothing harmful when repeated, as the handle is reset to null.
void TRegistry::CloseKey() {
  if (currentKey_) RegCloseKey(currentKey_);
  currentKey_ = nullptr;
  currentPath_.clear();
}

bool TRegistry::CreateKey(const std::string& key) {
  std::string rest;
  HKEY base = baseKey(key, rest);
  HKEY created = nullptr;
  if (!done(RegCreateKeyEx(base, rest.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access_,
                           nullptr, &created, nullptr)))
    return false;
  RegCloseKey(created);
  return true;
}

bool TRegistry::deleteTree(HKEY parent, const std::string& name) {
  HKEY key = nullptr;
  if (!done(RegOpenKeyEx(parent, name.c_str(), 0, KEY_ENUMERATE_SUB_KEYS, &key))) return false;
  // Names are gathered before any deletion, because deleting shifts the indexes: with A, B and C,
  // removing A at index 0 would move B there, and index 1 would then skip to C.
  std::vector<std::string> names;
  char buf[256];
  for (DWORD i = 0;; ++i) {
    DWORD size = sizeof buf;
    if (RegEnumKeyEx(key, i, buf, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      break;
    names.emplace_back(buf, size);
  }
  bool ok = true;
  // The recursive call stands left of && so that the remaining siblings are still tried after one
  // fails.
  for (const std::string& child : names) ok = deleteTree(key, child) && ok;
  RegCloseKey(key);
  return done(RegDeleteKey(parent, name.c_str())) && ok;
}

bool TRegistry::DeleteKey(const std::string& key) {
  std::string rest;
  HKEY base = baseKey(key, rest);
  // An empty name would make RegDeleteKey delete the base key itself, possibly the open one, so ""
  // and "\" are refused.
  if (onlySeparators(rest)) return done(ERROR_INVALID_PARAMETER);
  Batch batch(base);
  if (!done(batch.Status())) return false;
  // Returning here destroys the batch uncommitted, which drops the deletions already made in it.
  if (!deleteTree(base, rest)) return false;
  return done(batch.Commit());
}

bool TRegistry::KeyExists(const std::string& key) {
  std::string rest;
  HKEY base = baseKey(key, rest);
  HKEY opened = nullptr;
  if (!done(RegOpenKeyEx(base, rest.c_str(), 0, KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS, &opened)))
    return false;
  RegCloseKey(opened);
  return true;
}

// False means either no subkeys or a failed query; LastError tells them apart.
bool TRegistry::HasSubKeys() {
  DWORD count = 0;
  if (!done(RegQueryInfoKey(currentKey_, nullptr, nullptr, nullptr, &count, nullptr, nullptr,
                            nullptr, nullptr, nullptr, nullptr, nullptr)))
    return false;
  return count > 0;
}

std::vector<std::string> TRegistry::GetKeyNames() {
  std::vector<std::string> names;
  char buf[256];
  for (DWORD i = 0;; ++i) {
    // Reset on each pass, since the call replaces the buffer size with the name's length. 256
    // holds the longest key name, 255 bytes, and its NUL.
    DWORD size = sizeof buf;
    LONG rc = RegEnumKeyEx(currentKey_, i, buf, &size, nullptr, nullptr, nullptr, nullptr);
    if (rc != ERROR_SUCCESS) {
      // Running out of items is the normal end and is recorded as success. Other codes are kept,
      // and the names read so far are still returned.
      done(rc == ERROR_NO_MORE_ITEMS ? ERROR_SUCCESS : rc);
      return names;
    }
    names.emplace_back(buf, size);
  }
}

std::vector<std::string> TRegistry::GetValueNames() {
  std::vector<std::string> names;
  // Room for the longest value name, 16383 bytes, and its NUL.
  std::vector<char> buf(16384);
  for (DWORD i = 0;; ++i) {
    auto size = static_cast<DWORD>(buf.size());
    LONG rc = RegEnumValue(currentKey_, i, buf.data(), &size, nullptr, nullptr, nullptr, nullptr);
    if (rc != ERROR_SUCCESS) {
      done(rc == ERROR_NO_MORE_ITEMS ? ERROR_SUCCESS : rc);
      return names;
    }
    names.emplace_back(buf.data(), size);
  }
}

bool TRegistry::ValueExists(const std::string& name) {
  return done(RegQueryValueEx(currentKey_, name.c_str(), nullptr, nullptr, nullptr, nullptr));
}

bool TRegistry::DeleteValue(const std::string& name) {
  return done(RegDeleteValue(currentKey_, name.c_str()));
}

bool TRegistry::GetDataInfo(const std::string& name, DWORD& type, DWORD& size) {
  size = 0;
  return done(RegQueryValueEx(currentKey_, name.c_str(), nullptr, &type, nullptr, &size));
}

std::int64_t TRegistry::GetDataSize(const std::string& name) {
  DWORD type = 0, size = 0;
  return GetDataInfo(name, type, size) ? static_cast<std::int64_t>(size) : -1;
}

bool TRegistry::ReadValue(const std::string& name, DWORD& type, std::string& data) {
  // The value may grow between asking its size and reading it.
  DWORD size = 0;
  // The first pass has size 0 and passes a null buffer, so it only learns the size. For a 5-byte
  // value it gets 5, and the second pass reads the bytes. ERROR_MORE_DATA brings another pass with
  // the larger size; an empty value ends on the first.
  while (true) {
    data.resize(size);
    DWORD got = size;
    LONG rc = RegQueryValueEx(currentKey_, name.c_str(), nullptr, &type,
                              size ? reinterpret_cast<BYTE*>(data.data()) : nullptr, &got);
    if (rc == ERROR_SUCCESS && (size || got == 0)) {
      data.resize(got);
      return done(rc);
    }
    if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) {
      data.clear();
      return done(rc);
    }
    size = got;
  }
}

bool TRegistry::WriteValue(const std::string& name, DWORD type, const std::string& data) {
  return done(RegSetValueEx(currentKey_, name.c_str(), 0, type, bytesOf(data),
                            static_cast<DWORD>(data.size())));
}

std::string TRegistry::ReadString(const std::string& name) {
  DWORD type = 0;
  std::string data;
  // A value of another type gives "" while LastError stays ERROR_SUCCESS, because the read itself
  // worked.
  if (!ReadValue(name, type, data) || (type != REG_SZ && type != REG_EXPAND_SZ)) return "";
  // Cuts at the first NUL. Data stored without one is kept whole, as c_str() supplies the
  // terminator.
  data.resize(std::strlen(data.c_str()));
  return data;
}

bool TRegistry::WriteString(const std::string& name, const std::string& value) {
  // The terminating NUL is part of the stored data, so "ab" is written as 3 bytes.
  return WriteValue(name, REG_SZ, value + '\0');
}

bool TRegistry::WriteExpandString(const std::string& name, const std::string& value) {
  return WriteValue(name, REG_EXPAND_SZ, value + '\0');
}

std::int32_t TRegistry::ReadInteger(const std::string& name, std::int32_t defaultValue) {
  DWORD type = 0;
  std::string data;
  if (!ReadValue(name, type, data) || type != REG_DWORD || data.size() != 4) return defaultValue;
  std::uint32_t v = 0;
  // Starts from the last byte, the most significant: 2a 00 00 00 gives 42.
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(data[i]);
  return static_cast<std::int32_t>(v);
}

bool TRegistry::WriteInteger(const std::string& name, std::int32_t value) {
  auto v = static_cast<std::uint32_t>(value);
  std::string data;
  // Lowest byte first, whatever the host's byte order: 258 becomes 02 01 00 00.
  for (int i = 0; i < 4; ++i) data += static_cast<char>((v >> (8 * i)) & 0xff);
  return WriteValue(name, REG_DWORD, data);
}

bool TRegistry::ReadBool(const std::string& name, bool defaultValue) {
  return ReadInteger(name, defaultValue ? 1 : 0) != 0;
}

bool TRegistry::WriteBool(const std::string& name, bool value) {
  return WriteInteger(name, value ? 1 : 0);
}

std::string TRegistry::ReadBinaryData(const std::string& name) {
  DWORD type = 0;
  std::string data;
  // The result can be ignored here, since ReadValue clears data on failure.
  ReadValue(name, type, data);
  return data;
}

bool TRegistry::WriteBinaryData(const std::string& name, const std::string& data) {
  return WriteValue(name, REG_BINARY, data);
}

}  // namespace reg
