/*
 * Gives the rest of the program plain functions shaped like the Win32 calls of the same names,
 * grouped in namespaces by module. They share no state here: handles, buffers and descriptors pass
 * through the caller, who keeps them in order. Failure is reported in three ways that must not be
 * mixed: LSA calls return an NTSTATUS, the Net calls and the NamedSecurityInfo pair return the
 * error code itself, and BOOL calls return zero on failure.
 */
#pragma once
// Forwarding operations of the binding modules for server information,
// user modals, the time of day, the audit policy and shutdown (the modules
// themselves are in api_binding.h).

#include "platform/winapi/lsa_policy.h"
#include "platform/winapi/security.h"
#include "platform/winapi/server_info.h"
#include "platform/winapi/shutdown.h"
#include "winadmin/api_binding.h"

namespace winadmin {

namespace Security {
// The handle received in policy is what the query and set calls below take, and it is given back
// with LsaClose.
winapi::NTSTATUS LsaOpenPolicy(winapi::LSA_UNICODE_STRING* system,
                               winapi::LSA_OBJECT_ATTRIBUTES* attributes,
                               winapi::ACCESS_MASK access, winapi::LSA_HANDLE* policy);
winapi::NTSTATUS LsaClose(winapi::LSA_HANDLE policy);
winapi::NTSTATUS LsaFreeMemory(void* buffer);
// As in Win32, infoClass decides which structure the returned buffer holds. The callee allocates
// it, so it goes back through LsaFreeMemory; closing the policy does not release it.
winapi::NTSTATUS LsaQueryInformationPolicy(winapi::LSA_HANDLE policy, winapi::DWORD infoClass,
                                           void** buffer);
winapi::NTSTATUS LsaSetInformationPolicy(winapi::LSA_HANDLE policy, winapi::DWORD infoClass,
                                         void* buffer);
}  // namespace Security

namespace AdvApi32 {
// The Win32 timeout is in seconds.
winapi::BOOL InitiateSystemShutdownEx(char* machine, char* message, winapi::DWORD timeout,
                                      winapi::BOOL force, winapi::BOOL reboot,
                                      winapi::DWORD reason);
}  // namespace AdvApi32

namespace NetApi32 {
// In the Net calls level selects the structure behind buffer, so the caller must cast to the type
// that belongs to the level it passed.
winapi::NET_API_STATUS NetServerGetInfo(char16_t* server, winapi::DWORD level,
                                        winapi::LPBYTE* buffer);
// On an invalid-parameter error, Win32 uses parmError to tell which member of the structure was
// refused.
winapi::NET_API_STATUS NetServerSetInfo(char16_t* server, winapi::DWORD level,
                                        winapi::LPBYTE buffer, winapi::DWORD* parmError);
winapi::NET_API_STATUS NetWkstaGetInfo(char16_t* server, winapi::DWORD level,
                                       winapi::LPBYTE* buffer);
winapi::NET_API_STATUS NetUserModalsGet(const char16_t* server, winapi::DWORD level,
                                        winapi::LPBYTE* buffer);
winapi::NET_API_STATUS NetUserModalsSet(const char16_t* server, winapi::DWORD level,
                                        winapi::LPBYTE buffer, winapi::DWORD* parmError);
winapi::NET_API_STATUS NetRemoteTOD(const char16_t* server, winapi::LPBYTE* buffer);
}  // namespace NetApi32

// Security descriptors, ACLs and ACEs.
namespace Security {
using winapi::BOOL;
using winapi::DWORD;
using winapi::PACL;
using winapi::PSECURITY_DESCRIPTOR;
using winapi::PSID;
BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR sd, DWORD revision);
// The size arguments are read as capacities and written back as needed sizes, so callers usually
// call once to learn them and again with buffers. The absolute form points to the separate ACL and
// SID buffers, which must live as long as it does.
BOOL MakeAbsoluteSD(PSECURITY_DESCRIPTOR rel, PSECURITY_DESCRIPTOR abs, DWORD* absSize, PACL dacl,
                    DWORD* daclSize, PACL sacl, DWORD* saclSize, PSID owner, DWORD* ownerSize,
                    PSID group, DWORD* groupSize);
BOOL MakeSelfRelativeSD(PSECURITY_DESCRIPTOR abs, PSECURITY_DESCRIPTOR rel, DWORD* length);
BOOL GetSecurityDescriptorControl(PSECURITY_DESCRIPTOR sd, winapi::WORD* control, DWORD* revision);
BOOL SetSecurityDescriptorControl(PSECURITY_DESCRIPTOR sd, winapi::WORD mask, winapi::WORD bits);
// The owner received points into sd, so it is not freed on its own and ends with the descriptor.
BOOL GetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR sd, PSID* owner, BOOL* defaulted);
BOOL SetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR sd, PSID owner, BOOL defaulted);
// Check present before using dacl. A present but null DACL grants everyone access, while an empty
// one grants nobody any.
BOOL GetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR sd, BOOL* present, PACL* dacl, BOOL* defaulted);
BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR sd, BOOL present, PACL dacl, BOOL defaulted);
BOOL GetSecurityDescriptorSacl(PSECURITY_DESCRIPTOR sd, BOOL* present, PACL* sacl, BOOL* defaulted);
BOOL SetSecurityDescriptorSacl(PSECURITY_DESCRIPTOR sd, BOOL present, PACL sacl, BOOL defaulted);
// The SIDs and ACLs received point into the one block returned in sd, so that block must outlive
// them.
DWORD GetNamedSecurityInfo(const char* name, DWORD type, DWORD info, PSID* owner, PSID* group,
                           PACL* dacl, PACL* sacl, PSECURITY_DESCRIPTOR* sd);
DWORD SetNamedSecurityInfo(const char* name, DWORD type, DWORD info, PSID owner, PSID group,
                           PACL dacl, PACL sacl);
// length has to cover the ACL header and the entries to be added later, as the list does not grow.
BOOL InitializeAcl(PACL acl, DWORD length, DWORD revision);
// Entries are appended and evaluated in list order, so denials are normally added before the
// allowances they should override.
BOOL AddAccessDeniedAce(PACL acl, DWORD revision, DWORD mask, PSID sid);
BOOL AddAccessAllowedAce(PACL acl, DWORD revision, DWORD mask, PSID sid);
BOOL AddAuditAccessAce(PACL acl, DWORD revision, DWORD mask, PSID sid, BOOL success, BOOL failure);
BOOL GetAce(PACL acl, DWORD index, void** ace);
BOOL GetAclInformation(PACL acl, void* info, DWORD length, DWORD infoClass);
}  // namespace Security

namespace AdvApi32 {
// When size is too small the call fails and needed tells how many bytes to supply on the next try.
winapi::BOOL QueryServiceObjectSecurity(winapi::SC_HANDLE service, winapi::DWORD info,
                                        winapi::PSECURITY_DESCRIPTOR sd, winapi::DWORD size,
                                        winapi::DWORD* needed);
winapi::BOOL SetServiceObjectSecurity(winapi::SC_HANDLE service, winapi::DWORD info,
                                      winapi::PSECURITY_DESCRIPTOR sd);
}  // namespace AdvApi32

}  // namespace winadmin
