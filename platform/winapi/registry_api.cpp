/*
 * Answers registry reads from a view built anew for each call. A handle stands only for a KeyRef
 * (host, root, path and granted access), never for the key's content, so two calls on one handle
 * may see different subkeys or values. The query functions resolve the handle, check its access,
 * let registry::viewOf gather the key from its back end and overlays, and copy the answer out.
 * Connecting and opening add handles that RegCloseKey removes. The public functions return through
 * registryDone, which keeps the last error equal to the returned code.
 */
#include "platform/winapi/registry_api.h"

#include <algorithm>
#include <cstring>

#include "platform/winapi/access.h"
#include "platform/winapi/handles.h"
#include "platform/winapi/last_error.h"
#include "platform/winapi/perf_source.h"
#include "platform/winapi/registry_view.h"
#include "platform/winapi/wide_text.h"

namespace winapi {
namespace {

using registry::KeyRef;
using registry::KeyView;

constexpr LONG kSuccess = 0;

LONG code(DWORD c) {
  return static_cast<LONG>(c);
}

// Predefined keys are plain numbers that were never put in the handle table, so resolve and
// RegCloseKey must ask this before they turn to the table.
bool isPredefined(HKEY key) {
  auto v = reinterpret_cast<std::uintptr_t>(key);
  return v >= 0x80000000u && v <= 0x80000006u;
}

// Turns generic rights into key rights, so that later checks need only test specific bits. The
// mask keeps the low 24 bits, the specific and standard rights, and drops the generic bits once
// they are translated.
REGSAM effectiveAccess(REGSAM sam) {
  if (sam & (reg::GENERIC_ALL | reg::MAXIMUM_ALLOWED)) return reg::KEY_ALL_ACCESS;
  REGSAM access = sam & 0x00FFFFFF;
  if (sam & reg::GENERIC_READ) access |= reg::KEY_READ;
  if (sam & reg::GENERIC_WRITE) access |= reg::KEY_WRITE;
  if (sam & reg::GENERIC_EXECUTE) access |= reg::KEY_EXECUTE;
  return access;
}

// One of these bits is enough for RegOpenKeyExA to refuse. READ_CONTROL is left out because
// KEY_READ itself carries it.
constexpr REGSAM kWriteRights = reg::KEY_SET_VALUE | reg::KEY_CREATE_SUB_KEY |
                                reg::KEY_CREATE_LINK | 0x00010000 /*DELETE*/ |
                                0x00040000 /*WRITE_DAC*/ | 0x00080000 /*WRITE_OWNER*/;

// Gives the caller a copy of the KeyRef, so RegOpenKeyExA can extend the path without changing the
// parent handle. Predefined keys can be read without being opened first: they get KEY_READ and an
// empty host, which means this computer.
LONG resolve(HKEY key, KeyRef& ref) {
  if (isPredefined(key)) {
    if (key == reg::HKEY_PERFORMANCE_DATA) {
      ref = KeyRef{"", key, {}, reg::KEY_READ};
      return kSuccess;
    }
    // HKEY_USERS is refused here as a bare key, yet works as a handle that RegConnectRegistryA
    // gave for another computer.
    if (key != reg::HKEY_LOCAL_MACHINE && key != reg::HKEY_CURRENT_USER)
      return code(ERROR_INVALID_HANDLE);
    ref = KeyRef{"", key, {}, reg::KEY_READ};
    return kSuccess;
  }
  auto found = handles::get<KeyRef>(reinterpret_cast<std::uintptr_t>(key), HandleKind::RegistryKey);
  if (!found) return code(ERROR_INVALID_HANDLE);
  ref = *found;
  return kSuccess;
}

HKEY addKey(KeyRef ref) {
  return reinterpret_cast<HKEY>(
      handles::add(HandleKind::RegistryKey, std::make_shared<KeyRef>(std::move(ref))));
}

// Backslashes at either end are dropped, but an empty part inside is an error: "\A\B\" gives A and
// B, while "A\\B" is refused. An empty path gives no parts, which makes RegOpenKeyExA open the
// same key again. After an error, parts may hold the names read so far.
LONG splitPath(const char* subKey, std::vector<std::string>& parts) {
  std::string_view path = byteView(subKey);
  while (!path.empty() && path.front() == '\\') path.remove_prefix(1);
  while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  while (!path.empty()) {
    std::size_t cut = path.find('\\');
    std::string_view part = path.substr(0, cut);
    if (part.empty() || part.size() > kMaxNameLength) return code(ERROR_INVALID_PARAMETER);
    parts.emplace_back(part);
    path = cut == std::string_view::npos ? std::string_view() : path.substr(cut + 1);
  }
  return kSuccess;
}

LONG withView(HKEY key, REGSAM need, KeyView& view, bool forOpen = false) {
  KeyRef ref;
  if (LONG rc = resolve(key, ref); rc != kSuccess) return rc;
  // Every needed right must have been granted at the open; having some of them is not enough.
  if ((ref.access & need) != need) return code(ERROR_ACCESS_DENIED);
  LONG rc = registry::viewOf(ref, view);
  // The key existed when its handle was opened, so not finding it now means it has gone since. A
  // root has no path and keeps the plain error.
  if (rc == code(ERROR_FILE_NOT_FOUND) && !forOpen && !ref.path.empty())
    return code(ERROR_KEY_DELETED);
  return rc;
}

// Success is stored as well, so an error of an earlier call does not linger.
LONG registryDone(LONG rc) {
  SetLastError(static_cast<DWORD>(rc));
  return rc;
}

}  // namespace

namespace registry {

namespace {
// Picks the source of a key: with no host, the local model tree or the Linux view; with a host,
// that host's model tree. Clearing the view first keeps a reused one from leaking old entries.
LONG backEndView(const KeyRef& ref, KeyView& view) {
  view = KeyView{};
  if (ref.host.empty()) {
    ModelPtr m = model::current();
    if (m->local.usesModel("registry")) {
      // The model tree holds HKEY_LOCAL_MACHINE only. Another root exists but is empty, so the
      // root itself succeeds and a path below it is not found.
      if (ref.root != reg::HKEY_LOCAL_MACHINE)
        return ref.path.empty() ? kSuccess : code(ERROR_FILE_NOT_FOUND);
      return treeView(m->local.registry, ref.path, view);
    }
    return linuxView(ref.root, ref.path, view);
  }
  Target t;
  // The host is looked up again for each view, so a handle from an earlier connect starts failing
  // once the host can no longer be opened.
  if (DWORD rc = openTarget("\\\\" + ref.host, Family::Registry, Level::User, t);
      rc != ERROR_SUCCESS)
    return code(rc);
  if (t.local() || !t.host->remoteRegistry) return code(ERROR_BAD_NETPATH);
  if (ref.root != reg::HKEY_LOCAL_MACHINE)
    return ref.path.empty() ? kSuccess : code(ERROR_FILE_NOT_FOUND);
  return treeView(t.host->registry, ref.path, view);
}
}  // namespace

LONG viewOf(const KeyRef& ref, KeyView& view) {
  // Performance data has no keys or values to list, so enumerating it ends at once;
  // RegQueryValueExA fetches its values by name.
  if (ref.root == reg::HKEY_PERFORMANCE_DATA) {
    view = KeyView{};
    return kSuccess;
  }
  // Each overlay receives the result so far along with the view, so it knows whether the key was
  // found beneath it, and its own result replaces that one. The order of the calls therefore
  // matters.
  LONG rc = backEndView(ref, view);
  rc = perflibView(ref, rc, view);
  rc = eventSourceView(ref, rc, view);
  return mapiView(ref, rc, view);
}

}  // namespace registry

LONG RegConnectRegistryA(const char* machineName, HKEY key, PHKEY result) {
  if (!result) return registryDone(code(ERROR_INVALID_PARAMETER));
  if (key != reg::HKEY_LOCAL_MACHINE && key != reg::HKEY_USERS &&
      key != reg::HKEY_PERFORMANCE_DATA)
    return registryDone(code(ERROR_INVALID_HANDLE));
  Target t;
  if (DWORD rc = openTarget(byteView(machineName), Family::Registry, Level::User, t);
      rc != ERROR_SUCCESS)
    return registryDone(code(rc));
  if (!t.local() && !t.host->remoteRegistry) return registryDone(code(ERROR_BAD_NETPATH));
  // The root was accepted above for the sake of other computers; it can be refused only now that
  // the target is known to be local.
  if (t.local() && key == reg::HKEY_USERS) return registryDone(code(ERROR_INVALID_HANDLE));
  *result = addKey(KeyRef{t.local() ? std::string() : t.host->name, key, {}, reg::KEY_READ});
  return registryDone(kSuccess);
}

LONG RegOpenKeyExA(HKEY key, const char* subKey, DWORD /*options*/, REGSAM desired, PHKEY result) {
  if (!result) return registryDone(code(ERROR_INVALID_PARAMETER));
  KeyRef ref;
  if (LONG rc = resolve(key, ref); rc != kSuccess) return registryDone(rc);
  REGSAM access = effectiveAccess(desired);
  // This comes before the path is looked at, so asking to write to a missing key reports denied
  // access, not a missing key.
  if (access & kWriteRights) return registryDone(code(ERROR_ACCESS_DENIED));
  std::vector<std::string> parts;
  if (LONG rc = splitPath(subKey, parts); rc != kSuccess) return registryDone(rc);
  // The new path continues the parent's: "A\B" opened under SOFTWARE becomes SOFTWARE, A, B. The
  // access is the one asked for now and is not limited by the parent handle's.
  ref.path.insert(ref.path.end(), parts.begin(), parts.end());
  ref.access = access;
  // The view is built only to prove that the key exists and is then dropped; no handle is made
  // when this fails.
  KeyView view;
  if (LONG rc = registry::viewOf(ref, view); rc != kSuccess) return registryDone(rc);
  *result = addKey(std::move(ref));
  return registryDone(kSuccess);
}

LONG RegCloseKey(HKEY key) {
  if (isPredefined(key)) return registryDone(kSuccess);
  return registryDone(
      handles::remove(reinterpret_cast<std::uintptr_t>(key), HandleKind::RegistryKey)
          ? kSuccess
          : code(ERROR_INVALID_HANDLE));
}

LONG RegEnumKeyExA(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* /*reserved*/,
                   char* className, DWORD* classSize, FILETIME* lastWriteTime) {
  if (!nameSize) return registryDone(code(ERROR_INVALID_PARAMETER));
  KeyView view;
  if (LONG rc = withView(key, reg::KEY_ENUMERATE_SUB_KEYS, view); rc != kSuccess)
    return registryDone(rc);
  // The index counts within this call's view, so keys that come or go during an enumeration can
  // shift it.
  if (index >= view.subkeys.size()) return registryDone(code(ERROR_NO_MORE_ITEMS));
  const std::string& s = view.subkeys[index];
  // The size passed in must leave room for the ending zero, but the size handed back excludes it:
  // "Tcpip" needs at least 6 and returns 5. When the buffer is too small, the size is left
  // unchanged.
  if (!name || *nameSize <= s.size()) return registryDone(code(ERROR_MORE_DATA));
  std::memcpy(name, s.c_str(), s.size() + 1);
  *nameSize = static_cast<DWORD>(s.size());
  if (className && classSize && *classSize) className[0] = '\0';
  if (classSize) *classSize = 0;
  if (lastWriteTime) *lastWriteTime = FILETIME{0, 0};
  return registryDone(kSuccess);
}

LONG RegEnumValueA(HKEY key, DWORD index, char* valueName, DWORD* valueNameSize,
                   DWORD* /*reserved*/, DWORD* type, BYTE* data, DWORD* dataSize) {
  if (!valueNameSize) return registryDone(code(ERROR_INVALID_PARAMETER));
  KeyView view;
  if (LONG rc = withView(key, reg::KEY_QUERY_VALUE, view); rc != kSuccess) return registryDone(rc);
  if (index >= view.values.size()) return registryDone(code(ERROR_NO_MORE_ITEMS));
  const RegNode::Value& v = view.values[index];
  if (!valueName || *valueNameSize <= v.name.size()) return registryDone(code(ERROR_MORE_DATA));
  std::memcpy(valueName, v.name.c_str(), v.name.size() + 1);
  *valueNameSize = static_cast<DWORD>(v.name.size());
  if (type) *type = v.type;
  // Without a data buffer only the size is reported. With one too small, name, type and needed
  // size are already written, so the caller can retry the same index, but must first set
  // valueNameSize back to the full buffer size, as it now holds the bare name length and would
  // fail the check above.
  if (dataSize) {
    bool fits = *dataSize >= v.data.size();
    if (data && fits) std::memcpy(data, v.data.data(), v.data.size());
    *dataSize = static_cast<DWORD>(v.data.size());
    if (data && !fits) return registryDone(code(ERROR_MORE_DATA));
  }
  return registryDone(kSuccess);
}

LONG RegQueryInfoKeyA(HKEY key, char* className, DWORD* classSize, DWORD* /*reserved*/,
                      DWORD* subKeys, DWORD* maxSubKeyLength, DWORD* maxClassLength, DWORD* values,
                      DWORD* maxValueNameLength, DWORD* maxValueLength, DWORD* securityDescriptor,
                      FILETIME* lastWriteTime) {
  KeyView view;
  if (LONG rc = withView(key, reg::KEY_QUERY_VALUE, view); rc != kSuccess) return registryDone(rc);
  if (className && classSize && *classSize) className[0] = '\0';
  if (classSize) *classSize = 0;
  if (subKeys) *subKeys = static_cast<DWORD>(view.subkeys.size());
  // Name lengths exclude the ending zero, so a caller adds one for its buffer: with "Tcpip" and
  // "Dnscache" the answer is 8 and the buffer needs 9. A key without subkeys gives 0.
  if (maxSubKeyLength) {
    std::size_t n = 0;
    for (const std::string& s : view.subkeys) n = std::max(n, s.size());
    *maxSubKeyLength = static_cast<DWORD>(n);
  }
  if (maxClassLength) *maxClassLength = 0;
  if (values) *values = static_cast<DWORD>(view.values.size());
  std::size_t longestName = 0, longestData = 0;
  for (const RegNode::Value& v : view.values) {
    longestName = std::max(longestName, v.name.size());
    // Data lengths are the stored byte counts, the same ones RegEnumValueA compares with the
    // caller's buffer.
    longestData = std::max(longestData, v.data.size());
  }
  if (maxValueNameLength) *maxValueNameLength = static_cast<DWORD>(longestName);
  if (maxValueLength) *maxValueLength = static_cast<DWORD>(longestData);
  if (securityDescriptor) *securityDescriptor = 0;
  if (lastWriteTime) *lastWriteTime = FILETIME{0, 0};
  return registryDone(kSuccess);
}

LONG RegQueryValueExA(HKEY key, const char* valueName, DWORD* /*reserved*/, DWORD* type, BYTE* data,
                      DWORD* dataSize) {
  if (data && !dataSize) return registryDone(code(ERROR_INVALID_PARAMETER));
  KeyView view;
  if (LONG rc = withView(key, reg::KEY_QUERY_VALUE, view); rc != kSuccess) return registryDone(rc);
  // withView returns no KeyRef, so the key is resolved a second time to learn its root. This must
  // stand after the access check and before the search, which would find nothing in the empty
  // performance view.
  if (KeyRef ref; resolve(key, ref) == kSuccess && ref.root == reg::HKEY_PERFORMANCE_DATA)
    return registryDone(registry::performanceValue(ref, byteView(valueName), type, data, dataSize));
  // Both names are put through upperName, so case does not matter; the first match in view order
  // wins.
  std::string wanted = upperName(byteView(valueName));
  auto it = std::find_if(view.values.begin(), view.values.end(),
                         [&](const RegNode::Value& v) { return upperName(v.name) == wanted; });
  if (it == view.values.end()) return registryDone(code(ERROR_FILE_NOT_FOUND));
  if (type) *type = it->type;
  if (dataSize) {
    // For 10 bytes of data and a buffer of 4, nothing is copied, dataSize becomes 10 and the call
    // gives ERROR_MORE_DATA. With no buffer the same size comes back with success, so a caller can
    // ask for it first.
    bool fits = *dataSize >= it->data.size();
    if (data && fits) std::memcpy(data, it->data.data(), it->data.size());
    *dataSize = static_cast<DWORD>(it->data.size());
    if (data && !fits) return registryDone(code(ERROR_MORE_DATA));
  }
  return registryDone(kSuccess);
}

}  // namespace winapi
