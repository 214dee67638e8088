/*
 * Implements the registry's key, value and batch calls on top of the hives that HiveState loads
 * and writes. A call turns its handle into a hive and a path, checks access where it needs a
 * right, then passes HiveState a function that walks the path afresh in the current tree. Readers
 * get a const tree; writers change a copy and set `changed`, without which the file is left alone.
 * The handle table is the state shared here; its mutex is released before a hive is entered, so
 * the two locks are never nested.
 */
#include "platform/registry/registry.h"

#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/registry/hive.h"
#include "platform/registry/hive_store.h"

namespace reg {

namespace {

using detail::FileId;
using detail::HiveState;
using detail::Key;

// The tag is bit 40, which a 32-bit handle could not carry.
static_assert(sizeof(std::uintptr_t) >= 8, "key handles are tagged 64-bit values");

// What a key handle stands for: a path in a hive. The predefined keys exist
// even when their path does not (HKEY_CLASSES_ROOT), and reach everything.
struct KeyRef {
  // Shared ownership keeps the hive usable for a call that is still running when another thread
  // closes the handle.
  std::shared_ptr<HiveState> hive;
  // Key names from the hive's root down; empty means the root itself. Being names and not
  // pointers, they survive a reload of the tree, and a key deleted and created again is reached by
  // its old handles.
  std::vector<std::string> path;
  REGSAM access = KEY_ALL_ACCESS;
  bool predefined = false;
};

// Handles are tagged integers well away from the predefined keys' values;
// they are never reused, so a closed handle stays invalid.
constexpr std::uintptr_t kHandleTag = std::uintptr_t{1} << 40;

// The mutex guards both the map and the counter.
struct HandleTable {
  std::mutex mutex;
  std::unordered_map<std::uintptr_t, KeyRef> refs;
  std::uintptr_t next = 1;
};

HandleTable& handles() {
  static HandleTable table;
  return table;
}

// The first handle is 0x10000000001: the tag in bit 40 with the counter's 1 below it.
HKEY addHandle(KeyRef ref) {
  HandleTable& table = handles();
  std::lock_guard guard(table.mutex);
  std::uintptr_t value = kHandleTag | table.next++;
  table.refs.emplace(value, std::move(ref));
  return reinterpret_cast<HKEY>(value);
}

// Covers the whole reserved range, while resolve accepts just three keys of it; the others can be
// closed but not used.
bool isPredefined(HKEY key) {
  auto value = reinterpret_cast<std::uintptr_t>(key);
  return value >= 0x80000000 && value <= 0x80000006;
}

// Hands out a copy of the entry, so the caller works without the table's mutex and is not
// disturbed by a concurrent close.
LONG resolve(HKEY key, KeyRef& ref) {
  auto value = reinterpret_cast<std::uintptr_t>(key);
  if (isPredefined(key)) {
    ref = KeyRef{};
    ref.predefined = true;
    if (key == HKEY_LOCAL_MACHINE) {
      // Looked up at each call, so a predefined key follows the current registry folder, while an
      // opened handle stays with the hive it was opened in.
      ref.hive = detail::localMachineHive();
    } else if (key == HKEY_CURRENT_USER) {
      ref.hive = detail::currentUserHive();
    } else if (key == HKEY_CLASSES_ROOT) {
      ref.hive = detail::localMachineHive();
      ref.path = {"Software", "Classes"};
    } else {
      return ERROR_INVALID_HANDLE;
    }
    return ERROR_SUCCESS;
  }
  HandleTable& table = handles();
  std::lock_guard guard(table.mutex);
  auto it = table.refs.find(value);
  if (it == table.refs.end()) return ERROR_INVALID_HANDLE;
  ref = it->second;
  return ERROR_SUCCESS;
}

// Generic rights sit in the top byte, which the mask removes, and are put back as the specific
// rights they stand for. GENERIC_READ alone leaves 0 after the mask and ends as KEY_READ; a
// request of 0 grants nothing.
REGSAM effectiveAccess(REGSAM sam) {
  if (sam & (GENERIC_ALL | MAXIMUM_ALLOWED)) return KEY_ALL_ACCESS;
  REGSAM access = sam & 0x00FFFFFF;
  if (sam & GENERIC_READ) access |= KEY_READ;
  if (sam & GENERIC_WRITE) access |= KEY_WRITE;
  if (sam & GENERIC_EXECUTE) access |= KEY_EXECUTE;
  return access;
}

// Every bit of `right` must be granted; a part of it is not enough.
LONG needAccess(const KeyRef& ref, REGSAM right) {
  return (ref.access & right) == right ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

// Stands in for a predefined key whose path is not in the hive: it has no values and no children,
// so lookups end in "not found" rather than "key deleted".
const Key& noKey() {
  static const Key empty;
  return empty;
}

// The key a handle stands for in `root`.
const Key* keyOf(const Key& root, const KeyRef& ref) {
  // Null means that a key once opened is gone, which callers report as ERROR_KEY_DELETED.
  const Key* key = &root;
  for (const std::string& name : ref.path) {
    key = key->findChild(name);
    if (!key) return ref.predefined ? &noKey() : nullptr;
  }
  return key;
}

// For writing: a predefined key's missing path is created on the way.
Key* keyOf(Key& root, const KeyRef& ref, bool& created) {
  // Null is returned only for a handle that is not predefined, and then nothing has been added, so
  // the caller can fail with the tree unaltered. Adding a child may move its siblings in their
  // vector, so just the pointer to the deepest key is carried on.
  Key* key = &root;
  for (const std::string& name : ref.path) {
    Key* child = key->findChild(name);
    if (!child) {
      if (!ref.predefined) return nullptr;
      child = &key->addChild(name);
      created = true;
    }
    key = child;
  }
  return key;
}

// Keys carry no time of their own: callers pass the hive file's, so all keys of a hive report the
// same one. A missing file, or a time not after 1601, gives 0.
FILETIME fileTimeOf(const FileId& file) {
  // 100 ns steps since 1601-01-01.
  std::uint64_t ticks = 0;
  // 11644473600 is the number of seconds from 1601 to 1970, so a file time of 0 becomes
  // 116444736000000000 ticks, split into low and high halves below.
  if (file.exists && file.mtimeSec > -11644473600LL) {
    ticks = static_cast<std::uint64_t>(file.mtimeSec + 11644473600LL) * 10000000ULL +
            static_cast<std::uint64_t>(file.mtimeNsec / 100);
  }
  return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// Copies data into a caller's buffer the platform's way.
LONG giveData(const std::string& data, BYTE* buffer, DWORD* size) {
  // Without a size pointer nothing is delivered; with a size but no buffer the caller learns the
  // size needed.
  if (!size) return ERROR_SUCCESS;
  auto needed = static_cast<DWORD>(data.size());
  if (buffer) {
    // Too small a buffer is left untouched: with 10 bytes of data and room for 4, *size becomes 10
    // and the caller can retry.
    if (*size < needed) {
      *size = needed;
      return ERROR_MORE_DATA;
    }
    if (needed) std::memcpy(buffer, data.data(), needed);
  }
  *size = needed;
  return ERROR_SUCCESS;
}

// On entry *count is the room including the terminator, on return the length without it: "abc"
// needs 4 and gives back 3. When the room is too small, *count stays as it was, so unlike giveData
// it does not tell the size needed.
LONG giveName(const std::string& name, char* buffer, DWORD* count) {
  if (*count < name.size() + 1) return ERROR_MORE_DATA;
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  *count = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

// Keys have no class here, so the answer is an empty string, which still needs room for its
// terminator.
LONG giveEmptyClass(char* lpClass, DWORD* lpcchClass) {
  if (!lpClass) {
    if (lpcchClass) *lpcchClass = 0;
    return ERROR_SUCCESS;
  }
  if (!lpcchClass) return ERROR_INVALID_PARAMETER;
  if (*lpcchClass < 1) return ERROR_MORE_DATA;
  lpClass[0] = '\0';
  *lpcchClass = 0;
  return ERROR_SUCCESS;
}

// The limit counts bytes without the terminator; a null name stands for the value with the empty
// name and passes.
LONG checkValueName(const char* name) {
  return (name && std::strlen(name) > detail::kMaxValueNameLength) ? ERROR_INVALID_PARAMETER
                                                                   : ERROR_SUCCESS;
}

// Resolves parent and subkey within one read, so both are seen in the same version of the hive.
// *result is set on success only.
LONG openPath(const KeyRef& parent, const std::vector<std::string>& parts, REGSAM sam,
              PHKEY result) {
  KeyRef ref;
  ref.hive = parent.hive;
  ref.access = effectiveAccess(sam);
  ref.path = parent.path;
  // Opening a predefined key with an empty subkey gives a second handle to the same key, which
  // must go on tolerating a missing path. One step below, the key has to exist.
  ref.predefined = parent.predefined && parts.empty();
  LONG rc = parent.hive->read([&](const Key& root, const FileId&) {
    const Key* key = keyOf(root, parent);
    if (!key) return ERROR_KEY_DELETED;
    for (const std::string& name : parts) {
      key = key->findChild(name);
      if (!key) return ERROR_FILE_NOT_FOUND;
      // Takes the name as the hive spells it, not as the caller typed it.
      ref.path.push_back(key->name);
    }
    return ERROR_SUCCESS;
  });
  if (rc == ERROR_SUCCESS) *result = addHandle(std::move(ref));
  return rc;
}

}  // namespace

LONG RegOpenKeyEx(HKEY hKey, const char* lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  KeyRef parent;
  if (LONG rc = resolve(hKey, parent); rc != ERROR_SUCCESS) return rc;
  std::vector<std::string> parts;
  if (LONG rc = detail::splitKeyPath(lpSubKey, parts); rc != ERROR_SUCCESS) return rc;
  // The limit applies to the full depth from the hive's root: a parent at 510 with 3 more names
  // makes 513 and is refused.
  if (parent.path.size() + parts.size() > detail::kMaxKeyDepth) return ERROR_INVALID_PARAMETER;
  return openPath(parent, parts, samDesired, phkResult);
}

LONG RegCreateKeyEx(HKEY hKey, const char* lpSubKey, DWORD, char*, DWORD, REGSAM samDesired,
                    const void*, PHKEY phkResult, DWORD* lpdwDisposition) {
  if (!phkResult || !lpSubKey) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  KeyRef parent;
  if (LONG rc = resolve(hKey, parent); rc != ERROR_SUCCESS) return rc;
  std::vector<std::string> parts;
  if (LONG rc = detail::splitKeyPath(lpSubKey, parts); rc != ERROR_SUCCESS) return rc;
  if (parent.path.size() + parts.size() > detail::kMaxKeyDepth) return ERROR_INVALID_PARAMETER;

  // Most calls open a key that exists: no lock, no write.
  LONG rc = openPath(parent, parts, samDesired, phkResult);
  // Only a missing subkey leads on to creation; a deleted parent or an unreadable hive ends the
  // call here.
  if (rc != ERROR_FILE_NOT_FOUND) {
    if (rc == ERROR_SUCCESS && lpdwDisposition) *lpdwDisposition = REG_OPENED_EXISTING_KEY;
    return rc;
  }
  // The right to create is asked for only once something has to be created, so opening an existing
  // key through this call works without it.
  if (LONG denied = needAccess(parent, KEY_CREATE_SUB_KEY); denied != ERROR_SUCCESS) return denied;

  KeyRef ref;
  ref.hive = parent.hive;
  ref.access = effectiveAccess(samDesired);
  bool createdAny = false;
  // The key may have appeared since the read above, made by another thread or process, so each
  // name is looked up again and only the missing ones are added. If none was missing, nothing is
  // written and the disposition says "opened".
  rc = parent.hive->write([&](Key& root, bool& changed) {
    bool created = false;
    Key* key = keyOf(root, parent, created);
    if (!key) return ERROR_KEY_DELETED;
    std::vector<std::string> path = parent.path;
    for (const std::string& name : parts) {
      Key* child = key->findChild(name);
      if (!child) {
        child = &key->addChild(name);
        created = true;
      }
      path.push_back(child->name);
      key = child;
    }
    ref.path = std::move(path);
    changed = created;
    createdAny = created;
    return ERROR_SUCCESS;
  });
  // The handle is made after the write has succeeded, so a failed write leaves *phkResult null.
  if (rc != ERROR_SUCCESS) return rc;
  *phkResult = addHandle(std::move(ref));
  if (lpdwDisposition)
    *lpdwDisposition = createdAny ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY hKey) {
  // Predefined keys have no table entry, so there is nothing to release.
  if (isPredefined(hKey)) return ERROR_SUCCESS;
  HandleTable& table = handles();
  std::lock_guard guard(table.mutex);
  return table.refs.erase(reinterpret_cast<std::uintptr_t>(hKey)) ? ERROR_SUCCESS
                                                                  : ERROR_INVALID_HANDLE;
}

LONG RegQueryValueEx(HKEY hKey, const char* lpValueName, DWORD*, DWORD* lpType, BYTE* lpData,
                     DWORD* lpcbData) {
  if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
  KeyRef ref;
  if (LONG rc = resolve(hKey, ref); rc != ERROR_SUCCESS) return rc;
  if (LONG rc = needAccess(ref, KEY_QUERY_VALUE); rc != ERROR_SUCCESS) return rc;
  return ref.hive->read([&](const Key& root, const FileId&) {
    const Key* key = keyOf(root, ref);
    if (!key) return ERROR_KEY_DELETED;
    const detail::Value* value = key->findValue(lpValueName ? lpValueName : "");
    if (!value) return ERROR_FILE_NOT_FOUND;
    // Set before the data is copied, so the type is known even when the result is ERROR_MORE_DATA.
    if (lpType) *lpType = value->type;
    return giveData(value->data, lpData, lpcbData);
  });
}

LONG RegSetValueEx(HKEY hKey, const char* lpValueName, DWORD, DWORD dwType, const BYTE* lpData,
                   DWORD cbData) {
  if (!lpData && cbData) return ERROR_INVALID_PARAMETER;
  if (LONG rc = checkValueName(lpValueName); rc != ERROR_SUCCESS) return rc;
  KeyRef ref;
  if (LONG rc = resolve(hKey, ref); rc != ERROR_SUCCESS) return rc;
  if (LONG rc = needAccess(ref, KEY_SET_VALUE); rc != ERROR_SUCCESS) return rc;
  std::string name = lpValueName ? lpValueName : "";
  // Bytes are kept exactly as given: no terminator is added to strings.
  std::string data = cbData ? std::string(reinterpret_cast<const char*>(lpData), cbData) : "";
  return ref.hive->write([&](Key& root, bool& changed) {
    bool created = false;
    Key* key = keyOf(root, ref, created);
    if (!key) return ERROR_KEY_DELETED;
    const detail::Value* old = key->findValue(name);
    // Setting what is already there leaves `changed` false, which spares rewriting the file. Type
    // and bytes must match exactly.
    if (old && old->type == dwType && old->data == data && !created) return ERROR_SUCCESS;
    key->setValue(name, dwType, data);
    changed = true;
    return ERROR_SUCCESS;
  });
}

LONG RegEnumKeyEx(HKEY hKey, DWORD dwIndex, char* lpName, DWORD* lpcchName, DWORD*, char* lpClass,
                  DWORD* lpcchClass, FILETIME* lpftLastWriteTime) {
  if (!lpName || !lpcchName) return ERROR_INVALID_PARAMETER;
  KeyRef ref;
  if (LONG rc = resolve(hKey, ref); rc != ERROR_SUCCESS) return rc;
  if (LONG rc = needAccess(ref, KEY_ENUMERATE_SUB_KEYS); rc != ERROR_SUCCESS) return rc;
  return ref.hive->read([&](const Key& root, const FileId& file) {
    const Key* key = keyOf(root, ref);
    if (!key) return ERROR_KEY_DELETED;
    // The index counts in the current tree on each call, so changes between calls shift it: with
    // A, B and C, deleting index 0 moves B to 0, and going on with index 1 skips it.
    if (dwIndex >= key->children.size()) return ERROR_NO_MORE_ITEMS;
    if (LONG rc = giveName(key->children[dwIndex].name, lpName, lpcchName); rc != ERROR_SUCCESS)
      return rc;
    if (LONG rc = giveEmptyClass(lpClass, lpcchClass); rc != ERROR_SUCCESS) return rc;
    if (lpftLastWriteTime) *lpftLastWriteTime = fileTimeOf(file);
    return ERROR_SUCCESS;
  });
}

LONG RegEnumValue(HKEY hKey, DWORD dwIndex, char* lpValueName, DWORD* lpcchValueName, DWORD*,
                  DWORD* lpType, BYTE* lpData, DWORD* lpcbData) {
  // The name needs both its buffer and its count, while the data may be left out or asked for by
  // size alone.
  if (!lpValueName || !lpcchValueName || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
  KeyRef ref;
  if (LONG rc = resolve(hKey, ref); rc != ERROR_SUCCESS) return rc;
  if (LONG rc = needAccess(ref, KEY_QUERY_VALUE); rc != ERROR_SUCCESS) return rc;
  return ref.hive->read([&](const Key& root, const FileId&) {
    const Key* key = keyOf(root, ref);
    if (!key) return ERROR_KEY_DELETED;
    // Values are indexed in creation order, not sorted as subkeys are.
    if (dwIndex >= key->values.size()) return ERROR_NO_MORE_ITEMS;
    const detail::Value& value = key->values[dwIndex];
    if (LONG rc = giveName(value.name, lpValueName, lpcchValueName); rc != ERROR_SUCCESS) return rc;
    if (lpType) *lpType = value.type;
    return giveData(value.data, lpData, lpcbData);
  });
}

LONG RegDeleteValue(HKEY hKey, const char* lpValueName) {
  KeyRef ref;
  if (LONG rc = resolve(hKey, ref); rc != ERROR_SUCCESS) return rc;
  if (LONG rc = needAccess(ref, KEY_SET_VALUE); rc != ERROR_SUCCESS) return rc;
  std::string name = lpValueName ? lpValueName : "";
  return ref.hive->write([&](Key& root, bool& changed) {
    // Looks first through the const overload, which creates nothing: a failed deletion must not
    // leave a predefined key's path behind in a batch's tree.
    const Key* found = keyOf(static_cast<const Key&>(root), ref);
    if (!found) return ERROR_KEY_DELETED;
    if (!found->findValue(name)) return ERROR_FILE_NOT_FOUND;
    bool created = false;
    // The value was just found, so the path exists: this walk adds no key and cannot return null.
    keyOf(root, ref, created)->removeValue(name);
    changed = true;
    return ERROR_SUCCESS;
  });
}

LONG RegDeleteKey(HKEY hKey, const char* lpSubKey) {
  if (!lpSubKey) return ERROR_INVALID_PARAMETER;
  KeyRef ref;
  if (LONG rc = resolve(hKey, ref); rc != ERROR_SUCCESS) return rc;
  std::vector<std::string> parts;
  if (LONG rc = detail::splitKeyPath(lpSubKey, parts); rc != ERROR_SUCCESS) return rc;
  // An empty subkey means the handle's own key, which cannot be removed if it is predefined.
  if (parts.empty() && ref.predefined) return ERROR_ACCESS_DENIED;
  // No key can be that deep, so the answer is "not found" rather than a bad parameter.
  if (ref.path.size() + parts.size() > detail::kMaxKeyDepth) return ERROR_FILE_NOT_FOUND;
  return ref.hive->write([&](Key& root, bool& changed) {
    // Tells a handle whose key is gone from a subkey that never existed.
    const Key* own = keyOf(static_cast<const Key&>(root), ref);
    if (!own) return ERROR_KEY_DELETED;
    // The path is built from the root because a key is removed through its parent, which the
    // handle itself may not reach: handle path {A, B} with an empty subkey gives parent A and
    // victim B.
    std::vector<std::string> target = ref.path;
    target.insert(target.end(), parts.begin(), parts.end());
    if (target.empty()) return ERROR_ACCESS_DENIED;  // the hive itself
    Key* parent = &root;
    // Stops one name short, at the parent of the key to delete.
    for (std::size_t i = 0; i + 1 < target.size(); ++i) {
      parent = parent->findChild(target[i]);
      if (!parent) return ERROR_FILE_NOT_FOUND;
    }
    const Key* victim = parent->findChild(target.back());
    if (!victim) return ERROR_FILE_NOT_FOUND;
    // Only a key without subkeys is removed, so a tree has to be deleted from the bottom up;
    // values go with their key.
    if (!victim->children.empty()) return ERROR_ACCESS_DENIED;
    parent->removeChild(target.back());
    changed = true;
    return ERROR_SUCCESS;
  });
}

LONG RegQueryInfoKey(HKEY hKey, char* lpClass, DWORD* lpcchClass, DWORD*, DWORD* lpcSubKeys,
                     DWORD* lpcbMaxSubKeyLen, DWORD* lpcbMaxClassLen, DWORD* lpcValues,
                     DWORD* lpcbMaxValueNameLen, DWORD* lpcbMaxValueLen,
                     DWORD* lpcbSecurityDescriptor, FILETIME* lpftLastWriteTime) {
  KeyRef ref;
  if (LONG rc = resolve(hKey, ref); rc != ERROR_SUCCESS) return rc;
  if (LONG rc = needAccess(ref, KEY_QUERY_VALUE); rc != ERROR_SUCCESS) return rc;
  return ref.hive->read([&](const Key& root, const FileId& file) {
    const Key* key = keyOf(root, ref);
    if (!key) return ERROR_KEY_DELETED;
    // Checked before the counts and sizes are filled in, so a class buffer that is refused leaves
    // them untouched.
    if (LONG rc = giveEmptyClass(lpClass, lpcchClass); rc != ERROR_SUCCESS) return rc;
    // Name lengths leave out the terminator: a longest name of 3 needs a buffer of 4 in the
    // enumeration calls. Data sizes are in bytes, and an empty key reports 0 throughout.
    std::size_t maxKey = 0, maxName = 0, maxData = 0;
    for (const Key& child : key->children) maxKey = std::max(maxKey, child.name.size());
    for (const detail::Value& v : key->values) {
      maxName = std::max(maxName, v.name.size());
      maxData = std::max(maxData, v.data.size());
    }
    if (lpcSubKeys) *lpcSubKeys = static_cast<DWORD>(key->children.size());
    if (lpcbMaxSubKeyLen) *lpcbMaxSubKeyLen = static_cast<DWORD>(maxKey);
    if (lpcbMaxClassLen) *lpcbMaxClassLen = 0;
    if (lpcValues) *lpcValues = static_cast<DWORD>(key->values.size());
    if (lpcbMaxValueNameLen) *lpcbMaxValueNameLen = static_cast<DWORD>(maxName);
    if (lpcbMaxValueLen) *lpcbMaxValueLen = static_cast<DWORD>(maxData);
    if (lpcbSecurityDescriptor) *lpcbSecurityDescriptor = 0;
    if (lpftLastWriteTime) *lpftLastWriteTime = fileTimeOf(file);
    return ERROR_SUCCESS;
  });
}

// ---- Batch ----

Batch::Batch(HKEY hKey) {
  KeyRef ref;
  status_ = resolve(hKey, ref);
  if (status_ != ERROR_SUCCESS) {
    // With no hive to act on, the batch counts as finished at once, so neither the destructor nor
    // Commit touches hive_.
    finished_ = true;
    return;
  }
  hive_ = ref.hive;
  bool joined = false;
  status_ = hive_->beginBatch(joined);
  // Only the batch that began the hive's state on this thread may write or drop it. That holds
  // when beginning failed too, as the failed state stays in the hive until it is taken out.
  outermost_ = !joined;
}

Batch::~Batch() {
  // Leaving without Commit discards the changes of the outermost batch; an inner one has no copy
  // of its own, so its changes stay with the outer.
  if (!finished_ && outermost_) hive_->dropBatch();
}

// An inner Commit writes nothing and returns the status it joined with; the file is replaced by
// the outermost one. It must run on the thread that began the batch, since the hive gives a batch
// back only to its owner.
LONG Batch::Commit() {
  if (finished_) return status_;
  // Set before the outcome is known: commitBatch takes the batch out even when it fails, so there
  // is nothing left to drop, and a second Commit repeats the first result.
  finished_ = true;
  if (outermost_) status_ = hive_->commitBatch();
  return status_;
}

}  // namespace reg
