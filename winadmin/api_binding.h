#pragma once
// The binding modules through which the administration components reach
// the platform's security, service, registry, event log, LSA and LAN Manager
// functions. Each module loads its library by name (winapi::LoadLibraryA) and
// looks up its entries by name (winapi::GetProcAddress) when the program
// starts (BindAll, on the main thread); afterwards the slots are only read,
// from any thread. An entry the layer does not serve yet, or a library that
// did not load, stays empty, and calling it raises ENTException with code 0
// and "Cannot load library "<library>" or linked libraries".
//
// Library per module: advapi32.dll (netapi32.dll for NetApi32) on the NT
// family, radmin32.dll otherwise; Windows2000 takes advapi32.dll only on
// Windows 2000 and XP (NT 5.x). Off the NT family the NetApi32 entries carry
// an "A" suffix, except NetApiBufferFree.
//
// Text for the platform goes through StringToSomeChar, which sizes its
// buffer to the text: no name is cut or overruns a fixed buffer.

#include <cstddef>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/winapi/accounts.h"
#include "platform/winapi/exports.h"
#include "platform/winapi/registry_api.h"
#include "platform/winapi/services.h"
#include "platform/winapi/sid.h"
#include "platform/winapi/token.h"
#include "platform/winapi/types.h"
#include "winadmin/nt_exception.h"

namespace winadmin {

bool IsWindowsNt();
bool IsWindows2000();

// Text in the form the platform takes: wide and terminated on the NT family,
// 8-bit and terminated otherwise.
class TSomeChar {
 public:
  bool Wide() const { return wide_; }
  const void* Data() const { return wide_ ? static_cast<const void*>(w_.c_str()) : a_.c_str(); }
  const char16_t* WideText() const { return w_.c_str(); }
  const char* AnsiText() const { return a_.c_str(); }
  // Characters, without the terminator.
  std::size_t Length() const { return wide_ ? w_.size() : a_.size(); }

 private:
  friend TSomeChar StringToSomeChar(std::string_view source);
  bool wide_ = false;
  std::u16string w_;
  std::string a_;
};
TSomeChar StringToSomeChar(std::string_view source);
// The inverse: an empty pointer is the empty string.
std::string SomeCharToString(const void* source);
// Name, followed by "A" off the NT family.
std::string GetName(std::string_view name);

// An LSA text record with its own buffer.
struct TLsaString {
  winapi::LSA_UNICODE_STRING Record{0, 0, nullptr};
  std::u16string Buffer;
};
// An empty text gives no buffer and both lengths 0; otherwise the buffer holds
// the wide text and a zero, Length = 2 x characters, MaximumLength = Length + 2.
TLsaString InitLsaString(std::string_view text);

class TBindingModule {
 public:
  struct Wrapped {
    const char* operation;  // the forwarding operation's name
    const char* entry;      // the entry looked up (on the NT family for NetApi32)
  };
  enum class Kind { Windows2000, Advapi, NetApi };

  TBindingModule(std::string id, Kind kind, std::vector<Wrapped> wrapped);
  TBindingModule(const TBindingModule&) = delete;
  TBindingModule& operator=(const TBindingModule&) = delete;

  // Binds once; later calls only count.
  void Initialize();
  // Frees the library and clears the name and the slots.
  void Finalize();

  const std::string& Id() const { return id_; }
  std::string LibraryName() const;
  bool Loaded() const;
  // The entry name this module looks up for an operation.
  std::string EntryName(std::string_view operation) const;
  // Whether an operation's slot is filled.
  bool Bound(std::string_view operation) const;
  const std::vector<Wrapped>& WrappedFunctions() const { return wrapped_; }

  // The slot of operation; raises ENTException when it is empty.
  winapi::FARPROC Entry(std::string_view operation) const;
  template <class F>
  F* Function(std::string_view operation) const {
    return reinterpret_cast<F*>(Entry(operation));
  }
  [[noreturn]] void CannotLoadLibraryException() const;

 private:
  std::string chooseLibrary() const;

