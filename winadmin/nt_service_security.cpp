// The security of the open service: its descriptor read and written
// through the service manager, with the manager and the service reopened
// as they were.

#include "platform/runtime/strings.h"
#include "platform/winapi/last_error.h"
#include "winadmin/api_binding_server.h"
#include "winadmin/nt_exception.h"
#include "winadmin/nt_service.h"

namespace winadmin {

// Reads and writes the security descriptor of a Windows service, which takes handles opened with
// rights of their own. Both descriptor methods call Suspend, set FServiceAccess to what they need,
// reopen the service, do their work and hand the saved state to Resume.
struct TNTService::SavedState {
  bool manager, service;
  TManagerAccess managerAccess;
  winapi::DWORD serviceAccess;
};

TNTService::SavedState TNTService::Suspend() {
  SavedState s{FActiveManager, FActiveService, FManagerAccess, FServiceAccess};
  SetActiveService(false);
  SetActiveManager(false);
  FManagerAccess = {TDesiredManagerAccess::M_CONNECT};
  return s;
}

void TNTService::Resume(const SavedState& s) {
  // Closed before the rights are put back, since a handle already open keeps the rights it was
  // opened with.
  SetActiveService(false);
  SetActiveManager(false);
  FManagerAccess = s.managerAccess;
  FServiceAccess = s.serviceAccess;
  if (s.manager) SetActiveManager(true);
  if (s.service) SetActiveService(true);
}

void TNTService::GetObjectSecurityDescriptor95(winapi::DWORD SecurityInformation) {
  ClearAllocatedMemory();
  if (rtl::Trim(FServiceName).empty()) return;
  SavedState saved = Suspend();
  // Reading the audit list (bit 8) takes one more right: 8 gives 0x1020001, while 4 gives 0x20001.
  FServiceAccess = 0x20001 | ((SecurityInformation & 8) ? 0x1000000 : 0);
  SetActiveService(true);
  if (FServiceHandle) {
    winapi::DWORD needed = 0;
    // Called without a buffer to learn the size; if needed stays 0, the second call is skipped and
    // the last error reported.
    AdvApi32::QueryServiceObjectSecurity(FServiceHandle, SecurityInformation, nullptr, 0, &needed);
    std::vector<std::uint8_t> block(needed);
    if (needed && AdvApi32::QueryServiceObjectSecurity(FServiceHandle, SecurityInformation,
                                                       block.data(), needed, &needed)) {
      RelativeSID = std::move(block);
      MakeAbsoluteSD();
    } else {
      CreateNetApiException(static_cast<int>(winapi::GetLastError()));
    }
  }
  Resume(saved);
}

void TNTService::SetObjectSecurityDescriptor95(winapi::DWORD SecurityInformation) {
  SavedState saved = Suspend();
  // 983551 is 0xF01FF, which already holds 0x40000 and 0x80000, so only bit 8 widens it, to
  // 0x10F01FF.
  winapi::DWORD access = 983551;
  if (SecurityInformation & 3) access |= 0x80000;
  if (SecurityInformation & 4) access |= 0x40000;
  if (SecurityInformation & 8) access |= 0x1000000;
  FServiceAccess = access;
  SetActiveService(true);
  if (FServiceHandle && !AdvApi32::SetServiceObjectSecurity(FServiceHandle, SecurityInformation,
                                                            Absolute()))
    CreateException();
  Resume(saved);
}

}  // namespace winadmin
