/*
 * Stands in for the platform's dynamic loader with a fixed table of functions that are linked into
 * the program. LoadLibraryA normalises the name, checks that the table serves that DLL and hands
 * out a handle holding only the DLL's name. GetProcAddress turns the handle back into that name
 * and scans the table for the pair of DLL and function. FreeLibrary drops the handle. No code is
 * loaded or unloaded on this path, so the table is the one place that decides what a caller can
 * find.
 */
#include <memory>

#include "platform/winapi/accounts.h"
#include "platform/winapi/error_text.h"
#include "platform/winapi/event_log.h"
#include "platform/winapi/exports.h"
#include "platform/winapi/handles.h"
#include "platform/winapi/host_model.h"
#include "platform/winapi/last_error.h"
#include "platform/winapi/netapi.h"
#include "platform/winapi/registry_api.h"
#include "platform/winapi/services.h"
#include "platform/winapi/sid.h"
#include "platform/winapi/system_info.h"
#include "platform/winapi/token.h"
#include "platform/winapi/wnet.h"
#include "platform/winapi/disks.h"
#include "platform/winapi/shares.h"
#include "platform/winapi/message_files.h"
#include "platform/winapi/sync_objects.h"
#include "platform/winapi/mapi.h"
#include "platform/winapi/sound.h"
#include "platform/winapi/net_message.h"
#include "platform/winapi/browse.h"
#include "platform/winapi/lsa_policy.h"
#include "platform/winapi/security.h"
#include "platform/winapi/server_info.h"
#include "platform/winapi/shutdown.h"

