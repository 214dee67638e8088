/*
 * Binds system functions at run time and puts typed wrappers around many of them. Each namespace
 * holds one module, a table pairing an operation name with a library export. Initialize picks the
 * library by platform, loads it and stores one address per row. Entry later looks the address up
 * by operation name and throws ENTException when there is none, so a missing library or export
 * shows up at the call, not at load time. BindAll therefore has to run before the wrappers are
 * used, and ReleaseAll drops every address again. A shared mutex per module guards the library,
 * the addresses and the call count.
 */
#include "winadmin/api_binding.h"

#include "platform/winapi/netapi.h"
#include "platform/winapi/system_info.h"
#include "platform/winapi/wide_text.h"

namespace winadmin {
namespace {

using W = TBindingModule::Wrapped;

// Leaves info zeroed on failure, so both platform checks below then answer false and the non-NT
// branch is taken.
bool versionInfo(winapi::OSVERSIONINFOA& info) {
  info = winapi::OSVERSIONINFOA{};
  // The system reads this size to tell which version of the record it was given; without it the
  // call fails.
  info.dwOSVersionInfoSize = sizeof info;
  if (winapi::GetVersionExA(&info)) return true;
  CreateException();
  info = winapi::OSVERSIONINFOA{};
  return false;
}

}  // namespace

// Asks the system again on each call. The answer decides library names, export names and the
// character width used with them, so these have to agree within one process.
bool IsWindowsNt() {
  winapi::OSVERSIONINFOA info;
  versionInfo(info);
  return info.dwPlatformId == winapi::VER_PLATFORM_WIN32_NT;
}

// Tests the major version alone: NT 5.0 and 5.1 both pass, NT 4.0 does not.
bool IsWindows2000() {
  winapi::OSVERSIONINFOA info;
  versionInfo(info);
  return info.dwPlatformId == winapi::VER_PLATFORM_WIN32_NT && info.dwMajorVersion == 5;
}

// Fills just one of the two texts, wide on NT and narrow elsewhere; wide_ records which one is
// valid.
TSomeChar StringToSomeChar(std::string_view source) {
  TSomeChar out;
  out.wide_ = IsWindowsNt();
  if (out.wide_)
    out.w_ = winapi::toWide(source);
  else
    out.a_ = std::string(source);
  return out;
}

// The pointer carries no type, so the platform decides how it is read: 16-bit characters on NT,
// bytes elsewhere. It must point to zero-terminated text of that width. Null gives an empty
// string.
std::string SomeCharToString(const void* source) {
  if (!source) return {};
  if (IsWindowsNt())
    return winapi::fromWide(winapi::wideView(static_cast<const char16_t*>(source)));
  return static_cast<const char*>(source);
}

// The export name for the network functions: "NetShareEnum" stays as it is on NT and becomes
// "NetShareEnumA" elsewhere.
std::string GetName(std::string_view name) {
  return IsWindowsNt() ? std::string(name) : std::string(name) + "A";
}

// Builds the counted string the LSA calls take. Record points into Buffer and owns nothing, so it
// is usable only while that buffer lives unchanged. Empty text returns the record as
// default-constructed.
TLsaString InitLsaString(std::string_view text) {
  TLsaString out;
  if (text.empty()) return out;
  out.Buffer = winapi::toWide(text);
  out.Record.Buffer = out.Buffer.data();
  // Lengths are in bytes, not characters, and Length leaves out the terminator: "abc" gives Length
  // 6 and MaximumLength 8.
  out.Record.Length = static_cast<winapi::WORD>(out.Buffer.size() * 2);
  out.Record.MaximumLength = static_cast<winapi::WORD>(out.Record.Length + 2);
  return out;
}

// Only stores the table. No library is loaded and slots_ stays empty until Initialize.
TBindingModule::TBindingModule(std::string id, Kind kind, std::vector<Wrapped> wrapped)
    : id_(std::move(id)), kind_(kind), wrapped_(std::move(wrapped)) {}

// The ConvertSid functions need major version 5, so their module has a stricter test than the
// others: on NT 4.0 it gets the fallback library while the Advapi modules still get advapi32.dll.
std::string TBindingModule::chooseLibrary() const {
  switch (kind_) {
    case Kind::Windows2000:
      return IsWindows2000() ? "advapi32.dll" : "radmin32.dll";
    case Kind::NetApi:
      return IsWindowsNt() ? "netapi32.dll" : "radmin32.dll";
    default:
      return IsWindowsNt() ? "advapi32.dll" : "radmin32.dll";
  }
}

// Only the first call does the work; later ones just raise the count. A failed load is counted too
// and raises nothing here, so another attempt needs Finalize first.
void TBindingModule::Initialize() {
  std::unique_lock guard(mutex_);
  if (initCount_++ > 0) return;
  library_ = chooseLibrary();
  // Sized before the load, so that after a failed load each operation has a null slot and counts
  // as unbound.
  slots_.assign(wrapped_.size(), nullptr);
  module_ = winapi::LoadLibraryA(library_.c_str());
  if (!module_) return;
  // True means the table's export names are used unchanged. Advapi tables already spell out their
  // A or W endings, so only the network module off NT needs a suffix added.
  bool nt = kind_ != Kind::NetApi || IsWindowsNt();
  for (std::size_t i = 0; i < wrapped_.size(); ++i) {
    std::string entry = wrapped_[i].entry;
    // NetApiBufferFree takes no text and has a single export name, so it is exempt here and in
    // EntryName; the two rules must stay the same.
    if (!nt && entry != "NetApiBufferFree") entry += "A";
    // An export the library lacks leaves null here. The other operations stay usable, and only a
    // lookup of this one throws.
    slots_[i] = winapi::GetProcAddress(module_, entry.c_str());
  }
}

// Does not count down: one call unloads the library however often Initialize ran, and the next
// Initialize loads afresh. Addresses taken from Entry before this must not be called afterwards.
void TBindingModule::Finalize() {
  std::unique_lock guard(mutex_);
  if (module_) winapi::FreeLibrary(module_);
  module_ = nullptr;
  library_.clear();
  slots_.clear();
  initCount_ = 0;
}

// Returns a copy made under the lock. The name is set even when the load failed, which lets the
// error message mention it; it is empty before Initialize and after Finalize.
std::string TBindingModule::LibraryName() const {
  std::shared_lock guard(mutex_);
  return library_;
}

bool TBindingModule::Loaded() const {
  std::shared_lock guard(mutex_);
  return module_ != nullptr;
}

// Works from the table alone, so it answers before Initialize and needs no lock.
// "LookupAccountName" gives "LookupAccountNameA" on either platform, while "NetShareEnum" gains
// its "A" only off NT. An unknown operation gives an empty string.
std::string TBindingModule::EntryName(std::string_view operation) const {
  for (const Wrapped& w : wrapped_) {
    if (operation != w.operation) continue;
    std::string entry = w.entry;
    if (kind_ == Kind::NetApi && entry != "NetApiBufferFree") return GetName(entry);
    return entry;
  }
  return {};
}

// Lets a caller test for an operation without risking the exception from Entry. Unknown names and
// unbound ones both give false.
bool TBindingModule::Bound(std::string_view operation) const {
  std::shared_lock guard(mutex_);
  // The second bound matters before Initialize and after Finalize, when slots_ is empty but the
  // table is not.
  for (std::size_t i = 0; i < wrapped_.size() && i < slots_.size(); ++i)
    if (operation == wrapped_[i].operation) return slots_[i] != nullptr;
  return false;
}

// Raised for a missing library, a missing export and an unknown operation alike, so the text names
// the library but not the operation. The error code is 0, as no system error is kept from the
// load.
void TBindingModule::CannotLoadLibraryException() const {
  std::string message = "Cannot load library \"" + LibraryName() + "\" or linked libraries";
  if (kind_ == Kind::Windows2000) message += ". Not Windows 2000?";
  throw ENTException(message, 0);
}

// Searches the table in order and compares names exactly, so a wrapper's text must match the first
// name of its pair.
winapi::FARPROC TBindingModule::Entry(std::string_view operation) const {
  {
    // The inner block ends the lock before the exception is built, because LibraryName locks the
    // same mutex and a thread must not take it twice.
    std::shared_lock guard(mutex_);
    for (std::size_t i = 0; i < wrapped_.size() && i < slots_.size(); ++i)
      if (operation == wrapped_[i].operation && slots_[i]) return slots_[i];
  }
  // Always throws, so control never reaches the end of the function without a value.
  CannotLoadLibraryException();
}

namespace Windows2000 {
// The static is built on the first call, once even with several threads, and every wrapper in this
// namespace shares it. The other Module functions work the same way.
TBindingModule& Module() {
  static TBindingModule m("Windows2000", TBindingModule::Kind::Windows2000,
                          {W{"ConvertSidToStringSid", "ConvertSidToStringSidW"},
                           W{"ConvertStringSidToSid", "ConvertStringSidToSidW"}});
  return m;
}
// The type argument supplies the signature of the wide export and the text selects the row. On
// success the system allocates the string, and the caller releases it with LocalFree.
winapi::BOOL ConvertSidToStringSid(winapi::PSID sid, char16_t** text) {
  return Module().Function<decltype(winapi::ConvertSidToStringSidW)>("ConvertSidToStringSid")(sid,
                                                                                              text);
}
// The SID returned is also released with LocalFree, not with FreeSid.
winapi::BOOL ConvertStringSidToSid(const char16_t* text, winapi::PSID* sid) {
  return Module().Function<decltype(winapi::ConvertStringSidToSidW)>("ConvertStringSidToSid")(text,
                                                                                              sid);
}
}  // namespace Windows2000

namespace Security {
// Descriptor, access list, SID and LSA functions. Most carry no text and so have one plain export
// name; the two NamedSecurityInfo rows use the narrow versions.
TBindingModule& Module() {
  static TBindingModule m("Security", TBindingModule::Kind::Advapi,
                          {W{"LsaOpenPolicy", "LsaOpenPolicy"},
                           W{"LsaClose", "LsaClose"},
                           W{"LsaFreeMemory", "LsaFreeMemory"},
                           W{"LsaQueryInformationPolicy", "LsaQueryInformationPolicy"},
                           W{"LsaSetInformationPolicy", "LsaSetInformationPolicy"},
                           W{"LsaNtStatusToWinError", "LsaNtStatusToWinError"},
                           W{"MakeAbsoluteSD", "MakeAbsoluteSD"},
                           W{"MakeSelfRelativeSD", "MakeSelfRelativeSD"},
                           W{"InitializeSecurityDescriptor", "InitializeSecurityDescriptor"},
                           W{"GetSecurityDescriptorControl", "GetSecurityDescriptorControl"},
                           W{"SetSecurityDescriptorControl", "SetSecurityDescriptorControl"},
                           W{"GetSecurityDescriptorOwner", "GetSecurityDescriptorOwner"},
                           W{"SetSecurityDescriptorOwner", "SetSecurityDescriptorOwner"},
                           W{"GetSecurityDescriptorDacl", "GetSecurityDescriptorDacl"},
                           W{"SetSecurityDescriptorDacl", "SetSecurityDescriptorDacl"},
                           W{"GetSecurityDescriptorSacl", "GetSecurityDescriptorSacl"},
                           W{"SetSecurityDescriptorSacl", "SetSecurityDescriptorSacl"},
                           W{"GetNamedSecurityInfo", "GetNamedSecurityInfoA"},
                           W{"SetNamedSecurityInfo", "SetNamedSecurityInfoA"},
                           W{"InitializeAcl", "InitializeAcl"},
                           W{"AddAccessDeniedAce", "AddAccessDeniedAce"},
                           W{"AddAccessAllowedAce", "AddAccessAllowedAce"},
                           W{"AddAuditAccessAce", "AddAuditAccessAce"},
                           W{"GetAce", "GetAce"},
                           W{"GetAclInformation", "GetAclInformation"},
                           W{"GetLengthSid", "GetLengthSid"},
                           W{"AllocateAndInitializeSid", "AllocateAndInitializeSid"},
                           W{"FreeSid", "FreeSid"},
                           W{"IsValidSid", "IsValidSid"},
                           W{"GetSidIdentifierAuthority", "GetSidIdentifierAuthority"},
                           W{"GetSidSubAuthorityCount", "GetSidSubAuthorityCount"},
                           W{"GetSidSubAuthority", "GetSidSubAuthority"},
                           W{"AdjustTokenPrivileges", "AdjustTokenPrivileges"}});
  return m;
}
// LSA functions return an NTSTATUS, which has to pass through here before it can be treated as an
// ordinary system error code.
winapi::ULONG LsaNtStatusToWinError(winapi::NTSTATUS status) {
  return Module().Function<decltype(winapi::LsaNtStatusToWinError)>("LsaNtStatusToWinError")(
      status);
}
// The byte count says how many of the eight numbers are used. World authority with count 1 and
// first number 0 gives S-1-1-0. The result is released with FreeSid.
winapi::BOOL AllocateAndInitializeSid(const winapi::SID_IDENTIFIER_AUTHORITY* a, winapi::BYTE n,
                                      winapi::DWORD s0, winapi::DWORD s1, winapi::DWORD s2,
                                      winapi::DWORD s3, winapi::DWORD s4, winapi::DWORD s5,
                                      winapi::DWORD s6, winapi::DWORD s7, winapi::PSID* sid) {
  return Module().Function<decltype(winapi::AllocateAndInitializeSid)>("AllocateAndInitializeSid")(
      a, n, s0, s1, s2, s3, s4, s5, s6, s7, sid);
}
// Needs a valid SID. The size is 8 bytes plus 4 per subauthority, so S-1-1-0 takes 12.
winapi::DWORD GetLengthSid(winapi::PSID sid) {
  return Module().Function<decltype(winapi::GetLengthSid)>("GetLengthSid")(sid);
}
winapi::BOOL IsValidSid(winapi::PSID sid) {
  return Module().Function<decltype(winapi::IsValidSid)>("IsValidSid")(sid);
}
// Points into the SID itself, as do the next two results: nothing to free, and valid only as long
// as the SID.
winapi::SID_IDENTIFIER_AUTHORITY* GetSidIdentifierAuthority(winapi::PSID sid) {
  return Module().Function<decltype(winapi::GetSidIdentifierAuthority)>(
      "GetSidIdentifierAuthority")(sid);
}
winapi::UCHAR* GetSidSubAuthorityCount(winapi::PSID sid) {
  return Module().Function<decltype(winapi::GetSidSubAuthorityCount)>("GetSidSubAuthorityCount")(
      sid);
}
// The index must be below the count from GetSidSubAuthorityCount. For S-1-5-32-544 the count is 2
// and index 1 gives 544.
winapi::DWORD* GetSidSubAuthority(winapi::PSID sid, winapi::DWORD index) {
  return Module().Function<decltype(winapi::GetSidSubAuthority)>("GetSidSubAuthority")(sid, index);
}
// A nonzero result does not prove that the privileges were granted; the last error must also be
// checked for ERROR_NOT_ALL_ASSIGNED.
winapi::BOOL AdjustTokenPrivileges(winapi::HANDLE token, winapi::BOOL disableAll,
                                   const winapi::TOKEN_PRIVILEGES* newState, winapi::DWORD length,
                                   winapi::TOKEN_PRIVILEGES* previous,
                                   winapi::DWORD* returnLength) {
  return Module().Function<decltype(winapi::AdjustTokenPrivileges)>("AdjustTokenPrivileges")(
      token, disableAll, newState, length, previous, returnLength);
}
}  // namespace Security

namespace AdvApi32 {
// Registry and service functions. It loads the same library as Security, but the system counts
// loads, so finalizing one module leaves the other's addresses valid.
TBindingModule& Module() {
  static TBindingModule m("AdvApi32", TBindingModule::Kind::Advapi,
                          {W{"OpenSCManager", "OpenSCManagerA"},
                           W{"OpenService", "OpenServiceA"},
                           W{"CloseServiceHandle", "CloseServiceHandle"},
                           W{"QueryServiceConfig", "QueryServiceConfigA"},
                           W{"ChangeServiceConfig", "ChangeServiceConfigA"},
                           W{"StartService", "StartServiceA"},
                           W{"ControlService", "ControlService"},
                           W{"EnumServicesStatus", "EnumServicesStatusA"},
                           W{"GetServiceDisplayName", "GetServiceDisplayNameA"},
                           W{"LockServiceDatabase", "LockServiceDatabase"},
                           W{"UnlockServiceDatabase", "UnlockServiceDatabase"},
                           W{"QueryServiceObjectSecurity", "QueryServiceObjectSecurity"},
                           W{"SetServiceObjectSecurity", "SetServiceObjectSecurity"},
                           W{"RegConnectRegistry", "RegConnectRegistryA"},
                           W{"RegOpenKeyEx", "RegOpenKeyExA"},
                           W{"RegCloseKey", "RegCloseKey"},
                           W{"RegEnumKeyEx", "RegEnumKeyExA"},
                           W{"RegEnumValue", "RegEnumValueA"},
                           W{"RegQueryInfoKey", "RegQueryInfoKeyA"},
                           W{"RegQueryValueEx", "RegQueryValueExA"},
                           W{"InitiateSystemShutdownEx", "InitiateSystemShutdownExA"}});
  return m;
}
// The registry wrappers return the error code directly, 0 for success, instead of setting the last
// error. The key opened here is closed with RegCloseKey.
winapi::LONG RegConnectRegistry(const char* machine, winapi::HKEY key, winapi::PHKEY result) {
  return Module().Function<decltype(winapi::RegConnectRegistryA)>("RegConnectRegistry")(
      machine, key, result);
}
winapi::LONG RegOpenKeyEx(winapi::HKEY key, const char* subKey, winapi::DWORD options,
                          winapi::REGSAM desired, winapi::PHKEY result) {
  return Module().Function<decltype(winapi::RegOpenKeyExA)>("RegOpenKeyEx")(key, subKey, options,
                                                                            desired, result);
}
winapi::LONG RegCloseKey(winapi::HKEY key) {
  return Module().Function<decltype(winapi::RegCloseKey)>("RegCloseKey")(key);
}
// The name size is overwritten with the length found, so it must be set back to the buffer's full
// size before each index.
winapi::LONG RegEnumKeyEx(winapi::HKEY key, winapi::DWORD index, char* name,
                          winapi::DWORD* nameSize, winapi::DWORD* reserved, char* className,
                          winapi::DWORD* classSize, winapi::FILETIME* lastWriteTime) {
  return Module().Function<decltype(winapi::RegEnumKeyExA)>("RegEnumKeyEx")(
      key, index, name, nameSize, reserved, className, classSize, lastWriteTime);
}
// Both sizes are overwritten by each call: the name's counts characters, the data's counts bytes.
winapi::LONG RegEnumValue(winapi::HKEY key, winapi::DWORD index, char* valueName,
                          winapi::DWORD* valueNameSize, winapi::DWORD* reserved,
                          winapi::DWORD* type, winapi::BYTE* data, winapi::DWORD* dataSize) {
  return Module().Function<decltype(winapi::RegEnumValueA)>("RegEnumValue")(
      key, index, valueName, valueNameSize, reserved, type, data, dataSize);
}
// The maximum name lengths leave out the terminator, so a buffer for RegEnumKeyEx needs one
// character more.
winapi::LONG RegQueryInfoKey(winapi::HKEY key, char* className, winapi::DWORD* classSize,
                             winapi::DWORD* reserved, winapi::DWORD* subKeys,
                             winapi::DWORD* maxSubKeyLength, winapi::DWORD* maxClassLength,
                             winapi::DWORD* values, winapi::DWORD* maxValueNameLength,
                             winapi::DWORD* maxValueLength, winapi::DWORD* securityDescriptor,
                             winapi::FILETIME* lastWriteTime) {
  return Module().Function<decltype(winapi::RegQueryInfoKeyA)>("RegQueryInfoKey")(
      key, className, classSize, reserved, subKeys, maxSubKeyLength, maxClassLength, values,
      maxValueNameLength, maxValueLength, securityDescriptor, lastWriteTime);
}
// With null data it only reports the size needed. Stored text may lack its terminator, so the
// returned size has to be respected.
winapi::LONG RegQueryValueEx(winapi::HKEY key, const char* valueName, winapi::DWORD* reserved,
                             winapi::DWORD* type, winapi::BYTE* data, winapi::DWORD* dataSize) {
  return Module().Function<decltype(winapi::RegQueryValueExA)>("RegQueryValueEx")(
      key, valueName, reserved, type, data, dataSize);
}
// Null means failure, with the reason in the last error. Handles from here and from OpenService
// are both closed with CloseServiceHandle.
winapi::SC_HANDLE OpenSCManager(const char* machine, const char* database, winapi::DWORD access) {
  return Module().Function<decltype(winapi::OpenSCManagerA)>("OpenSCManager")(machine, database,
                                                                              access);
}
winapi::SC_HANDLE OpenService(winapi::SC_HANDLE manager, const char* name, winapi::DWORD access) {
  return Module().Function<decltype(winapi::OpenServiceA)>("OpenService")(manager, name, access);
}
winapi::BOOL CloseServiceHandle(winapi::SC_HANDLE handle) {
  return Module().Function<decltype(winapi::CloseServiceHandle)>("CloseServiceHandle")(handle);
}
// Usually called twice, first to learn the size needed. The texts in the record point into the
// same buffer, so it must outlive their use.
winapi::BOOL QueryServiceConfig(winapi::SC_HANDLE service, winapi::QUERY_SERVICE_CONFIGA* config,
                                winapi::DWORD size, winapi::DWORD* needed) {
  return Module().Function<decltype(winapi::QueryServiceConfigA)>("QueryServiceConfig")(
      service, config, size, needed);
}
// Null texts and SERVICE_NO_CHANGE numbers leave the current setting alone, so one setting can be
// changed by itself.
winapi::BOOL ChangeServiceConfig(winapi::SC_HANDLE service, winapi::DWORD type,
                                 winapi::DWORD start, winapi::DWORD error, const char* path,
                                 const char* group, winapi::DWORD* tag, const char* dependencies,
                                 const char* account, const char* password, const char* display) {
  return Module().Function<decltype(winapi::ChangeServiceConfigA)>("ChangeServiceConfig")(
      service, type, start, error, path, group, tag, dependencies, account, password, display);
}
// Success means the start was accepted, not that the service is already running.
winapi::BOOL StartService(winapi::SC_HANDLE service, winapi::DWORD argc, const char** argv) {
  return Module().Function<decltype(winapi::StartServiceA)>("StartService")(service, argc, argv);
}
winapi::BOOL ControlService(winapi::SC_HANDLE service, winapi::DWORD control,
                            winapi::SERVICE_STATUS* status) {
  return Module().Function<decltype(winapi::ControlService)>("ControlService")(service, control,
                                                                               status);
}
// Can fail with ERROR_MORE_DATA and still return entries; the resume value then carries on from
// there and must be 0 on the first call.
winapi::BOOL EnumServicesStatus(winapi::SC_HANDLE manager, winapi::DWORD type,
                                winapi::DWORD state, winapi::ENUM_SERVICE_STATUSA* services,
                                winapi::DWORD size, winapi::DWORD* needed,
                                winapi::DWORD* returned, winapi::DWORD* resume) {
  return Module().Function<decltype(winapi::EnumServicesStatusA)>("EnumServicesStatus")(
      manager, type, state, services, size, needed, returned, resume);
}
winapi::BOOL GetServiceDisplayName(winapi::SC_HANDLE manager, const char* name, char* display,
                                   winapi::DWORD* chars) {
  return Module().Function<decltype(winapi::GetServiceDisplayNameA)>("GetServiceDisplayName")(
      manager, name, display, chars);
}
// Null when the lock is not obtained. The result goes to UnlockServiceDatabase, not to
// CloseServiceHandle.
winapi::SC_LOCK LockServiceDatabase(winapi::SC_HANDLE manager) {
  return Module().Function<decltype(winapi::LockServiceDatabase)>("LockServiceDatabase")(manager);
}
winapi::BOOL UnlockServiceDatabase(winapi::SC_LOCK lock) {
  return Module().Function<decltype(winapi::UnlockServiceDatabase)>("UnlockServiceDatabase")(lock);
}
}  // namespace AdvApi32

namespace NT_vs_95 {
// Account lookups and event log functions, with narrow exports wherever text is passed.
TBindingModule& Module() {
  static TBindingModule m(
      "NT_vs_95", TBindingModule::Kind::Advapi,
      {W{"LookupAccountName", "LookupAccountNameA"}, W{"LookupAccountSid", "LookupAccountSidA"},
       W{"LookupPrivilegeValue", "LookupPrivilegeValueA"},
       W{"AllocateAndInitializeSid", "AllocateAndInitializeSid"}, W{"EqualSid", "EqualSid"},
       W{"OpenEventLog", "OpenEventLogA"}, W{"OpenBackupEventLog", "OpenBackupEventLogA"},
       W{"CloseEventLog", "CloseEventLog"}, W{"ReadEventLog", "ReadEventLogA"},
       W{"GetNumberOfEventLogRecords", "GetNumberOfEventLogRecords"},
       W{"GetOldestEventLogRecord", "GetOldestEventLogRecord"},
       W{"NotifyChangeEventLog", "NotifyChangeEventLog"},
       W{"RegisterEventSource", "RegisterEventSourceA"},
       W{"DeregisterEventSource", "DeregisterEventSource"}, W{"ReportEvent", "ReportEventA"}});
  return m;
}
// Both sizes go in as buffer sizes and come back as the sizes needed when a buffer is too small,
// so one failed call is enough to size both.
winapi::BOOL LookupAccountName(const char* system, const char* account, winapi::PSID sid,
                               winapi::DWORD* sidSize, char* domain, winapi::DWORD* domainSize,
                               winapi::SID_NAME_USE* use) {
  return Module().Function<decltype(winapi::LookupAccountNameA)>("LookupAccountName")(
      system, account, sid, sidSize, domain, domainSize, use);
}
winapi::BOOL LookupAccountSid(const char* system, winapi::PSID sid, char* name,
                              winapi::DWORD* nameSize, char* domain, winapi::DWORD* domainSize,
                              winapi::SID_NAME_USE* use) {
  return Module().Function<decltype(winapi::LookupAccountSidA)>("LookupAccountSid")(
      system, sid, name, nameSize, domain, domainSize, use);
}
// The value found holds only on the system asked and only until it restarts, so it must not be
// stored.
winapi::BOOL LookupPrivilegeValue(const char* system, const char* name, winapi::LUID* luid) {
  return Module().Function<decltype(winapi::LookupPrivilegeValueA)>("LookupPrivilegeValue")(
      system, name, luid);
}
// Has its own row and address, apart from the one in Security, and so depends on this module being
// initialized.
winapi::BOOL AllocateAndInitializeSid(const winapi::SID_IDENTIFIER_AUTHORITY* a, winapi::BYTE n,
                                      winapi::DWORD s0, winapi::DWORD s1, winapi::DWORD s2,
                                      winapi::DWORD s3, winapi::DWORD s4, winapi::DWORD s5,
                                      winapi::DWORD s6, winapi::DWORD s7, winapi::PSID* sid) {
  return Module().Function<decltype(winapi::AllocateAndInitializeSid)>("AllocateAndInitializeSid")(
      a, n, s0, s1, s2, s3, s4, s5, s6, s7, sid);
}
winapi::BOOL EqualSid(winapi::PSID a, winapi::PSID b) {
  return Module().Function<decltype(winapi::EqualSid)>("EqualSid")(a, b);
}
}  // namespace NT_vs_95

namespace NetApi32 {
// Names stand here without a suffix, unlike in the other tables; Initialize adds it off NT.
TBindingModule& Module() {
  static TBindingModule m("NetApi32", TBindingModule::Kind::NetApi,
                          {W{"NetMessageBufferSend", "NetMessageBufferSend"},
                           W{"NetMessageNameAdd", "NetMessageNameAdd"},
                           W{"NetMessageNameDel", "NetMessageNameDel"},
                           W{"NetMessageNameEnum", "NetMessageNameEnum"},
                           W{"NetRemoteTOD", "NetRemoteTOD"},
                           W{"NetApiBufferFree", "NetApiBufferFree"},
                           W{"NetShareEnum", "NetShareEnum"},
                           W{"NetShareGetInfo", "NetShareGetInfo"},
                           W{"NetShareSetInfo", "NetShareSetInfo"},
                           W{"NetShareDel", "NetShareDel"},
                           W{"NetServerGetInfo", "NetServerGetInfo"},
                           W{"NetServerSetInfo", "NetServerSetInfo"},
                           W{"NetUserModalsGet", "NetUserModalsGet"},
                           W{"NetUserModalsSet", "NetUserModalsSet"},
                           W{"NetSessionEnum", "NetSessionEnum"},
                           W{"NetSessionDel", "NetSessionDel"},
                           W{"NetFileEnum", "NetFileEnum"},
                           W{"NetFileClose", "NetFileClose"},
                           W{"NetGetDCName", "NetGetDCName"},
                           W{"NetWkstaGetInfo", "NetWkstaGetInfo"}});
  return m;
}
// Releases the buffers which the network functions allocate, such as those from the two wrappers
// below.
winapi::NET_API_STATUS NetApiBufferFree(void* buffer) {
  return Module().Function<decltype(winapi::NetApiBufferFree)>("NetApiBufferFree")(buffer);
}
winapi::NET_API_STATUS NetGetDCName(const char16_t* server, const char16_t* domain,
                                    winapi::LPBYTE* buffer) {
  return Module().Function<decltype(winapi::NetGetDCName)>("NetGetDCName")(server, domain, buffer);
}
// Each call returns a new buffer to free with NetApiBufferFree. The level fixes the record type in
// it, so the caller must cast to the matching one.
winapi::NET_API_STATUS NetShareEnum(char16_t* server, winapi::DWORD level, winapi::LPBYTE* buffer,
                                    winapi::DWORD preferredMaximum, winapi::DWORD* entriesRead,
                                    winapi::DWORD* totalEntries, winapi::DWORD* resumeHandle) {
  using F = winapi::NET_API_STATUS(char16_t*, winapi::DWORD, winapi::LPBYTE*, winapi::DWORD,
                                   winapi::DWORD*, winapi::DWORD*, winapi::DWORD*);
  return Module().Function<F>("NetShareEnum")(server, level, buffer, preferredMaximum, entriesRead,
                                              totalEntries, resumeHandle);
}
}  // namespace NetApi32

// Loads each module separately, so one that fails does not keep the rest from binding. Calling it
// again changes nothing but the counts.
void BindAll() {
  Windows2000::Module().Initialize();
  Security::Module().Initialize();
  AdvApi32::Module().Initialize();
  NT_vs_95::Module().Initialize();
  NetApi32::Module().Initialize();
}

// One call undoes any number of BindAll calls. Wrappers throw from then on until BindAll runs
// again.
void ReleaseAll() {
  Windows2000::Module().Finalize();
  Security::Module().Finalize();
  AdvApi32::Module().Finalize();
  NT_vs_95::Module().Finalize();
  NetApi32::Module().Finalize();
}

}  // namespace winadmin