  const std::string id_;
  const Kind kind_;
  const std::vector<Wrapped> wrapped_;
  mutable std::shared_mutex mutex_;
  int initCount_ = 0;
  std::string library_;
  winapi::HMODULE module_ = nullptr;
  std::vector<winapi::FARPROC> slots_;
};

// Binds all five modules (program start, main thread) and releases them
// (program end; tests, to bind again under another model).
void BindAll();
void ReleaseAll();

namespace Windows2000 {
TBindingModule& Module();
winapi::BOOL ConvertSidToStringSid(winapi::PSID sid, char16_t** text);
winapi::BOOL ConvertStringSidToSid(const char16_t* text, winapi::PSID* sid);
}  // namespace Windows2000

namespace Security {
TBindingModule& Module();
winapi::ULONG LsaNtStatusToWinError(winapi::NTSTATUS status);
winapi::BOOL AllocateAndInitializeSid(const winapi::SID_IDENTIFIER_AUTHORITY* authority,
                                      winapi::BYTE count, winapi::DWORD s0, winapi::DWORD s1,
                                      winapi::DWORD s2, winapi::DWORD s3, winapi::DWORD s4,
                                      winapi::DWORD s5, winapi::DWORD s6, winapi::DWORD s7,
                                      winapi::PSID* sid);
winapi::DWORD GetLengthSid(winapi::PSID sid);
winapi::BOOL IsValidSid(winapi::PSID sid);
winapi::SID_IDENTIFIER_AUTHORITY* GetSidIdentifierAuthority(winapi::PSID sid);
winapi::UCHAR* GetSidSubAuthorityCount(winapi::PSID sid);
winapi::DWORD* GetSidSubAuthority(winapi::PSID sid, winapi::DWORD index);
winapi::BOOL AdjustTokenPrivileges(winapi::HANDLE token, winapi::BOOL disableAll,
                                   const winapi::TOKEN_PRIVILEGES* newState, winapi::DWORD length,
                                   winapi::TOKEN_PRIVILEGES* previous, winapi::DWORD* returnLength);
}  // namespace Security

namespace AdvApi32 {
TBindingModule& Module();
winapi::LONG RegConnectRegistry(const char* machine, winapi::HKEY key, winapi::PHKEY result);
winapi::LONG RegOpenKeyEx(winapi::HKEY key, const char* subKey, winapi::DWORD options,
                          winapi::REGSAM desired, winapi::PHKEY result);
winapi::LONG RegCloseKey(winapi::HKEY key);
winapi::LONG RegEnumKeyEx(winapi::HKEY key, winapi::DWORD index, char* name,
                          winapi::DWORD* nameSize, winapi::DWORD* reserved, char* className,
                          winapi::DWORD* classSize, winapi::FILETIME* lastWriteTime);
winapi::LONG RegEnumValue(winapi::HKEY key, winapi::DWORD index, char* valueName,
                          winapi::DWORD* valueNameSize, winapi::DWORD* reserved,
                          winapi::DWORD* type, winapi::BYTE* data, winapi::DWORD* dataSize);
winapi::LONG RegQueryInfoKey(winapi::HKEY key, char* className, winapi::DWORD* classSize,
                             winapi::DWORD* reserved, winapi::DWORD* subKeys,
                             winapi::DWORD* maxSubKeyLength, winapi::DWORD* maxClassLength,
                             winapi::DWORD* values, winapi::DWORD* maxValueNameLength,
                             winapi::DWORD* maxValueLength, winapi::DWORD* securityDescriptor,
                             winapi::FILETIME* lastWriteTime);
winapi::LONG RegQueryValueEx(winapi::HKEY key, const char* valueName, winapi::DWORD* reserved,
                             winapi::DWORD* type, winapi::BYTE* data, winapi::DWORD* dataSize);
// The service control manager.
winapi::SC_HANDLE OpenSCManager(const char* machine, const char* database, winapi::DWORD access);
winapi::SC_HANDLE OpenService(winapi::SC_HANDLE manager, const char* name, winapi::DWORD access);
winapi::BOOL CloseServiceHandle(winapi::SC_HANDLE handle);
winapi::BOOL QueryServiceConfig(winapi::SC_HANDLE service, winapi::QUERY_SERVICE_CONFIGA* config,
                                winapi::DWORD size, winapi::DWORD* needed);
winapi::BOOL ChangeServiceConfig(winapi::SC_HANDLE service, winapi::DWORD type,
                                 winapi::DWORD start, winapi::DWORD error, const char* path,
                                 const char* group, winapi::DWORD* tag, const char* dependencies,
                                 const char* account, const char* password, const char* display);
winapi::BOOL StartService(winapi::SC_HANDLE service, winapi::DWORD argc, const char** argv);
winapi::BOOL ControlService(winapi::SC_HANDLE service, winapi::DWORD control,
                            winapi::SERVICE_STATUS* status);
winapi::BOOL EnumServicesStatus(winapi::SC_HANDLE manager, winapi::DWORD type,
                                winapi::DWORD state, winapi::ENUM_SERVICE_STATUSA* services,
                                winapi::DWORD size, winapi::DWORD* needed,
                                winapi::DWORD* returned, winapi::DWORD* resume);
winapi::BOOL GetServiceDisplayName(winapi::SC_HANDLE manager, const char* name, char* display,
                                   winapi::DWORD* chars);
winapi::SC_LOCK LockServiceDatabase(winapi::SC_HANDLE manager);
winapi::BOOL UnlockServiceDatabase(winapi::SC_LOCK lock);
}  // namespace AdvApi32

namespace NT_vs_95 {
TBindingModule& Module();
winapi::BOOL LookupAccountName(const char* system, const char* account, winapi::PSID sid,
                               winapi::DWORD* sidSize, char* domain, winapi::DWORD* domainSize,
                               winapi::SID_NAME_USE* use);
winapi::BOOL LookupAccountSid(const char* system, winapi::PSID sid, char* name,
                              winapi::DWORD* nameSize, char* domain, winapi::DWORD* domainSize,
                              winapi::SID_NAME_USE* use);
winapi::BOOL LookupPrivilegeValue(const char* system, const char* name, winapi::LUID* luid);
winapi::BOOL AllocateAndInitializeSid(const winapi::SID_IDENTIFIER_AUTHORITY* authority,
                                      winapi::BYTE count, winapi::DWORD s0, winapi::DWORD s1,
                                      winapi::DWORD s2, winapi::DWORD s3, winapi::DWORD s4,
                                      winapi::DWORD s5, winapi::DWORD s6, winapi::DWORD s7,
                                      winapi::PSID* sid);
winapi::BOOL EqualSid(winapi::PSID a, winapi::PSID b);
}  // namespace NT_vs_95

namespace NetApi32 {
TBindingModule& Module();
winapi::NET_API_STATUS NetApiBufferFree(void* buffer);
winapi::NET_API_STATUS NetGetDCName(const char16_t* server, const char16_t* domain,
                                    winapi::LPBYTE* buffer);
// Shares are served (shares.h).
winapi::NET_API_STATUS NetShareEnum(char16_t* server, winapi::DWORD level, winapi::LPBYTE* buffer,
                                    winapi::DWORD preferredMaximum, winapi::DWORD* entriesRead,
                                    winapi::DWORD* totalEntries, winapi::DWORD* resumeHandle);
}  // namespace NetApi32

}  // namespace winadmin
