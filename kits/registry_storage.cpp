/*
 * Loads a property storage's tree of sections and values from a registry key and writes it back. A
 * load first hands the storage the word kept beside the root, then walks the keys depth first,
 * moving the storage's current root section down and up in step with the open key. A save opens a
 * batch, empties the root key if it was already there, walks the storage the same way, stores the
 * word and commits. Both walks use that current section as their position, so a descent has to be
 * undone before the next sibling is handled.
 */
#include "kits/registry_storage.h"

#include <cstring>
#include <vector>

#include "platform/runtime/log.h"
#include "platform/runtime/strings.h"

namespace kits {

using namespace reg;

namespace {

// Names longer than this end the enumeration of their key.
constexpr DWORD kMaxNameLength = 259;

// An open registry key, closed with its owner.
class KeyHandle {
 public:
  KeyHandle() = default;
  ~KeyHandle() {
    if (key_) RegCloseKey(key_);
  }
  // Two copies would close the same key twice.
  KeyHandle(const KeyHandle&) = delete;
  KeyHandle& operator=(const KeyHandle&) = delete;
  HKEY get() const { return key_; }
  // For a registry call to fill in. A handle already held would be overwritten without being
  // closed, so this is passed again only after the call before it failed.
  PHKEY out() { return &key_; }

