/*
 * Forwards LSA policy, shutdown, server and workstation, security descriptor, ACL and service
 * security calls to the entries held by the binding modules. Each function asks its own
 * namespace's Module() for a slot by operation name, casts it to the type given in decltype and
 * passes the arguments on unchanged. Results come back as the platform gave them, so BOOL,
 * NTSTATUS and plain error codes are not unified here. The compiler cannot compare the name string
 * with the decltype: change both together, or the call goes through a wrong signature.
 */
#include "winadmin/api_binding_server.h"

namespace winadmin {

namespace Security {
// Returns an NTSTATUS, so run it through LsaNtStatusToWinError before comparing it with Win32
// error codes. The handle stored in policy is ended with LsaClose.
winapi::NTSTATUS LsaOpenPolicy(winapi::LSA_UNICODE_STRING* system,
                               winapi::LSA_OBJECT_ATTRIBUTES* attributes,
                               winapi::ACCESS_MASK access, winapi::LSA_HANDLE* policy) {
  return Module().Function<decltype(winapi::LsaOpenPolicy)>("LsaOpenPolicy")(system, attributes,
                                                                             access, policy);
}
winapi::NTSTATUS LsaClose(winapi::LSA_HANDLE policy) {
  return Module().Function<decltype(winapi::LsaClose)>("LsaClose")(policy);
}
winapi::NTSTATUS LsaFreeMemory(void* buffer) {
  return Module().Function<decltype(winapi::LsaFreeMemory)>("LsaFreeMemory")(buffer);
}
// The LSA allocates *buffer, and infoClass decides which structure it holds. Release it with
// LsaFreeMemory; NetApiBufferFree belongs to the NetApi32 calls.
winapi::NTSTATUS LsaQueryInformationPolicy(winapi::LSA_HANDLE policy, winapi::DWORD infoClass,
                                           void** buffer) {
  return Module().Function<decltype(winapi::LsaQueryInformationPolicy)>(
      "LsaQueryInformationPolicy")(policy, infoClass, buffer);
}
// Because buffer is untyped, nothing here catches a structure that does not match infoClass. The
// memory remains the caller's.
winapi::NTSTATUS LsaSetInformationPolicy(winapi::LSA_HANDLE policy, winapi::DWORD infoClass,
                                         void* buffer) {
  return Module().Function<decltype(winapi::LsaSetInformationPolicy)>("LsaSetInformationPolicy")(
      policy, infoClass, buffer);
}
}  // namespace Security

namespace AdvApi32 {
// The slot key is the plain operation name although the type is the "A" form; text arguments are
// therefore 8-bit.
winapi::BOOL InitiateSystemShutdownEx(char* machine, char* message, winapi::DWORD timeout,
                                      winapi::BOOL force, winapi::BOOL reboot,
                                      winapi::DWORD reason) {
  return Module().Function<decltype(winapi::InitiateSystemShutdownExA)>("InitiateSystemShutdownEx")(
      machine, message, timeout, force, reboot, reason);
}
}  // namespace AdvApi32

namespace NetApi32 {
// The result is itself the error code, with 0 for success, the reverse of the BOOL functions. The
// level picks the structure behind *buffer, for instance 101 for SERVER_INFO_101, and
// NetApiBufferFree releases it.
winapi::NET_API_STATUS NetServerGetInfo(char16_t* server, winapi::DWORD level,
                                        winapi::LPBYTE* buffer) {
  return Module().Function<decltype(winapi::NetServerGetInfo)>("NetServerGetInfo")(server, level,
                                                                                   buffer);
}
// Here the buffer is the caller's own, hence the single pointer. When a field is rejected as
// invalid, parmError tells which one.
winapi::NET_API_STATUS NetServerSetInfo(char16_t* server, winapi::DWORD level,
                                        winapi::LPBYTE buffer, winapi::DWORD* parmError) {
  return Module().Function<decltype(winapi::NetServerSetInfo)>("NetServerSetInfo")(
      server, level, buffer, parmError);
}
winapi::NET_API_STATUS NetWkstaGetInfo(char16_t* server, winapi::DWORD level,
                                       winapi::LPBYTE* buffer) {
  return Module().Function<decltype(winapi::NetWkstaGetInfo)>("NetWkstaGetInfo")(server, level,
                                                                                 buffer);
}
// Level 0 carries the password rules and level 3 the lockout rules, so reading both takes two
// calls and two buffers to free.
winapi::NET_API_STATUS NetUserModalsGet(const char16_t* server, winapi::DWORD level,
                                        winapi::LPBYTE* buffer) {
  return Module().Function<decltype(winapi::NetUserModalsGet)>("NetUserModalsGet")(server, level,
                                                                                   buffer);
}
winapi::NET_API_STATUS NetUserModalsSet(const char16_t* server, winapi::DWORD level,
                                        winapi::LPBYTE buffer, winapi::DWORD* parmError) {
  return Module().Function<decltype(winapi::NetUserModalsSet)>("NetUserModalsSet")(
      server, level, buffer, parmError);
}
winapi::NET_API_STATUS NetRemoteTOD(const char16_t* server, winapi::LPBYTE* buffer) {
  return Module().Function<decltype(winapi::NetRemoteTOD)>("NetRemoteTOD")(server, buffer);
}
}  // namespace NetApi32

namespace Security {
// Gives an empty descriptor in absolute form, the form the SetSecurityDescriptor owner, DACL and
// SACL calls below require.
BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR sd, DWORD revision) {
  return Module().Function<decltype(winapi::InitializeSecurityDescriptor)>("InitializeSecurityDescriptor")(sd, revision);
}
// The size arguments work both ways: a first call with sizes of 0 fails but stores the needed
// sizes, and a second fills the buffers. The absolute descriptor points at the separate parts, so
// they must outlive it.
BOOL MakeAbsoluteSD(PSECURITY_DESCRIPTOR rel, PSECURITY_DESCRIPTOR abs, DWORD* absSize, PACL dacl, DWORD* daclSize, PACL sacl, DWORD* saclSize, PSID owner, DWORD* ownerSize, PSID group, DWORD* groupSize) {
  return Module().Function<decltype(winapi::MakeAbsoluteSD)>("MakeAbsoluteSD")(rel, abs, absSize, dacl, daclSize, sacl, saclSize, owner, ownerSize, group, groupSize);
}
BOOL MakeSelfRelativeSD(PSECURITY_DESCRIPTOR abs, PSECURITY_DESCRIPTOR rel, DWORD* length) {
  return Module().Function<decltype(winapi::MakeSelfRelativeSD)>("MakeSelfRelativeSD")(abs, rel, length);
}
BOOL GetSecurityDescriptorControl(PSECURITY_DESCRIPTOR sd, winapi::WORD* control, DWORD* revision) {
  return Module().Function<decltype(winapi::GetSecurityDescriptorControl)>("GetSecurityDescriptorControl")(sd, control, revision);
}
// Only bits named in mask change: mask 0x1000 with bits 0 clears that bit and leaves the others
// alone.
BOOL SetSecurityDescriptorControl(PSECURITY_DESCRIPTOR sd, winapi::WORD mask, winapi::WORD bits) {
  return Module().Function<decltype(winapi::SetSecurityDescriptorControl)>("SetSecurityDescriptorControl")(sd, mask, bits);
}
// *owner points into the descriptor, so it is not freed separately and dies with sd.
BOOL GetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR sd, PSID* owner, BOOL* defaulted) {
  return Module().Function<decltype(winapi::GetSecurityDescriptorOwner)>("GetSecurityDescriptorOwner")(sd, owner, defaulted);
}
// The descriptor keeps the pointer, not a copy; the SID must stay alive as long as sd is used.
BOOL SetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR sd, PSID owner, BOOL defaulted) {
  return Module().Function<decltype(winapi::SetSecurityDescriptorOwner)>("SetSecurityDescriptorOwner")(sd, owner, defaulted);
}
// Test present before reading *dacl. A present but null DACL grants everyone full access, whereas
// a present DACL without entries grants nobody access.
BOOL GetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR sd, BOOL* present, PACL* dacl, BOOL* defaulted) {
  return Module().Function<decltype(winapi::GetSecurityDescriptorDacl)>("GetSecurityDescriptorDacl")(sd, present, dacl, defaulted);
}
BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR sd, BOOL present, PACL dacl, BOOL defaulted) {
  return Module().Function<decltype(winapi::SetSecurityDescriptorDacl)>("SetSecurityDescriptorDacl")(sd, present, dacl, defaulted);
}
BOOL GetSecurityDescriptorSacl(PSECURITY_DESCRIPTOR sd, BOOL* present, PACL* sacl, BOOL* defaulted) {
  return Module().Function<decltype(winapi::GetSecurityDescriptorSacl)>("GetSecurityDescriptorSacl")(sd, present, sacl, defaulted);
}
BOOL SetSecurityDescriptorSacl(PSECURITY_DESCRIPTOR sd, BOOL present, PACL sacl, BOOL defaulted) {
  return Module().Function<decltype(winapi::SetSecurityDescriptorSacl)>("SetSecurityDescriptorSacl")(sd, present, sacl, defaulted);
}
// The length must cover the header and all later entries: with an 8-byte header and one allowed
// entry for a 12-byte SID (12 - 4 + 12 = 20), that is 28.
BOOL InitializeAcl(PACL acl, DWORD length, DWORD revision) {
  return Module().Function<decltype(winapi::InitializeAcl)>("InitializeAcl")(acl, length, revision);
}
// Appends at the end of the list. Access checks read entries in order, so add denials before the
// AddAccessAllowedAce calls.
BOOL AddAccessDeniedAce(PACL acl, DWORD revision, DWORD mask, PSID sid) {
  return Module().Function<decltype(winapi::AddAccessDeniedAce)>("AddAccessDeniedAce")(acl, revision, mask, sid);
}
BOOL AddAccessAllowedAce(PACL acl, DWORD revision, DWORD mask, PSID sid) {
  return Module().Function<decltype(winapi::AddAccessAllowedAce)>("AddAccessAllowedAce")(acl, revision, mask, sid);
}
BOOL AddAuditAccessAce(PACL acl, DWORD revision, DWORD mask, PSID sid, BOOL success, BOOL failure) {
  return Module().Function<decltype(winapi::AddAuditAccessAce)>("AddAuditAccessAce")(acl, revision, mask, sid, success, failure);
}
// Stores a pointer into the ACL itself, counted from index 0; writing through it edits the list.
BOOL GetAce(PACL acl, DWORD index, void** ace) {
  return Module().Function<decltype(winapi::GetAce)>("GetAce")(acl, index, ace);
}
BOOL GetAclInformation(PACL acl, void* info, DWORD length, DWORD infoClass) {
  return Module().Function<decltype(winapi::GetAclInformation)>("GetAclInformation")(acl, info, length, infoClass);
}
// Returns the error code directly. The owner, group and ACL pointers lie inside *sd, so copy what
// is needed before releasing that one block with LocalFree.
DWORD GetNamedSecurityInfo(const char* name, DWORD type, DWORD info, PSID* owner, PSID* group,
                           PACL* dacl, PACL* sacl, PSECURITY_DESCRIPTOR* sd) {
  return Module().Function<decltype(winapi::GetNamedSecurityInfoA)>("GetNamedSecurityInfo")(
      name, type, info, owner, group, dacl, sacl, sd);
}
// The bits in info select which parts are written; arguments without their bit are ignored.
DWORD SetNamedSecurityInfo(const char* name, DWORD type, DWORD info, PSID owner, PSID group,
                           PACL dacl, PACL sacl) {
  return Module().Function<decltype(winapi::SetNamedSecurityInfoA)>("SetNamedSecurityInfo")(
      name, type, info, owner, group, dacl, sacl);
}
}  // namespace Security

namespace AdvApi32 {
// Call with size 0 first to learn the length from needed, then again with a buffer that large.
winapi::BOOL QueryServiceObjectSecurity(winapi::SC_HANDLE service, winapi::DWORD info,
                                        winapi::PSECURITY_DESCRIPTOR sd, winapi::DWORD size,
                                        winapi::DWORD* needed) {
  return Module().Function<decltype(winapi::QueryServiceObjectSecurity)>(
      "QueryServiceObjectSecurity")(service, info, sd, size, needed);
}
winapi::BOOL SetServiceObjectSecurity(winapi::SC_HANDLE service, winapi::DWORD info,
                                      winapi::PSECURITY_DESCRIPTOR sd) {
  return Module().Function<decltype(winapi::SetServiceObjectSecurity)>(
      "SetServiceObjectSecurity")(service, info, sd);
}
}  // namespace AdvApi32

}  // namespace winadmin
