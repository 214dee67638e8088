/*
 * Emulates one process-wide token whose privileges come from the host model. Opening the token
 * yields a handle that carries just its access mask; queries and adjustments check that mask, then
 * work on the single shared ProcessToken under its mutex. Each of them first calls refreshLocked,
 * which reloads the privileges if the model's wanted set has changed and otherwise keeps earlier
 * adjustments. Names are turned into LUIDs through one fixed table, so a caller usually looks up a
 * LUID first and then adjusts it.
 */
#include "platform/winapi/token.h"

#include <cstring>
#include <map>
#include <mutex>

#include "platform/winapi/handles.h"
#include "platform/winapi/sync_objects.h"
#include "platform/winapi/host_model.h"
#include "platform/winapi/last_error.h"
#include "platform/winapi/wide_text.h"

namespace winapi {
namespace {

struct Privilege {
  const char* name;
  DWORD luid;
};

// The one source for both lookup directions. A privilege named by the model or by defaults() has
// to be listed here, or refreshLocked leaves it out of the token. The numbers are the low parts of
// the LUIDs; the high part is 0.
constexpr Privilege kPrivileges[] = {
    {"SeCreateTokenPrivilege", 2},
    {"SeAssignPrimaryTokenPrivilege", 3},
    {"SeLockMemoryPrivilege", 4},
    {"SeIncreaseQuotaPrivilege", 5},
    {"SeMachineAccountPrivilege", 6},
    {"SeTcbPrivilege", 7},
    {"SeSecurityPrivilege", 8},
    {"SeTakeOwnershipPrivilege", 9},
    {"SeLoadDriverPrivilege", 10},
    {"SeSystemProfilePrivilege", 11},
    {"SeSystemtimePrivilege", 12},
    {"SeProfileSingleProcessPrivilege", 13},
    {"SeIncreaseBasePriorityPrivilege", 14},
    {"SeCreatePagefilePrivilege", 15},
    {"SeCreatePermanentPrivilege", 16},
    {"SeBackupPrivilege", 17},
    {"SeRestorePrivilege", 18},
    {"SeShutdownPrivilege", 19},
    {"SeDebugPrivilege", 20},
    {"SeAuditPrivilege", 21},
    {"SeSystemEnvironmentPrivilege", 22},
    {"SeChangeNotifyPrivilege", 23},
    {"SeRemoteShutdownPrivilege", 24},
    {"SeUndockPrivilege", 25},
};

// Compares through upperName on both sides, so letter case doesn't matter; nullptr means the name
// is unknown.
const Privilege* byName(std::string_view name) {
  for (const Privilege& p : kPrivileges)
    if (upperName(p.name) == upperName(name)) return &p;
  return nullptr;
}

const Privilege* byLuid(DWORD luid) {
  for (const Privilege& p : kPrivileges)
    if (p.luid == luid) return &p;
  return nullptr;
}

std::map<std::string, bool> defaults(bool admin) {
  if (!admin)
    return {{"SeShutdownPrivilege", false},
            {"SeChangeNotifyPrivilege", true},
            {"SeUndockPrivilege", false}};
  return {{"SeShutdownPrivilege", false},    {"SeRemoteShutdownPrivilege", false},
          {"SeSecurityPrivilege", false},    {"SeBackupPrivilege", false},
          {"SeRestorePrivilege", false},     {"SeSystemtimePrivilege", false},
          {"SeDebugPrivilege", false},       {"SeTakeOwnershipPrivilege", false},
          {"SeChangeNotifyPrivilege", true}, {"SeUndockPrivilege", false}};
}

// State shared by all token handles of the process: an adjustment made through one handle shows
// through the others. The mutex guards the other fields.
struct ProcessToken {
  std::mutex mutex;
  bool loaded = false;
  std::map<std::string, bool> source;  // what the model said when loaded
  std::map<DWORD, bool> privileges;    // luid -> enabled