 private:
  HKEY key_ = nullptr;
};

const BYTE* bytesOf(const std::string& s) {
  return reinterpret_cast<const BYTE*>(s.data());
}

// The current root section's id, to come back to it after a descent.
uint32_t currentSectionId(const TpsStorage& storage) {
  return storage.SectionIdx() < 0 ? 0 : storage.Sections(storage.SectionIdx()).Id;
}

}  // namespace

const vcl::TClassInfo& TpsRegData::StaticClass() {
  static const vcl::TClassInfo info =
      vcl::TClassBuilder<TpsRegData>("TpsRegData", &TpsStorageData::StaticClass())
          .Property("RootKey", &TpsRegData::RootKey, &TpsRegData::SetRootKey)
          .Property("RootPath", &TpsRegData::RootPath, &TpsRegData::SetRootPath)
          .Build();
  return info;
}

TpsRegData::TpsRegData(vcl::TComponent* owner) : TpsStorageData(owner) {}

// Virtual calls made while the base destructor runs no longer reach this class's InternalSave, so
// the release cannot be left to the base.
TpsRegData::~TpsRegData() {
  // While this object is whole, so a storage destroyed with it saves here.
  releaseStorage();
}

void TpsRegData::SetRootPath(const std::string& path) {
  // Separators inside the path stay: "\SOFTWARE\App\" becomes "SOFTWARE\App". A path of nothing
  // but separators becomes empty, and an empty path turns both load and save into no-ops.
  size_t begin = 0, end = path.size();
  while (begin < end && IsSectionSeparator(path[begin])) ++begin;
  while (end > begin && IsSectionSeparator(path[end - 1])) --end;
  rootPath_ = path.substr(begin, end - begin);
}

HKEY TpsRegData::GetRootHKey() const {
  switch (rootKey_) {
    case TpsRegRootKey::rkClassesRoot:
      return HKEY_CLASSES_ROOT;
    case TpsRegRootKey::rkCurrentUser:
      return HKEY_CURRENT_USER;
    case TpsRegRootKey::rkUsers:
      return HKEY_USERS;
    case TpsRegRootKey::rkPerformanceData:
      return HKEY_PERFORMANCE_DATA;
    case TpsRegRootKey::rkCurrentConfig:
      return HKEY_CURRENT_CONFIG;
    case TpsRegRootKey::rkDynData:
      return HKEY_DYN_DATA;
    case TpsRegRootKey::rkLocalMachine:
    // A value outside the enumeration also lands on the local machine root.
    default:
      return HKEY_LOCAL_MACHINE;
  }
}

std::string TpsRegData::EncryptIdKeyPath() const {
  // Without a backslash the word sits directly under the root key: "App" gives the path "" and the
  // value name "App.EncryptId".
  size_t cut = rootPath_.rfind('\\');
  return cut == std::string::npos ? std::string() : rootPath_.substr(0, cut);
}

std::string TpsRegData::EncryptIdValueName() const {
  size_t cut = rootPath_.rfind('\\');
  return (cut == std::string::npos ? rootPath_ : rootPath_.substr(cut + 1)) + ".EncryptId";
}

// ---- load ------------------------------------------------------------------------------

void TpsRegData::InternalLoad() {
  // RecursionLoadKey and loadValue dereference Storage() unchecked and rely on this test.
  TpsStorage* storage = Storage();
  if (!storage || rootPath_.empty()) return;
  HKEY root = GetRootHKey();
  {
    KeyHandle parent;
    if (RegOpenKeyEx(root, EncryptIdKeyPath().c_str(), 0, KEY_QUERY_VALUE, parent.out()) ==
        ERROR_SUCCESS) {
      // A value of another type or size is ignored, and the storage keeps the word it has.
      DWORD type = 0, word = 0, size = sizeof word;
      if (RegQueryValueEx(parent.get(), EncryptIdValueName().c_str(), nullptr, &type,
                          reinterpret_cast<BYTE*>(&word), &size) == ERROR_SUCCESS &&
          type == REG_DWORD && size == sizeof word)
        storage->SetEncryptId(word);
    }
  }
  KeyHandle key;
  if (RegOpenKeyEx(root, rootPath_.c_str(), 0, KEY_READ, key.out()) != ERROR_SUCCESS) return;
  RecursionLoadKey(key.get());
}

void TpsRegData::RecursionLoadKey(HKEY key) {
  TpsStorage& storage = *Storage();
  DWORD subKeys = 0, values = 0, maxData = 0;
  if (RegQueryInfoKey(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr,
                      &maxData, nullptr, nullptr) != ERROR_SUCCESS)
    return;

  std::vector<char> name(kMaxNameLength + 1);
  // Sized once for the largest value of this key. The extra byte keeps the buffer from being empty
  // when the key holds no data.
  std::vector<BYTE> data(maxData + 1);
  for (DWORD i = values; i-- > 0;) {
    // Both lengths are in-out arguments: each call replaces the capacity with the length found, so
    // they are set again on every pass.
    DWORD nameLength = static_cast<DWORD>(name.size());
    DWORD dataSize = static_cast<DWORD>(data.size());
    DWORD type = 0;
    if (RegEnumValue(key, i, name.data(), &nameLength, nullptr, &type, data.data(), &dataSize) !=
        ERROR_SUCCESS)
      break;
    loadValue(std::string_view(name.data(), nameLength), type,
              std::string_view(reinterpret_cast<const char*>(data.data()), dataSize));
  }

  for (DWORD i = subKeys; i-- > 0;) {
    DWORD nameLength = static_cast<DWORD>(name.size());
    if (RegEnumKeyEx(key, i, name.data(), &nameLength, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;
    std::string child(name.data(), nameLength);
    // Added before the key is opened, so a subkey that cannot be read still appears as an empty
    // section.
    storage.SectionAdd(child);
    KeyHandle sub;
    if (RegOpenKeyEx(key, child.c_str(), 0, KEY_READ, sub.out()) != ERROR_SUCCESS) continue;
    // Remembered before the descent, because the way back up is measured by reaching this id again
    // and not by counting levels.
    uint32_t here = currentSectionId(storage);
    if (!storage.ChangeDownRootSection(child)) continue;
    RecursionLoadKey(sub.get());
    // A name holding "/" went down more than one section.
    while (currentSectionId(storage) != here && storage.ChangeUpRootSection()) {
    }
  }
}

void TpsRegData::loadValue(std::string_view name, DWORD type, std::string_view data) {
  TpsStorage& storage = *Storage();
  switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
      // The stored size normally counts the terminating NUL, so the text is cut at the first one.
      // If there is none, find gives npos and the whole data is taken.
      storage.WriteString(name, rtl::Trim(data.substr(0, data.find('\0'))));
      return;
    case REG_DWORD: {
      uint32_t v = 0;
      // Data shorter than four bytes leaves the remaining bytes of v at zero, and longer data is
      // not read past the fourth.
      std::memcpy(&v, data.data(), std::min(data.size(), sizeof v));
      storage.WriteInteger(name, static_cast<int32_t>(v));
      return;
    }
    case REG_BINARY:
      break;
    default:
      return;
  }
  // Ten bytes are the form saveValue gives to packed types: two tag bytes, low byte first, then
  // eight value bytes. With any other size or an unlisted tag the data, tag bytes included, goes
  // to the storage as a plain buffer.
  if (data.size() == 10) {
    uint16_t tag = static_cast<uint16_t>(static_cast<unsigned char>(data[0]) |
                                         static_cast<unsigned char>(data[1]) << 8);
    TpsKeyValue v;
    std::memcpy(v.Data.data(), data.data() + 2, 8);
    switch (tag) {
      case kvtFloat:
        storage.WriteFloat(name, v.VDouble());
        return;
      case kvtCurrency:
        // Currency is a count of ten-thousandths, so 15000 becomes 1.5.
        storage.WriteFloat(name, static_cast<double>(v.VCurrency()) / 10000);
        return;
      case kvtDateTime:
        storage.WriteDateTime(name, v.VDateTime());
        return;
      case kvtPoint:
        storage.WritePoint(name, v.VPoint());
        return;
      case kvtInt64:
        storage.WriteInt64(name, v.VInt64());
        return;
      default:
        break;
    }
  }
  storage.WriteBuffer(name, data.data(), data.size());
}

// ---- save ------------------------------------------------------------------------------

void TpsRegData::InternalSave() {
  TpsStorage* storage = Storage();
  if (!storage || rootPath_.empty()) return;
  HKEY root = GetRootHKey();
  // Emptying the root and writing the tree again is one write of the hive.
  Batch batch(root);
  if (batch.Status() != ERROR_SUCCESS) {
    rtl::log::warning("settings not saved: registry error " + std::to_string(batch.Status()));
    return;
  }
  KeyHandle key;
  // Remembers whether the key was there before, since a key that had to be created has no old
  // contents to delete.
  bool opened =
      RegOpenKeyEx(root, rootPath_.c_str(), 0, KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY,
                   key.out()) == ERROR_SUCCESS;
  if (!opened) {
    DWORD disposition = 0;
    if (RegCreateKeyEx(root, rootPath_.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                       nullptr, key.out(), &disposition) != ERROR_SUCCESS)
      return;
  }
  // Old contents go first; otherwise sections and values since removed from the storage would
  // survive in the registry and come back with the next load.
  if (opened) DelKeyContents(key.get());
  RecursionSaveKey(key.get());

  KeyHandle parent;
  if (RegCreateKeyEx(root, EncryptIdKeyPath().c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                     KEY_SET_VALUE, nullptr, parent.out(), nullptr) == ERROR_SUCCESS) {
    DWORD word = storage->EncryptId();
    RegSetValueEx(parent.get(), EncryptIdValueName().c_str(), 0, REG_DWORD,
                  reinterpret_cast<const BYTE*>(&word), sizeof word);
  }

  BatchWritten();
  if (LONG rc = batch.Commit(); rc != ERROR_SUCCESS)
    rtl::log::warning("settings not saved: registry error " + std::to_string(rc));
}

// Empties the key but keeps the key itself, whose handle the save goes on writing through.
void TpsRegData::DelKeyContents(HKEY key) {
  RecursionDelKey(key);
  DWORD values = 0;
  if (RegQueryInfoKey(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr,
                      nullptr, nullptr, nullptr) != ERROR_SUCCESS)
    return;
  // Room for the longest value name the registry allows, 16383 characters, and its NUL.
  std::vector<char> name(16384);
  // Counts down because a deletion moves the later entries forward. With three values the order is
  // 2, 1, 0, and the indexes still to come stay valid; counting up would skip entries.
  for (DWORD i = values; i-- > 0;) {
    DWORD length = static_cast<DWORD>(name.size());
    if (RegEnumValue(key, i, name.data(), &length, nullptr, nullptr, nullptr, nullptr) ==
        ERROR_SUCCESS)
      RegDeleteValue(key, std::string(name.data(), length).c_str());
  }
}

void TpsRegData::RecursionDelKey(HKEY key) {
  DWORD subKeys = 0;
  if (RegQueryInfoKey(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr,
                      nullptr, nullptr, nullptr) != ERROR_SUCCESS)
    return;
  // A key name has at most 255 characters, plus the NUL.
  std::vector<char> name(256);
  for (DWORD i = subKeys; i-- > 0;) {
    DWORD length = static_cast<DWORD>(name.size());
    if (RegEnumKeyEx(key, i, name.data(), &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      continue;
    std::string child(name.data(), length);
    KeyHandle sub;
    if (RegOpenKeyEx(key, child.c_str(), 0, KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY,
                     sub.out()) != ERROR_SUCCESS)
      continue;
    // RegDeleteKey refuses a key that still has subkeys, so the child is emptied of them first.
    // Its values need no separate step, as they go with the key.
    RecursionDelKey(sub.get());
    RegDeleteKey(key, child.c_str());
  }
}

void TpsRegData::saveValue(HKEY key, const TpsKeyItem& item) {
  const TpsKeyValue& v = item.Value;
  const char* name = item.Name.c_str();
  switch (v.kvType) {
    case kvtString: {
      // REG_SZ data includes its terminator, so the size written is one more than the length of
      // the text: "abc" takes 4 bytes.
      std::string text = v.Bytes + '\0';
      RegSetValueEx(key, name, 0, REG_SZ, bytesOf(text), static_cast<DWORD>(text.size()));
      return;
    }
    case kvtBuffer:
      RegSetValueEx(key, name, 0, REG_BINARY, bytesOf(v.Bytes), static_cast<DWORD>(v.Bytes.size()));
      return;
    case kvtInteger:
    case kvtBoolean: {
      int32_t n = v.kvType == kvtBoolean ? (v.VBoolean() != 0 ? 1 : 0) : v.VInteger();
      RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&n), sizeof n);
      return;
    }
    case kvtFloat:
    case kvtCurrency:
    case kvtDateTime:
    case kvtPoint:
    case kvtInt64: {
      // Low byte of the tag first, the order in which loadValue puts it together again: a tag of 5
      // is stored as 05 00.
      BYTE packed[10] = {static_cast<BYTE>(v.kvType & 0xff), static_cast<BYTE>(v.kvType >> 8)};
      std::memcpy(packed + 2, v.Data.data(), 8);
      RegSetValueEx(key, name, 0, REG_BINARY, packed, sizeof packed);
      return;
    }
    default:
      return;
  }
}

void TpsRegData::RecursionSaveKey(HKEY key) {
  TpsStorage& storage = *Storage();
  // A negative begin index means the section has no keys. The end index is inclusive.
  if (storage.KeyBeginIdx() >= 0)
    for (int i = storage.KeyBeginIdx(); i <= storage.KeyEndIdx(); ++i)
      saveValue(key, storage.Keys(i));

  // The names are copied before the first descent, because the child indexes belong to the current
  // section and change with it.
  std::vector<std::string> children;
  if (storage.SectionChildBeginIdx() >= 0)
    for (int i = storage.SectionChildBeginIdx(); i <= storage.SectionChildEndIdx(); ++i)
      children.push_back(storage.Sections(i).Name);
  for (const std::string& child : children) {
    if (!storage.ChangeDownRootSection(child)) continue;
    // A section without keys or children is written only if the option asks for it. One that holds
    // just an empty child still gets its own key, as the test looks a single level down.
    if (storage.KeyBeginIdx() >= 0 || storage.SectionChildBeginIdx() >= 0 ||
        storage.Options().Contains(TpsStorageOption::soSaveEmptySection)) {
      KeyHandle sub;
      if (RegCreateKeyEx(key, child.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                         nullptr, sub.out(), nullptr) == ERROR_SUCCESS)
        RecursionSaveKey(sub.get());
    }
    // Needed whether the section was written or skipped, so that the next name is looked up from
    // the same parent. A failed descent has already moved on to the next child.
    storage.ChangeUpRootSection();
  }
}

}  // namespace kits