namespace winapi {
namespace {

// Gives functions of different signatures one common pointer type, so they fit in one table. The
// cast drops the signature: whoever gets the pointer from GetProcAddress must cast it back to the
// function's real type before calling it, and the compiler cannot check that. F is deduced from
// the argument, so an overloaded function would need a cast at its table line to say which one is
// meant.
template <class F>
FARPROC fn(F* f) {
  return reinterpret_cast<FARPROC>(f);
}

// What a module handle stands for. The name is all GetProcAddress needs, since the functions are
// found through the table and not through the module.
struct LoadedModule {
  std::string dll;  // lower case, with ".dll"
};

// Brings a name into the form the table uses, so that LoadLibraryA can compare with plain
// equality: "ADVAPI32" and "AdvApi32.DLL" both become "advapi32.dll". A folder in front of the
// name is kept, so a full path matches no table entry.
std::string normalDll(std::string_view name) {
  std::string out;
  // Only ASCII letters are folded, which keeps the result independent of the locale.
  for (char c : name) out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  // The length test must come first, because size() - 4 would wrap for a shorter name. "mpr" has
  // three characters, skips the comparison and becomes "mpr.dll"; an empty name becomes ".dll",
  // which no entry has.
  if (out.size() < 4 || out.compare(out.size() - 4, 4, ".dll") != 0) out += ".dll";
  return out;
}

}  // namespace

// Built once, on the first call, and shared by later callers; C++ makes that first initialisation
// thread-safe, and the reference stays good while the program runs normally. A new line must give
// the DLL in lower case with ".dll", as normalDll produces it, or LoadLibraryA will never match
// it. The function name must be spelled exactly as callers ask for it, as its case counts. One
// line is enough to make a new DLL loadable. The grouping is for readers only: lookups go by the
// DLL named in each line, so GetUserNameA belongs to advapi32 although it stands among the
// kernel32 lines.
const std::vector<ExportEntry>& exportTable() {
  // One line per function served; later facilities add theirs here.
  static const std::vector<ExportEntry> table = {
      // advapi32: SIDs and accounts
      {"advapi32.dll", "ConvertSidToStringSidW", fn(&ConvertSidToStringSidW)},
      {"advapi32.dll", "ConvertStringSidToSidW", fn(&ConvertStringSidToSidW)},
      {"advapi32.dll", "AllocateAndInitializeSid", fn(&AllocateAndInitializeSid)},
      {"advapi32.dll", "FreeSid", fn(&FreeSid)},
      {"advapi32.dll", "IsValidSid", fn(&IsValidSid)},
      {"advapi32.dll", "GetLengthSid", fn(&GetLengthSid)},
      {"advapi32.dll", "GetSidIdentifierAuthority", fn(&GetSidIdentifierAuthority)},
      {"advapi32.dll", "GetSidSubAuthorityCount", fn(&GetSidSubAuthorityCount)},
      {"advapi32.dll", "GetSidSubAuthority", fn(&GetSidSubAuthority)},
      {"advapi32.dll", "EqualSid", fn(&EqualSid)},
      {"advapi32.dll", "CopySid", fn(&CopySid)},
      {"advapi32.dll", "LookupAccountNameA", fn(&LookupAccountNameA)},
      {"advapi32.dll", "LookupAccountSidA", fn(&LookupAccountSidA)},
      // advapi32: the process token
      {"advapi32.dll", "OpenProcessToken", fn(&OpenProcessToken)},
      {"advapi32.dll", "GetTokenInformation", fn(&GetTokenInformation)},
      {"advapi32.dll", "AdjustTokenPrivileges", fn(&AdjustTokenPrivileges)},
      {"advapi32.dll", "LookupPrivilegeValueA", fn(&LookupPrivilegeValueA)},
      {"advapi32.dll", "LsaNtStatusToWinError", fn(&LsaNtStatusToWinError)},
      // advapi32: registry
      {"advapi32.dll", "RegConnectRegistryA", fn(&RegConnectRegistryA)},
      {"advapi32.dll", "RegOpenKeyExA", fn(&RegOpenKeyExA)},
      {"advapi32.dll", "RegCloseKey", fn(&RegCloseKey)},
      {"advapi32.dll", "RegEnumKeyExA", fn(&RegEnumKeyExA)},
      {"advapi32.dll", "RegEnumValueA", fn(&RegEnumValueA)},
      {"advapi32.dll", "RegQueryInfoKeyA", fn(&RegQueryInfoKeyA)},
      {"advapi32.dll", "RegQueryValueExA", fn(&RegQueryValueExA)},
      // netapi32
      {"netapi32.dll", "NetApiBufferFree", fn(&NetApiBufferFree)},
      {"netapi32.dll", "NetApiBufferAllocate", fn(&NetApiBufferAllocate)},
      {"netapi32.dll", "NetGetDCName", fn(&NetGetDCName)},
      // mpr
      {"mpr.dll", "WNetAddConnection2A", fn(&WNetAddConnection2A)},
      {"mpr.dll", "WNetCancelConnection2A", fn(&WNetCancelConnection2A)},
      {"mpr.dll", "WNetGetLastErrorA", fn(&WNetGetLastErrorA)},
      {"mpr.dll", "WNetGetUserA", fn(&WNetGetUserA)},
      // kernel32
      {"kernel32.dll", "GetLastError", fn(&GetLastError)},
      {"kernel32.dll", "SetLastError", fn(&SetLastError)},
      {"kernel32.dll", "GetComputerNameA", fn(&GetComputerNameA)},
      {"kernel32.dll", "GetVersionExA", fn(&GetVersionExA)},
      {"kernel32.dll", "FormatMessageA", fn(&FormatMessageA)},
      {"kernel32.dll", "LocalFree", fn(&LocalFree)},
      {"kernel32.dll", "GetCurrentProcess", fn(&GetCurrentProcess)},
      {"kernel32.dll", "CloseHandle", fn(&CloseHandle)},
      {"advapi32.dll", "GetUserNameA", fn(&GetUserNameA)},
      // advapi32: the service control manager
      {"advapi32.dll", "OpenSCManagerA", fn(&OpenSCManagerA)},
      {"advapi32.dll", "OpenServiceA", fn(&OpenServiceA)},
      {"advapi32.dll", "CloseServiceHandle", fn(&CloseServiceHandle)},
      {"advapi32.dll", "QueryServiceConfigA", fn(&QueryServiceConfigA)},
      {"advapi32.dll", "ChangeServiceConfigA", fn(&ChangeServiceConfigA)},
      {"advapi32.dll", "StartServiceA", fn(&StartServiceA)},
      {"advapi32.dll", "ControlService", fn(&ControlService)},
      {"advapi32.dll", "QueryServiceStatus", fn(&QueryServiceStatus)},
      {"advapi32.dll", "EnumServicesStatusA", fn(&EnumServicesStatusA)},
      {"advapi32.dll", "GetServiceDisplayNameA", fn(&GetServiceDisplayNameA)},
      {"advapi32.dll", "LockServiceDatabase", fn(&LockServiceDatabase)},
      {"advapi32.dll", "UnlockServiceDatabase", fn(&UnlockServiceDatabase)},
      // event log
      {"advapi32.dll", "OpenEventLogA", fn(&OpenEventLogA)},
      {"advapi32.dll", "OpenBackupEventLogA", fn(&OpenBackupEventLogA)},
      {"advapi32.dll", "CloseEventLog", fn(&CloseEventLog)},
      {"advapi32.dll", "ReadEventLogA", fn(&ReadEventLogA)},
      {"advapi32.dll", "GetNumberOfEventLogRecords", fn(&GetNumberOfEventLogRecords)},
      {"advapi32.dll", "GetOldestEventLogRecord", fn(&GetOldestEventLogRecord)},
      {"advapi32.dll", "RegisterEventSourceA", fn(&RegisterEventSourceA)},
      {"advapi32.dll", "DeregisterEventSource", fn(&DeregisterEventSource)},
      {"advapi32.dll", "ReportEventA", fn(&ReportEventA)},
      // netapi32: shares, sessions, open files
      {"netapi32.dll", "NetShareEnum", fn(&NetShareEnum)},
      {"netapi32.dll", "NetShareGetInfo", fn(&NetShareGetInfo)},
      {"netapi32.dll", "NetShareSetInfo", fn(&NetShareSetInfo)},
      {"netapi32.dll", "NetShareDel", fn(&NetShareDel)},
      {"netapi32.dll", "NetSessionEnum", fn(&NetSessionEnum)},
      {"netapi32.dll", "NetSessionDel", fn(&NetSessionDel)},
      {"netapi32.dll", "NetFileEnum", fn(&NetFileEnum)},
      {"netapi32.dll", "NetFileClose", fn(&NetFileClose)},
      // kernel32: drives
      {"kernel32.dll", "GetDiskFreeSpaceA", fn(&GetDiskFreeSpaceA)},
      {"kernel32.dll", "GetVolumeInformationA", fn(&GetVolumeInformationA)},
      {"kernel32.dll", "GetDriveTypeA", fn(&GetDriveTypeA)},
      // event log notification, message files, events
      {"advapi32.dll", "NotifyChangeEventLog", fn(&NotifyChangeEventLog)},
      {"kernel32.dll", "LoadLibraryExA", fn(&LoadLibraryExA)},
      {"kernel32.dll", "GetWindowsDirectoryA", fn(&GetWindowsDirectoryA)},
      {"kernel32.dll", "CreateEventA", fn(&CreateEventA)},
      {"kernel32.dll", "SetEvent", fn(&SetEvent)},
      {"kernel32.dll", "ResetEvent", fn(&ResetEvent)},
      {"kernel32.dll", "WaitForMultipleObjects", fn(&WaitForMultipleObjects)},
      {"kernel32.dll", "WaitForSingleObject", fn(&WaitForSingleObject)},
      // mapi32: Simple MAPI (loads only when the model sets MAPI up)
      {"mapi32.dll", "MAPIFindNext", fn(&MAPIFindNext)},
      {"mapi32.dll", "MAPILogoff", fn(&MAPILogoff)},
      {"mapi32.dll", "MAPILogon", fn(&MAPILogon)},
      {"mapi32.dll", "MAPISendMail", fn(&MAPISendMail)},
      {"mapi32.dll", "MAPIReadMail", fn(&MAPIReadMail)},
      {"mapi32.dll", "MAPIDeleteMail", fn(&MAPIDeleteMail)},
      {"mapi32.dll", "MAPIResolveName", fn(&MAPIResolveName)},
      {"mapi32.dll", "MAPIFreeBuffer", fn(&MAPIFreeBuffer)},
      {"mapi32.dll", "MAPIAddress", fn(&MAPIAddress)},
      {"mapi32.dll", "MAPISaveMail", fn(&MAPISaveMail)},
      // sounds
      {"winmm.dll", "PlaySoundA", fn(&PlaySoundA)},
      {"user32.dll", "MessageBeep", fn(&MessageBeep)},
      // netapi32: network messages
      {"netapi32.dll", "NetMessageBufferSend", fn(&NetMessageBufferSend)},
      {"netapi32.dll", "NetMessageNameAdd", fn(&NetMessageNameAdd)},
      {"netapi32.dll", "NetMessageNameDel", fn(&NetMessageNameDel)},
      {"netapi32.dll", "NetMessageNameEnum", fn(&NetMessageNameEnum)},
      // mpr: the network neighbourhood
      {"mpr.dll", "WNetOpenEnumA", fn(&WNetOpenEnumA)},
      {"mpr.dll", "WNetEnumResourceA", fn(&WNetEnumResourceA)},
      {"mpr.dll", "WNetCloseEnum", fn(&WNetCloseEnum)},
      {"mpr.dll", "WNetGetResourceParentA", fn(&WNetGetResourceParentA)},
      {"mpr.dll", "WNetGetNetworkInformationA", fn(&WNetGetNetworkInformationA)},
      {"mpr.dll", "MultinetGetConnectionPerformanceA", fn(&MultinetGetConnectionPerformanceA)},
      // netapi32: server information, user modals, time of day
      {"netapi32.dll", "NetServerGetInfo", fn(&NetServerGetInfo)},
      {"netapi32.dll", "NetServerSetInfo", fn(&NetServerSetInfo)},
      {"netapi32.dll", "NetWkstaGetInfo", fn(&NetWkstaGetInfo)},
      {"netapi32.dll", "NetUserModalsGet", fn(&NetUserModalsGet)},
      {"netapi32.dll", "NetUserModalsSet", fn(&NetUserModalsSet)},
      {"netapi32.dll", "NetRemoteTOD", fn(&NetRemoteTOD)},
      // advapi32: the audit policy and shutdown
      {"advapi32.dll", "LsaOpenPolicy", fn(&LsaOpenPolicy)},
      {"advapi32.dll", "LsaClose", fn(&LsaClose)},
      {"advapi32.dll", "LsaFreeMemory", fn(&LsaFreeMemory)},
      {"advapi32.dll", "LsaQueryInformationPolicy", fn(&LsaQueryInformationPolicy)},
      {"advapi32.dll", "LsaSetInformationPolicy", fn(&LsaSetInformationPolicy)},
      {"advapi32.dll", "InitiateSystemShutdownA", fn(&InitiateSystemShutdownA)},
      {"advapi32.dll", "InitiateSystemShutdownExA", fn(&InitiateSystemShutdownExA)},
      {"advapi32.dll", "AbortSystemShutdownA", fn(&AbortSystemShutdownA)},
      // advapi32: security descriptors
      {"advapi32.dll", "InitializeSecurityDescriptor", fn(&InitializeSecurityDescriptor)},
      {"advapi32.dll", "MakeAbsoluteSD", fn(&MakeAbsoluteSD)},
      {"advapi32.dll", "MakeSelfRelativeSD", fn(&MakeSelfRelativeSD)},
      {"advapi32.dll", "GetSecurityDescriptorControl", fn(&GetSecurityDescriptorControl)},
      {"advapi32.dll", "SetSecurityDescriptorControl", fn(&SetSecurityDescriptorControl)},
      {"advapi32.dll", "GetSecurityDescriptorOwner", fn(&GetSecurityDescriptorOwner)},
      {"advapi32.dll", "SetSecurityDescriptorOwner", fn(&SetSecurityDescriptorOwner)},
      {"advapi32.dll", "GetSecurityDescriptorDacl", fn(&GetSecurityDescriptorDacl)},
      {"advapi32.dll", "SetSecurityDescriptorDacl", fn(&SetSecurityDescriptorDacl)},
      {"advapi32.dll", "GetSecurityDescriptorSacl", fn(&GetSecurityDescriptorSacl)},
      {"advapi32.dll", "SetSecurityDescriptorSacl", fn(&SetSecurityDescriptorSacl)},
      {"advapi32.dll", "InitializeAcl", fn(&InitializeAcl)},
      {"advapi32.dll", "AddAccessDeniedAce", fn(&AddAccessDeniedAce)},
      {"advapi32.dll", "AddAccessAllowedAce", fn(&AddAccessAllowedAce)},
      {"advapi32.dll", "AddAuditAccessAce", fn(&AddAuditAccessAce)},
      {"advapi32.dll", "GetAce", fn(&GetAce)},
      {"advapi32.dll", "GetAclInformation", fn(&GetAclInformation)},
      {"advapi32.dll", "GetNamedSecurityInfoA", fn(&GetNamedSecurityInfoA)},
      {"advapi32.dll", "SetNamedSecurityInfoA", fn(&SetNamedSecurityInfoA)},
      {"advapi32.dll", "QueryServiceObjectSecurity", fn(&QueryServiceObjectSecurity)},
      {"advapi32.dll", "SetServiceObjectSecurity", fn(&SetServiceObjectSecurity)},
  };
  // Returned by reference, so the lookups below scan the one table without copying it.
  return table;
}

// Succeeds for a DLL that has at least one line in the table. The last error is set on each path,
// to ERROR_SUCCESS on success as well, so a caller that still needs an earlier error must read it
// before this call.
HMODULE LoadLibraryA(const char* fileName) {
  if (!fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string dll = normalDll(fileName);
  // This has to come before the scan: the mapi32 lines are in the table whether or not MAPI is set
  // up, so the scan alone would report the DLL as present.
  if (dll == "mapi32.dll" && !mapi::installed()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  for (const ExportEntry& e : exportTable()) {
    // The first line of the DLL settles it; its other lines matter only to GetProcAddress.
    if (dll == e.dll) {
      SetLastError(ERROR_SUCCESS);
      // Each successful call adds a module object of its own, even for a DLL that is already
      // loaded, so each handle needs its own FreeLibrary. The shared pointer passes the object to
      // the handle table, from which GetProcAddress fetches it again.
      return reinterpret_cast<HMODULE>(
          handles::add(HandleKind::Module, std::make_shared<LoadedModule>(LoadedModule{dll})));
    }
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

// Looks a function up in two steps, handle to DLL name and then DLL and function name to pointer.
// The two failures can be told apart by the last error: ERROR_INVALID_HANDLE when the module is
// not a live handle of kind Module, ERROR_PROC_NOT_FOUND when the DLL does not serve the name.
FARPROC GetProcAddress(HMODULE module, const char* procName) {
  auto m = handles::get<LoadedModule>(reinterpret_cast<std::uintptr_t>(module), HandleKind::Module);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // A null name becomes an empty one, because a string_view must not be built from a null pointer;
  // no entry has an empty name, so the call ends in ERROR_PROC_NOT_FOUND.
  std::string_view name = procName ? procName : "";
  for (const ExportEntry& e : exportTable()) {
    // Both parts must match. Asking a kernel32 handle for "GetUserNameA" fails although the table
    // has that function, because its line names advapi32. If a pair were listed twice, the earlier
    // line would win.
    if (m->dll == e.dll && name == e.name) {
      SetLastError(ERROR_SUCCESS);
      // The pointer leads to a function of the program itself, so it can still be called after
      // FreeLibrary has dropped the module.
      return e.function;
    }
  }
  SetLastError(ERROR_PROC_NOT_FOUND);
  return nullptr;
}

// Accepts handles from two sources: those LoadLibraryA made, and those the messages code keeps for
// itself. A second call with a handle from LoadLibraryA finds it gone from the handle table.
BOOL FreeLibrary(HMODULE module) {
  // The order matters: messages::release is asked only when the handle table held no such module,
  // so a handle that was removed there is not offered to it as well.
  if (handles::remove(reinterpret_cast<std::uintptr_t>(module), HandleKind::Module) ||
      messages::release(module))
    return TRUE;
  // Reached only when neither side knew the handle. On success this function leaves the last error
  // alone, unlike LoadLibraryA and GetProcAddress, which reset it.
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

}  // namespace winapi