  // The caller holds the mutex. The model is read on each call, so a changed privileges entry or
  // admin flag takes effect at the next token operation.
  void refreshLocked() {
    ModelPtr m = model::current();
    std::map<std::string, bool> wanted =
        m->local.privileges ? *m->local.privileges : defaults(m->local.admin);
    // Compares with source, not with privileges: an adjustment changes privileges alone, and
    // comparing that map would take the adjustment for a model change and undo it.
    if (loaded && wanted == source) return;
    source = wanted;
    privileges.clear();
    // Names the table doesn't know are dropped here but stay in source, so they don't cause a
    // reload each time.
    for (const auto& [name, enabled] : wanted)
      if (const Privilege* p = byName(name)) privileges[p->luid] = enabled;
    loaded = true;
  }
};

ProcessToken& processToken() {
  static ProcessToken t;
  return t;
}

// Holds the rights asked for at opening; they are tested when the handle is used.
struct TokenHandle {
  DWORD access;
};

// All bits set, that is -1, as for the Windows pseudo handle. It is a fixed value, not an entry of
// the handle table.
HANDLE const kCurrentProcess = reinterpret_cast<HANDLE>(~std::uintptr_t{0});

}  // namespace

HANDLE GetCurrentProcess() {
  return kCurrentProcess;
}

BOOL OpenProcessToken(HANDLE process, DWORD desiredAccess, HANDLE* token) {
  if (!token) return failWith(ERROR_INVALID_PARAMETER);
  if (process != kCurrentProcess) return failWith(ERROR_INVALID_HANDLE);
  auto object = std::make_shared<TokenHandle>(TokenHandle{desiredAccess});
  *token = reinterpret_cast<HANDLE>(handles::add(HandleKind::Token, object));
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL GetTokenInformation(HANDLE token, DWORD infoClass, void* info, DWORD length,
                         DWORD* returnLength) {
  auto h = handles::get<TokenHandle>(reinterpret_cast<std::uintptr_t>(token), HandleKind::Token);
  if (!h) return failWith(ERROR_INVALID_HANDLE);
  if (!(h->access & TOKEN_QUERY)) return failWith(ERROR_ACCESS_DENIED);
  // returnLength is required even when the buffer is large enough, because the size is written
  // before the buffer is checked.
  if (infoClass != TokenPrivileges || !returnLength) return failWith(ERROR_INVALID_PARAMETER);
  ProcessToken& t = processToken();
  std::lock_guard guard(t.mutex);
  t.refreshLocked();
  // A count followed by 12-byte entries: the three privileges of a plain user need 4 + 3 * 12 = 40
  // bytes.
  DWORD need =
      static_cast<DWORD>(sizeof(DWORD) + t.privileges.size() * sizeof(LUID_AND_ATTRIBUTES));
  // TOKEN_PRIVILEGES has room for one entry, so even an empty token asks for 16 bytes, not 4.
  need = std::max<DWORD>(need, sizeof(TOKEN_PRIVILEGES));
  *returnLength = need;
  // Callers can pass a null buffer to learn the size. The lock is dropped between their two calls,
  // so the second may ask for more if the model changed meanwhile.
  if (!info || length < need) return failWith(ERROR_INSUFFICIENT_BUFFER);
  auto* out = static_cast<TOKEN_PRIVILEGES*>(info);
  out->PrivilegeCount = static_cast<DWORD>(t.privileges.size());
  DWORD i = 0;
  for (const auto& [luid, enabled] : t.privileges) {
    out->Privileges[i].Luid = LUID{luid, 0};
    out->Privileges[i].Attributes = enabled ? SE_PRIVILEGE_ENABLED : 0;
    ++i;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL AdjustTokenPrivileges(HANDLE token, BOOL disableAll, const TOKEN_PRIVILEGES* newState,
                           DWORD /*bufferLength*/, TOKEN_PRIVILEGES* /*previousState*/,
                           DWORD* returnLength) {
  auto h = handles::get<TokenHandle>(reinterpret_cast<std::uintptr_t>(token), HandleKind::Token);
  if (!h) return failWith(ERROR_INVALID_HANDLE);
  if (!(h->access & TOKEN_ADJUST_PRIVILEGES)) return failWith(ERROR_ACCESS_DENIED);
  // newState may be null when disableAll is set, since it isn't read then.
  if (!disableAll && !newState) return failWith(ERROR_INVALID_PARAMETER);
  if (returnLength) *returnLength = 0;
  ProcessToken& t = processToken();
  std::lock_guard guard(t.mutex);
  t.refreshLocked();
  bool missing = false;
  if (disableAll) {
    for (auto& [luid, enabled] : t.privileges) enabled = false;
  } else {
    for (DWORD i = 0; i < newState->PrivilegeCount; ++i) {
      auto it = t.privileges.find(newState->Privileges[i].Luid.LowPart);
      // Known LUIDs have a high part of 0, so a matching low part alone is not enough. The loop
      // goes on, and the other entries still take effect.
      if (it == t.privileges.end() || newState->Privileges[i].Luid.HighPart != 0) {
        missing = true;
        continue;
      }
      // An entry without the enabled bit turns its privilege off.
      it->second = (newState->Privileges[i].Attributes & SE_PRIVILEGE_ENABLED) != 0;
    }
  }
  // The call returns TRUE in both cases, so a caller must read the last error to learn whether
  // each privilege was really held.
  SetLastError(missing ? ERROR_NOT_ALL_ASSIGNED : ERROR_SUCCESS);
  return TRUE;
}

BOOL LookupPrivilegeValueA(const char* /*systemName*/, const char* name, LUID* luid) {
  if (!name || !luid) return failWith(ERROR_INVALID_PARAMETER);
  const Privilege* p = byName(name);
  if (!p) return failWith(ERROR_NO_SUCH_PRIVILEGE);
  *luid = LUID{p->luid, 0};
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
  // Token and event handles share this call. The event side is tried only if no token was removed.
  if (handles::remove(reinterpret_cast<std::uintptr_t>(handle), HandleKind::Token) ||
      sync::closeEvent(handle)) {
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  }
  return failWith(ERROR_INVALID_HANDLE);
}

std::vector<PrivilegeState> processPrivileges() {
  ProcessToken& t = processToken();
  std::lock_guard guard(t.mutex);
  t.refreshLocked();
  std::vector<PrivilegeState> out;
  // byLuid can't give nullptr here: refreshLocked fills the map with LUIDs taken from the same
  // table.
  for (const auto& [luid, enabled] : t.privileges) out.push_back({byLuid(luid)->name, enabled});
  return out;
}

}  // namespace winapi
